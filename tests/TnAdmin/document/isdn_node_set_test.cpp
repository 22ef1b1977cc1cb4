/*
 * Checks which nodes count as ISDN-ready, how many lines they offer, how a node set sums them up,
 * and the build and ZRT version tests over a selection. IsdnNetwork describes one small network,
 * and IsdnTest loads it afresh into a server for each case. The expected values rest on small
 * differences between its nodes, so a changed row there can shift results in several tests. The
 * board-type test at the end needs no server.
 */
#include "CISDNNodeSet.h"
#include "CNodeSelection.h"
#include "DeviceVersionChecks.h"
#include "NodeItemTypes.h"

#include "DocumentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using docfixture::CServerFixture;

// The shift needs the 64-bit literal, because shifting a 32-bit int by 32 is undefined.
constexpr uint64_t kQuillMask = 1ull << 32;
constexpr uint64_t kKT70Mask = 0x10000;

// Quill, Castor 16 and KT 90 nodes, ready and not, with their ISDN rows.
CServerFixture IsdnNetwork() {
  CServerFixture f;
  const std::array<std::string, 6> quillNumbers = {"101", "102", "", "104", "105", "106"};
  const std::array<std::string, 6> channelNumbers = {"201", "202", "203", "", "", "206"};
  // Node and Tolvan rows are keyed by the node number, ISDN rows by the mac, so both arguments
  // must belong to the same node.
  auto quill = [&](const char* number, const char* mac) {
    f.Node(
        {.number = number, .description = number, .mask = kQuillMask, .mac = mac, .build = "0001"});
  };
  quill("Q1", "QM1");
  f.QuillISDN("QM1", true, true, quillNumbers).Tolvan("Q1", 0, 1);
  quill("Q2", "QM2");
  // With the second flag false this node has 2 lines, where the others with a QuillISDN row have
  // 6. The first flag affects readiness and leaves the line count alone, as Q6 shows.
  f.QuillISDN("QM2", true, false).Tolvan("Q2", 0, 0);
  quill("Q3", "QM3");
  f.QuillISDN("QM3", true, true).Tolvan("Q3", 0, 2);
  quill("Q4", "QM4");
  f.Tolvan("Q4", 0, 0);
  quill("Q5", "QM5");
  f.QuillISDN("QM5", true, true);
  quill("Q6", "QM6");
  f.QuillISDN("QM6", false, true).Tolvan("Q6", 0, 0);
  // Each of these nodes gets 4 lines, so only board, ZRT version and the ISDN flag decide
  // readiness. C1 sits exactly on the lowest accepted version, 46000, and C2 one below it.
  auto castor = [&](const char* number, const char* mac, int16_t board, int32_t zrt, bool isdn) {
    f.Node({.number = number, .description = number, .mac = mac, .build = "CS16"});
    f.ZRTHWGeneral(mac, board).ZRTHWISDNGeneral(mac, isdn, 4).Tolvan(number, zrt, 0);
  };
  castor("C1", "CM1", 5, 46000, true);
  castor("C2", "CM2", 6, 45999, true);
  castor("C3", "CM3", 7, 50000, false);
  castor("C4", "CM4", 4, 50000, true);  // a Bastion board
  // As a signed number this version is -2147483648 and would fall below the 46000 minimum.
  castor("C5", "CM5", 0x105, int32_t(0x80000000u), true);
  f.Node({.number = "C6", .description = "C6", .mac = "CM6", .build = "CS16"});
  f.ZRTHWGeneral("CM6", 5).Tolvan("C6", 50000, 0);  // no ISDN row
  // Board 13 is not an ISDN board type and K1 has no Tolvan row, yet K1 is ready: a KT 90 is
  // judged by neither, only its ISDN flag separates it from K2.
  f.Node({.number = "K1", .description = "K1", .mask = 0x2000, .mac = "KM1"});
  f.ZRTHWGeneral("KM1", 13).ZRTHWISDNGeneral("KM1", true, 2);
  f.ZRTHWBChannelNumbers("KM1", channelNumbers);
  f.Node({.number = "K2", .description = "K2", .mask = 0x2000, .mac = "KM2"});
  f.ZRTHWGeneral("KM2", 13).ZRTHWISDNGeneral("KM2", false, 1);
  f.Node({.number = "D1", .description = "D1", .mac = "DM1"}).ZRTHWGeneral("DM1", 1);
  f.Node({.number = "Z1", .description = "Z1", .mask = 0x4});
  f.Node({.number = "T1", .description = "T1", .mask = kKT70Mask, .build = "0001"});
  f.Node({.number = "B1", .description = "B1", .build = "0099abc"})
      .Node({.number = "B2", .description = "B2", .build = "0100"})
      .Node({.number = "B3", .description = "B3", .build = "abc"})
      .Node({.number = "B4", .description = "B4", .build = "12"})
      .Node({.number = "B5", .description = "B5", .build = "01234"});
  // These have Tolvan rows but no Node rows, which is enough for the version range test. V2 would
  // be -16 if read as signed.
  f.Tolvan("V1", 45000, 0).Tolvan("V2", int32_t(0xFFFFFFF0u), 0).Tolvan("V3", 46001, 0);
  return f;
}

class IsdnTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a half-loaded server.
  void SetUp() override { ASSERT_TRUE(IsdnNetwork().Load(server, "9001")); }

  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    // Each entry carries its server along, and a set built from the selection takes its server
    // from there.
    for (const char* n : numbers) s.Add(NodeItemTypeByNumber(&server, n), n, &server);
    return s;
  }

  CKernelData server;
};

// C1 and C4 share the build "CS16"; the board alone makes C4 a Bastion. An unknown number gives
// type 0.
TEST_F(IsdnTest, ItemTypesOfTheFixture) {
  EXPECT_EQ(GetNodeItemType(&server, "Q1"), ITEM_QUILL);
  EXPECT_EQ(GetNodeItemType(&server, "C1"), ITEM_CASTOR16);
  EXPECT_EQ(GetNodeItemType(&server, "C4"), ITEM_BASTION);
  EXPECT_EQ(GetNodeItemType(&server, "K1"), ITEM_KT90);
  EXPECT_EQ(GetNodeItemType(&server, "none"), 0u);
}

TEST_F(IsdnTest, ReadinessAndLineCounts) {
  const struct {
    const char* number;
    ItemType type;  // 0: from the row
    bool ready;
    int lines;
  } cases[] = {
      {"Q1", 0, true, 6},
      {"Q2", 0, true, 2},
      {"Q3", 0, false, 6},  // security mode 2
      {"Q4", 0, false, 0},  // no QuillISDN row
      {"Q5", 0, false, 6},  // no Tolvan row
      {"Q6", 0, false, 6},  // ISDN not supported
      {"C1", 0, true, 4},
      {"C2", 0, false, 4},              // ZRT version below 46000
      {"C3", 0, false, 4},              // ISDN disabled
      {"C4", ITEM_CASTOR16, false, 4},  // board 4 carries no ISDN
      {"C5", ITEM_CASTOR16, true, 4},   // low byte 5; version 2^31 read unsigned
      {"C6", 0, false, 0},
      {"K1", 0, true, 2},
      {"K2", 0, false, 1},
      {"D1", 0, false, 0},
      {"Q1", ITEM_KT90, false, 0},
      {"none", 0, false, 0},
  };
  // A nonzero type overrides the node's own: Q1 has 6 lines under type 0 but none when asked for
  // as ITEM_KT90.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(IsISDNReady(&server, c.number, c.type), c.ready);
    EXPECT_EQ(GetISDNLineCount(&server, c.number, c.type), c.lines);
  }
  EXPECT_FALSE(IsISDNReady(nullptr, "Q1", ITEM_QUILL));
}

TEST_F(IsdnTest, SetsFromSelectionsAndNumbers) {
  // Two Quill nodes, one with BRI numbers and one without.
  const CISDNNodeSet pair(Nodes({"Q1", "Q2"}));
  EXPECT_EQ(pair.GetMinimumLines(), 2);
  EXPECT_EQ(pair.GetReadyCount(), 2);
  EXPECT_EQ(pair.Members().size(), 2u);
  EXPECT_EQ(pair.GetServer(), &server);

  const CISDNNodeSet none(Nodes({"D1", "Z1"}));
  EXPECT_TRUE(none.Members().empty());
  EXPECT_EQ(none.GetReadyCount(), 0);
  // 6 is the result when there are no members, so it does not prove that some node has six lines.
  EXPECT_EQ(none.GetMinimumLines(), 6);

  const CISDNNodeSet secured(&server, std::string("Q3"));
  // Membership depends on the kind of node, not on readiness.
  EXPECT_TRUE(secured.IsMember("Q3"));
  EXPECT_EQ(secured.GetReadyCount(), 0);

  // The second K1 is ignored and D1 is not an ISDN kind, which leaves K1, C1 and Q3. The minimum
  // is the smallest of 2, 4 and 6 lines; Q3 is a member but not ready.
  CISDNNodeSet list(&server, std::vector<std::string>{"K1", "C1", "K1", "D1", "Q3"});
  EXPECT_EQ(list.Members().size(), 3u);
  EXPECT_EQ(list.GetReadyCount(), 2);
  EXPECT_EQ(list.GetMinimumLines(), 2);
  EXPECT_EQ(list.Add("K1", ITEM_KT90), 0);  // already a member
  EXPECT_EQ(list.Add("D1", ITEM_DESKTOP), 0);
  EXPECT_EQ(list.Add("K2", ITEM_KT90), 1);
  // K2 is not ready, yet its single line lowers the minimum from 2 to 1.
  EXPECT_EQ(list.GetMinimumLines(), 1);
  EXPECT_EQ(list.GetReadyCount(), 2);

  // The server is the first one an entry names.
  CNodeSelection mixed;
  mixed.Add(ITEM_QUILL, "Q1", nullptr);
  mixed.Add(ITEM_QUILL, "Q2", &server);
  const CISDNNodeSet fromMixed(mixed);
  EXPECT_EQ(fromMixed.GetServer(), &server);
  EXPECT_EQ(fromMixed.Members().size(), 2u);
}

