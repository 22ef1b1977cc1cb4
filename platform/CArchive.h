#pragma once

// A binary archive over a byte buffer, in the manner of the framework's archive: opened
// for storing (values appended, little-endian, packed) or for loading (values read in the
// same order). Reading past the end throws CArchiveException; an object that refuses what
// it reads, after telling the user, throws CUserException to abort the whole load.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class CArchiveException : public std::runtime_error {
 public:
  explicit CArchiveException(const std::string& what) : std::runtime_error(what) {}
};

// The load was aborted after the user has been told why.
class CUserException : public std::runtime_error {
 public:
  CUserException() : std::runtime_error("load aborted") {}
};

class CArchive {
 public:
  enum Mode { store, load };

  // Storing appends to `buffer`; loading reads it from the start. The buffer must outlive
  // the archive.
  CArchive(std::vector<uint8_t>& buffer, Mode mode) : m_buffer(buffer), m_mode(mode) {}

  bool IsStoring() const { return m_mode == store; }
  bool IsLoading() const { return m_mode == load; }

  void Write(const void* data, size_t count);
  // Throws CArchiveException when fewer than count bytes remain.
  void Read(void* data, size_t count);
  size_t Remaining() const { return m_buffer.size() - m_readAt; }

  template <typename T>
  CArchive& operator<<(T value) {
    static_assert(std::is_arithmetic_v<T>, "plain values only");
    Write(&value, sizeof value);
    return *this;
  }
  template <typename T>
  CArchive& operator>>(T& value) {
    static_assert(std::is_arithmetic_v<T>, "plain values only");
    Read(&value, sizeof value);
    return *this;
  }

 private:
  std::vector<uint8_t>& m_buffer;
  Mode m_mode;
  size_t m_readAt = 0;
};
