#include "MainViewFindScan.h"

#include <cstdint>
#include <cstring>

namespace mainviewfind {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

bool HasNonAscii(std::string_view text) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & kHighs) != 0;
}

}  // namespace

// The first character's two cases are looked for and the bytes checked to be ASCII in the
// same pass; candidates are compared upper-cased in place.
int FoldedScanWords(std::string_view text, std::string_view needle, ScanAccept accept,
                    const void* context) {
  const size_t length = needle.size();
  // Too short, unless upper-casing lengthens it (a sharp s becomes two letters).
  if (text.size() < length) return HasNonAscii(text) ? -1 : 0;
  const char* p = text.data();
  const size_t size = text.size();
  const char* n = needle.data();
  const auto first = static_cast<unsigned char>(n[0]);
  const unsigned char other = first >= 'A' && first <= 'Z' ? first | 0x20 : first;
  const size_t last = size - length;
  auto matchesAt = [&](size_t at) {
    if (at > last) return false;
    size_t k = 0;
    while (k < length && UpperAscii(static_cast<unsigned char>(p[at + k])) == n[k]) ++k;
    return k == length && accept(context, text, at);
  };
  // Bytes that are zero are marked (a byte above a zero one may be marked too: candidates
  // are checked anyway).
  auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const uint64_t upperWord = kOnes * first, otherWord = kOnes * other;
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    high |= word;
    for (uint64_t hit = zeroBytes(word ^ upperWord) | zeroBytes(word ^ otherWord); hit != 0;
         hit &= hit - 1)
      if (matchesAt(i + size_t(__builtin_ctzll(hit) / 8))) return 1;
  }
  for (; i < size; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    high |= c;
    if ((c == first || c == other) && matchesAt(i)) return 1;
  }
  return (high & kHighs) != 0 ? -1 : 0;
}

}  // namespace mainviewfind