TEST_F(IsdnTest, IsdnNumbers) {
  // The old entry shows that the output is replaced, and further down that it is emptied on
  // failure too.
  std::vector<std::string> numbers = {"old"};
  EXPECT_TRUE(GetISDNNumbers(&server, "Q1", numbers, 0));
  // Blank numbers keep their place, so an index still tells which channel a number belongs to.
  EXPECT_EQ(numbers, (std::vector<std::string>{"101", "102", "", "104", "105", "106"}));
  EXPECT_TRUE(GetISDNNumbers(&server, "K1", numbers, 0));
  EXPECT_EQ(numbers, (std::vector<std::string>{"201", "202", "203", "", "", "206"}));
  numbers = {"old"};
  EXPECT_FALSE(GetISDNNumbers(&server, "K2", numbers, 0));  // no channel-number row
  EXPECT_TRUE(numbers.empty());
  numbers = {"old"};
  EXPECT_FALSE(GetISDNNumbers(&server, "K1", numbers, ITEM_DESKTOP));
  EXPECT_TRUE(numbers.empty());

  CISDNNodeSet set(&server, std::string("Q1"));
  EXPECT_TRUE(set.GetISDNNumbers("Q1", numbers));
  EXPECT_EQ(numbers.size(), 6u);
  // Not a member: entered with type 0, which is computed from the row.
  EXPECT_TRUE(set.GetISDNNumbers("K1", numbers));
  EXPECT_EQ(numbers[0], "201");
  // Asking for the numbers of a node outside the set also adds it, so this lookup changes the set.
  EXPECT_TRUE(set.IsMember("K1"));
}

TEST_F(IsdnTest, BuildNumbersAtLeast) {
  const struct {
    std::vector<const char*> numbers;
    int32_t minimum;
    bool result;
    // Becomes 0 once one compared node reaches the minimum, otherwise 1. B1 with B2 at 100 fails
    // because of 99, but B2 still gives 0; when no node is compared, the result is true and the
    // flag 1.
    int flag;
  } cases[] = {
      {{"B1"}, 100, false, 1},  // "0099" reads 99
      {{"B2"}, 100, true, 0},
      {{"B3"}, 1, false, 1},  // letters read 0
      {{"B4"}, 12, true, 0},
      {{"B5"}, 124, false, 1},  // only four characters: 123
      {{"B5"}, 123, true, 0},
      {{"B1", "B2"}, 100, false, 0},
      {{"Q1", "T1"}, 100, true, 1},  // Quill and KT70 nodes are skipped
      {{"Q1", "T1", "B2"}, 100, true, 0},
      {{"none"}, 100, true, 1},
  };
  for (const auto& c : cases) {
    CNodeSelection s;
    // All are entered as desktops, so Q1 and T1 are skipped because of their rows and not because
    // of the type in the selection.
    for (const char* n : c.numbers) s.Add(ITEM_DESKTOP, n, &server);
    // Neither valid result is -1, so a flag left unwritten fails the check. The pointer may also
    // be omitted, as the last call does.
    int flag = -1;
    EXPECT_EQ(AreBuildNumbersAtLeast(&server, s, c.minimum, &flag), c.result) << c.numbers[0];
    EXPECT_EQ(flag, c.flag) << c.numbers[0];
    EXPECT_EQ(AreBuildNumbersAtLeast(&server, s, c.minimum), c.result);
  }
  // The Quill's readiness test asks for build 100, and Quill rows are always skipped: a
  // Quill with build "0001" still counts as ready.
  EXPECT_TRUE(IsISDNReady(&server, "Q1", ITEM_QUILL));
}

TEST_F(IsdnTest, ZrtVersionsInRange) {
  const struct {
    std::vector<const char*> numbers;
    int32_t minimum;
    uint32_t maximum;
    bool result;
  } cases[] = {
      {{"V1"}, 45000, 0xFFFFFFFFu, true},
      {{"V2"}, 45000, 0xFFFFFFFFu, true},  // above 2^31, read unsigned
      {{"V1", "V3"}, 45000, 46000, false},
      {{"V1"}, 45001, 0xFFFFFFFFu, false},
      {{"V1", "V3", "none"}, 0, 0xFFFFFFFFu, false},  // three nodes, two rows
      {{}, 45000, 0xFFFFFFFFu, true},
  };
  for (const auto& c : cases) {
    CNodeSelection s;
    for (const char* n : c.numbers) s.Add(ITEM_DESKTOP, n, &server);
    // Both limits are inclusive. Unlike the build test, a node without a row makes this one fail,
    // while an empty selection passes.
    EXPECT_EQ(AreZRTVersionsInRange(&server, s, c.minimum, c.maximum), c.result);
  }
}

TEST(IsISDNBoardType, EveryValue) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int board = 0; board < 256; ++board) {
    const bool none = board == 0 || board == 4 || board == 9 || (board >= 11 && board <= 14);
    EXPECT_EQ(IsISDNBoardType(uint8_t(board)), !none) << board;
  }
}

}  // namespace
