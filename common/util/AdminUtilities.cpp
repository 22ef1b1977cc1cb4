/*
 * Formats version texts, maps an item type to its picture numbers, recognises built-in group names
 * and splits lists. The functions do not depend on each other and keep no state between calls; the
 * picture table is built at compile time, and the version prefix comes from the string table.
 */
#include "util/AdminUtilities.h"

#include "util/StringTable.h"

#include <array>
#include <bit>
#include <cstdio>

std::string FormatVersionText(unsigned major, unsigned minor, bool withPrefix) {
  char text[64];
  // Both parts print in hexadecimal, and %02X is only a minimum width: 10 and 255 give "A.FF".
  const unsigned hi = major & 0xFFFF;
  const unsigned lo = minor & 0xFFFF;
  if (withPrefix) {
    std::snprintf(text, sizeof text, "%s %X.%02X", LoadResString(25515).c_str(), hi, lo);
  } else {
    std::snprintf(text, sizeof text, "%X.%02X", hi, lo);
  }
  return text;
}

namespace {

struct ImagePair {
  int alone;
  int folder;
};

// Per kind bit: the picture of the item itself and of its folder.
constexpr std::array<ImagePair, 63> kImages = [] {
  std::array<ImagePair, 63> t{};
  // Zero is a valid picture number, so slots that get no entry below, such as 27, must hold -1.
  for (auto& p : t) p = {-1, -1};
  t[0] = {0, -1};
  t[1] = {1, 1};
  t[2] = {3, 3};
  t[3] = {2, 2};
  t[4] = {4, 4};
  t[5] = {5, 5};
  t[6] = {6, 6};
  t[7] = {-1, 7};
  t[8] = {8, -1};
  t[9] = {13, 13};
  t[10] = {10, 10};
  t[11] = {12, -1};
  t[12] = {9, 9};
  t[13] = {11, -1};
  t[14] = {14, 14};
  t[15] = {15, 15};
  t[16] = {16, 17};
  t[17] = {18, 18};
  t[18] = {19, 19};
  t[19] = {20, 20};
  t[20] = {21, 21};
  t[21] = {-1, 22};
  t[22] = {-1, 23};
  t[23] = {25, 25};
  t[24] = {24, 24};
  t[25] = {26, -1};
  t[26] = {27, 27};
  t[28] = {28, 28};
  t[29] = {29, 29};
  t[30] = {30, 30};
  t[31] = {31, 31};
  t[32] = {32, 32};
  t[33] = {33, -1};
  t[34] = {34, 34};
  t[35] = {20, -1};
  t[36] = {7, -1};
  t[39] = {37, -1};
  t[40] = {38, -1};
  t[41] = {39, 39};
  t[42] = {40, 40};
  t[44] = {41, 41};
  t[45] = {21, 21};
  t[46] = {42, 42};
  t[47] = {43, 43};
  t[48] = {12, -1};
  t[49] = {7, 7};
  t[50] = {7, 7};
  t[51] = {44, 44};
  t[52] = {45, 45};
  t[53] = {37, -1};
  t[54] = {32, 32};
  t[55] = {42, 42};
  t[56] = {32, 32};
  t[57] = {12, -1};
  t[58] = {12, -1};
  return t;
}();

}  // namespace

int NodeTypeToImageIndex(ItemType type) {
  const bool folder = (type & ITEM_GROUP_FLAG) != 0;
  const ItemType kind = type & ~ITEM_GROUP_FLAG;
  // This also guards the index: zero would count 64 trailing zeros, past the table's end. With bit
  // 63 cleared, a single bit gives 0 to 62. ITEM_LDAP_PROXY is bit 16, so it yields 16 alone and
  // 17 with the folder flag.
  if (std::popcount(kind) != 1) return -1;
  const ImagePair& p = kImages[std::countr_zero(kind)];
  return folder ? p.folder : p.alone;
}

bool IsDefaultGroupName(std::string_view name) {
  static const char* const kNames[] = {
      "Def Video GW Service HG",
      "Def Audio GW Service HG",
      "Def MCU Service Permission Group",
      "Def Ad-Hoc Permission Group",
      "No Group",
      "Attendant",
  };
  for (const char* n : kNames) {
    if (name == n) return true;
  }
  return false;
}

// The vector is not cleared first. Empty pieces count: "a;;b" adds "a" and "", but not "b".
void SplitBySemicolon(const std::string& text, std::vector<std::string>& pieces) {
  std::string::size_type start = 0;
  for (auto pos = text.find(';'); pos != std::string::npos; pos = text.find(';', start)) {
    pieces.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

int GetIEMajorVersion() { return -1; }
