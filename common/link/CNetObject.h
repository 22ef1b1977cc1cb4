#pragma once

// Abstract base of objects that travel inside a message body (the status change mask).

#include <cstddef>
#include <cstdint>

class CNetObject {
 public:
  CNetObject() = default;
  virtual ~CNetObject() = default;

  // Bytes the object takes on the wire.
  virtual size_t GetSize() const = 0;
  // Writes the wire form to destination (GetSize() bytes).
  virtual bool Write(uint8_t* /*destination*/) const { return false; }
  // Reads the wire form from at most `available` bytes.
  virtual bool ReadFrom(const uint8_t* /*source*/, size_t /*available*/) { return false; }
};
