/*
 * Checks the helpers of util/AdminUtilities.h, mostly with tables of inputs and expected results
 * walked in a loop. The picture lookup is tried on single bits, alone and with the group flag, and
 * then on named and mixed values. The text helpers are tried at their edges: digits cut off or
 * padded, a last piece without its semicolon, and names that differ by case or a space. The tests
 * share no state and can run in any order.
 */
#include "util/AdminUtilities.h"

#include <gtest/gtest.h>

namespace {

// One row of the picture table: bit is a shift count, not a mask, and the other two are the
// results expected without and with ITEM_GROUP_FLAG.
struct ImageCase {
  int bit;
  int alone;
  int folder;
};

// Every kind bit with the picture of the item and of its folder; bits not listed give -1.
const ImageCase kImageTable[] = {
    {0, 0, -1},   {1, 1, 1},    {2, 3, 3},    {3, 2, 2},    {4, 4, 4},    {5, 5, 5},
    {6, 6, 6},    {7, -1, 7},   {8, 8, -1},   {9, 13, 13},  {10, 10, 10}, {11, 12, -1},
    {12, 9, 9},   {13, 11, -1}, {14, 14, 14}, {15, 15, 15}, {16, 16, 17}, {17, 18, 18},
    {18, 19, 19}, {19, 20, 20}, {20, 21, 21}, {21, -1, 22}, {22, -1, 23}, {23, 25, 25},
    {24, 24, 24}, {25, 26, -1}, {26, 27, 27}, {27, -1, -1}, {28, 28, 28}, {29, 29, 29},
    {30, 30, 30}, {31, 31, 31}, {32, 32, 32}, {33, 33, -1}, {34, 34, 34}, {35, 20, -1},
    {36, 7, -1},  {37, -1, -1}, {38, -1, -1}, {39, 37, -1}, {40, 38, -1}, {41, 39, 39},
    {42, 40, 40}, {43, -1, -1}, {44, 41, 41}, {45, 21, 21}, {46, 42, 42}, {47, 43, 43},
    {48, 12, -1}, {49, 7, 7},   {50, 7, 7},   {51, 44, 44}, {52, 45, 45}, {53, 37, -1},
    {54, 32, 32}, {55, 42, 42}, {56, 32, 32}, {57, 12, -1}, {58, 12, -1}, {59, -1, -1},
    {60, -1, -1}, {61, -1, -1}, {62, -1, -1},
};

TEST(NodeTypeToImageIndex, WholeTable) {
  // The loop below would not notice a dropped row, so the count is pinned: bits 0 to 62 make 63
  // rows.
  ASSERT_EQ(std::size(kImageTable), 63u);
  for (const ImageCase& c : kImageTable) {
    // The shift needs a 64-bit operand, since the table goes up to bit 62 and a plain int would
    // overflow.
    const ItemType kind = 1ull << c.bit;
    EXPECT_EQ(NodeTypeToImageIndex(kind), c.alone) << "bit " << c.bit;
    EXPECT_EQ(NodeTypeToImageIndex(kind | ITEM_GROUP_FLAG), c.folder) << "folder of bit " << c.bit;
  }
}

TEST(NodeTypeToImageIndex, NamedKindsAndInvalidValues) {
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_SERVER), 0);
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_GROUP_FLAG | ITEM_SERVER), -1);
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_GROUP_FLAG | ITEM_ZUDOZEROVOZOZ), 1);
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_LDAP_PROXY | ITEM_GROUP_FLAG), 17);
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_TNB_SERVICE_C), 12);
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_GROUP_FLAG), -1);
  EXPECT_EQ(NodeTypeToImageIndex(0), -1);
  // Two kind bits together match no picture, even though bit 1 alone has one; the group flag does
  // not change that.
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_ZUDOZEROVOZOZ | ITEM_TEMPLATE), -1);
  EXPECT_EQ(NodeTypeToImageIndex(ITEM_GROUP_FLAG | ITEM_MCU | ITEM_GATEWAY), -1);
}

// Both numbers print in hexadecimal from their low 16 bits, the minor one padded to two digits: 18
// is 0x12 and gives "12", 0x10003 gives "3", and 0x2001A gives "1A".
TEST(FormatVersionText, HexadecimalDigits) {
  const struct {
    unsigned major, minor;
    bool prefix;
    const char* text;
  } cases[] = {
      {3, 0, false, "3.00"},
      {18, 5, false, "12.05"},
      {3, 0, true, "Version 3.00"},
      {0x10003, 0x2001A, false, "3.1A"},
      {0xABCD, 0xFF, false, "ABCD.FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatVersionText(c.major, c.minor, c.prefix), c.text);
  }
}

// A piece counts only when a semicolon ends it, so "a;b;c" loses the "c" while ";;" yields two
// empty pieces.
TEST(SplitBySemicolon, PiecesFollowedBySemicolon) {
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a;b;c", {"a", "b"}}, {"a;b;c;", {"a", "b", "c"}}, {"abc", {}},        {"", {}}, {";", {""}},
      {";;", {"", ""}},      {"a;;b", {"a", ""}},         {";x;", {"", "x"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    SplitBySemicolon(c.text, pieces);
    EXPECT_EQ(pieces, c.pieces) << "text \"" << c.text << "\"";
  }
}

// The output vector is not cleared first, so a caller that reuses one keeps the earlier pieces.
TEST(SplitBySemicolon, AppendsToExistingPieces) {
  std::vector<std::string> pieces{"kept"};
  SplitBySemicolon("x;", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "x"}));
}

TEST(IsDefaultGroupName, ExactBuiltInNamesOnly) {
  for (const char* name :
       {"Def Video GW Service HG", "Def Audio GW Service HG", "Def MCU Service Permission Group",
        "Def Ad-Hoc Permission Group", "No Group", "Attendant"}) {
    EXPECT_TRUE(IsDefaultGroupName(name)) << name;
  }
  // Other case, a trailing space or a mere part of a built-in name must not match.
  for (const char* name : {"no group", "NO GROUP", "attendant", "No Group ", "", "Group"}) {
    EXPECT_FALSE(IsDefaultGroupName(name)) << name;
  }
}

TEST(GetIEMajorVersion, UnknownWithoutBrowserRegistration) { EXPECT_EQ(GetIEMajorVersion(), -1); }

}  // namespace
