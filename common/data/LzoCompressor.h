#pragma once

// The small wrapper through which sockets, table blocks and database messages use LZO1X.
// The process holds two shared instances (BlockCompressor, MessageCompressor), each used
// only under its own lock; a socket that compresses holds its own instance.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class LzoCompressor {
 public:
  LzoCompressor();
  ~LzoCompressor();
  LzoCompressor(const LzoCompressor&) = delete;
  LzoCompressor& operator=(const LzoCompressor&) = delete;

  // Compresses with LZO1X-1. The output stays owned by the compressor until the next
  // Compress or its destruction. On a library error: null and outLength 0.
  const uint8_t* Compress(const uint8_t* source, size_t length, size_t& outLength);

  // Decompresses into destination, writing at most expectedLength bytes; returns
  // destination, or null on a library error or when the output length differs.
  uint8_t* Decompress(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                      size_t expectedLength);

  // Frees the output of the last Compress (a large message's worst-case buffer).
  void ReleaseOutput();

  // Guards the shared instances; hold it across Compress and the copy of its output.
  std::mutex& Lock() { return m_lock; }

  // The two process-wide instances.
  static LzoCompressor& BlockCompressor();
  static LzoCompressor& MessageCompressor();

 private:
  std::vector<uint8_t> m_workMemory;
  // Sized for the worst case of the largest input so far and never filled beforehand.
  std::unique_ptr<uint8_t[]> m_output;
  size_t m_outputCapacity = 0;
  std::mutex m_lock;
};
