#pragma once

// The case-folded search of one column's text, built twice: eight bytes at a time
// (MainViewFindWords.cpp) and byte by byte (MainViewFind.cpp). The build option
// ZLM_TUNED_FIND chooses the one the matcher calls; the tests compare the two.

#include <cstddef>
#include <string_view>

namespace mainviewfind {

// Whether the occurrence at `at` of `text` counts (whole word, exact phrase).
using ScanAccept = bool (*)(const void* context, std::string_view text, size_t at);

inline char UpperAscii(unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// Looks for `needle` (not empty, ASCII, upper-cased) in `text` with its ASCII letters
// upper-cased. 1: an occurrence was accepted; 0: none was and the text is ASCII; -1: none was
// and the text holds other bytes, which need the Unicode path (upper-casing them may make
// ASCII letters or lengthen the text).
int FoldedScanWords(std::string_view text, std::string_view needle, ScanAccept accept,
                    const void* context);
int FoldedScanBytes(std::string_view text, std::string_view needle, ScanAccept accept,
                    const void* context);

// Whether the matcher calls the eight-byte scan.
bool FoldedScanTuned();

}  // namespace mainviewfind
