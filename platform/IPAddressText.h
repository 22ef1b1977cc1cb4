#pragma once

// The text forms of an IPv4 address in the console's address edits, without widgets (the
// fuzz targets and the edits share them). The normalised form is four decimal parts joined
// by dots, without blanks; the mask form shows each part right-aligned in three characters
// under the mask "###.###.###.###".

#include <string>

namespace ipaddress {

constexpr std::size_t kMaskLength = 15;  // "###.###.###.###"

// An empty text, or "..." (the blank mask), is valid exactly when allowEmpty is set;
// otherwise digits and dots only, exactly three dots, each part one to three digits and
// below 256.
bool IsValid(const std::string& text, bool allowEmpty);
// The text with every blank removed; with allowEmpty a result of "..." becomes empty.
std::string Normalise(const std::string& maskText, bool allowEmpty);
// The mask form; a part longer than three characters ends the formatting.
std::string Format(const std::string& address);

}  // namespace ipaddress
