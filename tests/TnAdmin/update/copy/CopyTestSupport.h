#pragma once

// Helpers of the copy engines' tests: a recording owner, file makers and the notification
// rows a copy in 4096-byte blocks makes.

#include "ISUCopyProgressOwner.h"
#include "SUCopy.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace copytest {

using Note = std::pair<uintptr_t, intptr_t>;

class RecordingOwner : public ISUCopyProgressOwner {
 public:
  void OnCopyProgress(uintptr_t wParam, intptr_t lParam) override {
    notes.emplace_back(wParam, lParam);
    if (onNote) onNote(wParam, lParam);
  }
  // Percentages only, without the end notifications.
  std::vector<Note> notes;
  std::function<void(uintptr_t, intptr_t)> onNote;
};

inline std::string MakeBytes(size_t size, unsigned start) {
  std::mt19937 random(start);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rows of a share copy read block by block: done is what was written before each
// block, a whole last block is followed by an empty read that still counts.
inline std::vector<Note> ShareRows(uint64_t size) {
  std::vector<Note> rows;
  int last = 0;
  uint64_t done = 0;
  for (;;) {
    const uint64_t n = std::min<uint64_t>(kCopyBlockSize, size - done);
    const int percentage = SUCopy::Percentage(done, size);
    if (percentage != last) rows.emplace_back(percentage, 0), last = percentage;
    done += n;
    if (n != kCopyBlockSize) break;
  }
  rows.emplace_back(kCopyDone, 0);
  return rows;
}

// The rows of an FTP transfer: done is the total after each block, capped at 100.
inline std::vector<Note> FtpRows(uint64_t size) {
  std::vector<Note> rows;
  int last = 0;
  uint64_t done = 0;
  while (done < size) {
    done += std::min<uint64_t>(kCopyBlockSize, size - done);
    const int percentage = std::min(100, SUCopy::Percentage(done, size));
    if (percentage != last) rows.emplace_back(percentage, 0), last = percentage;
  }
  rows.emplace_back(kCopyDone, 0);
  return rows;
}

}  // namespace copytest
