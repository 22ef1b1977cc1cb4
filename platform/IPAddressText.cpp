/*
 * Checks IPv4 texts and converts between the plain form and the padded mask form, one character at
 * a time.
 */
#include "IPAddressText.h"

namespace ipaddress {

bool IsValid(const std::string& text, bool allowEmpty) {
  if (text.empty() || text == "...") return allowEmpty;
  int dots = 0;
  int value = 0;
  int digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      ++dots;
      value = 0;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // A part of four digits ("0010") has no place in the mask: it would show as nothing.
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  // No dot follows the last part, so its digits are checked here: "1.2.3." has three dots but
  // fails.
  return dots == 3 && digits > 0;
}

std::string Normalise(const std::string& maskText, bool allowEmpty) {
  std::string out;
  for (char c : maskText)
    if (c != ' ') out += c;
  if (allowEmpty && out == "...") out.clear();
  return out;
}

std::string Format(const std::string& address) {
  std::string out;
  std::string part;
  auto pad = [](const std::string& p) { return std::string(3 - p.size(), ' ') + p; };
  for (char c : address) {
    if (c != '.') {
      part += c;
      continue;
    }
    if (part.size() > 3) return out;
    out += pad(part) + '.';
    part.clear();
  }
  if (part.size() <= 3) out += pad(part);
  return out;
}

}  // namespace ipaddress
