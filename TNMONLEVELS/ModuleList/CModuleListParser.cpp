/*
 * Turns the extra data of a module-list answer into components with their modules. TextFromExtra
 * cuts out the text; Parse splits it at '#' into components, and the part after each '*' at ';'
 * into modules. Names are checked before they are stored: a refused component takes its modules
 * with it, a refused module only itself.
 */
#include "CModuleListParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Splits by `separator` the way the monitor's list is read: the first piece is the text
// before the first separator (none when there is no separator at all); each further piece
// runs to the next separator or to the end; an empty piece ends the list.
std::vector<std::string> SplitPieces(const std::string& text, char separator) {
  // With ';' as separator, "a" gives no piece, "a;b" gives a and b, and "a;;b" gives only a.
  std::vector<std::string> pieces;
  if (text.find(separator) == std::string::npos) return pieces;
  std::size_t pos = 0;
  // After a trailing separator pos equals text.size(); substr accepts that and returns the empty
  // piece that ends the loop.
  while (pos <= text.size()) {
    const std::size_t next = text.find(separator, pos);
    const std::string piece =
        text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (piece.empty()) break;
    pieces.push_back(piece);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return pieces;
}

}  // namespace

std::string CModuleListParser::TextFromExtra(const uint8_t* extra, std::size_t extraLen) {
  if (!extra || extraLen < 3) return {};
  // The length check above keeps this from wrapping below zero. An extraLen of 8 gives 5, so only
  // bytes 0 to 4 can be text.
  const std::size_t limit = extraLen - 3;
  const void* zero = std::memchr(extra, 0, limit);
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - extra) : limit;
  return std::string(reinterpret_cast<const char*>(extra), length);
}

bool CModuleListParser::IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  if (name == "." || name.find("..") != std::string::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    // isalnum is undefined for negative values other than EOF, which a signed char can hold.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '.' || c == '-';
  });
}

bool CModuleListParser::IsModuleName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Unsigned, so that bytes from 0x80 up do not count as control characters where char is
    // signed.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '\\' || c == '/';
  });
}

uint32_t CModuleListParser::LeadingNumber(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Clamping at each digit keeps the next multiplication within 64 bits; "4294967296" gives
    // 4294967295.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

std::vector<ParsedComponent> CModuleListParser::Parse(const std::string& text,
                                                      std::vector<std::string>* refused) {
  std::vector<ParsedComponent> components;
  for (const std::string& segment : SplitPieces(text, '#')) {
    const std::size_t star = segment.find('*');
    const std::string header = star == std::string::npos ? std::string() : segment.substr(0, star);
    // Without '*' the header is empty, so the name check below refuses the whole segment under an
    // empty name.
    const std::string modulePart = star == std::string::npos ? segment : segment.substr(star + 1);

    ParsedComponent component;
    const std::size_t semi1 = header.find(';');
    component.name = header.substr(0, semi1);
    if (!IsPlainName(component.name)) {
      if (refused) refused->push_back(component.name);
      continue;
    }
    if (semi1 != std::string::npos) {
      const std::size_t semi2 = header.find(';', semi1 + 1);
      // Class and window are taken only together: "c;x" leaves both empty, "c;x;w" sets x and w.
      if (semi2 != std::string::npos) {
        component.className = header.substr(semi1 + 1, semi2 - semi1 - 1);
        component.windowName = header.substr(semi2 + 1);
      }
    }

    for (const std::string& item : SplitPieces(modulePart, ';')) {
      ParsedModule module;
      const std::size_t colon1 = item.find(':');
      module.name = item.substr(0, colon1);
      if (!IsModuleName(module.name)) {
        if (refused) refused->push_back(module.name);
        continue;
      }
      if (colon1 != std::string::npos) {
        const std::size_t colon2 = item.find(':', colon1 + 1);
        // "m:2:9" gives type 2 and level 8 after the clamp; "m:2" gives type 2 and keeps level 0.
        module.type = LeadingNumber(item.substr(
            colon1 + 1, colon2 == std::string::npos ? std::string::npos : colon2 - colon1 - 1));
        if (colon2 != std::string::npos) {
          // The minimum is taken while still unsigned, so a huge number becomes 8 and not a
          // negative level.
          module.level =
              static_cast<int32_t>(std::min<uint32_t>(LeadingNumber(item.substr(colon2 + 1)), 8));
        }
      }
      component.modules.push_back(module);
    }
    components.push_back(std::move(component));
  }
  return components;
}
