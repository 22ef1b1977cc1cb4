/*
 * Checks the conversion between a node's kind mask and its item type, where both are single bits
 * of a 64-bit value handed over as two 32-bit halves. The table tests walk the 64 bits and use no
 * server. The NodeItemTypeTest cases share a server that SetUp fills with one node for each row of
 * a case table, then bridge services and templates. SetUp also stores the number, type and trace
 * text it expects, which the first of those tests replays. Node numbers follow the order of the
 * case table and later tests name some literally, so a row inserted in the middle shifts them.
 */
#include "NodeItemTypes.h"

#include "DocumentFixture.h"
#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using docfixture::CServerFixture;
using docfixture::NodeFields;

// The one has to be 64 bits wide, since several kinds lie above bit 31; bit must stay within 0 to
// 63.
constexpr uint64_t B(int bit) { return 1ull << bit; }

// The halves in the order the functions take them. B(47) gives Lo 0 and Hi 0x8000, as bit 47 is
// bit 15 of the high half.
uint32_t Lo(uint64_t v) { return uint32_t(v); }
uint32_t Hi(uint64_t v) { return uint32_t(v >> 32); }

// Several mask bits can lead to one type, so each direction has its own column: fromMask holds the
// bits that give the row's type, backMask the answer on the way back.
TEST(ItemTypeTable, EverySourceBitMapsToItsKindAndBack) {
  size_t count = 0;
  const ItemTypeRow* rows = ItemTypeTable(count);
  ASSERT_EQ(count, 54u);
  for (size_t r = 0; r < count; ++r) {
    const ItemTypeRow& row = rows[r];
    SCOPED_TRACE("item bit " + std::to_string(row.bit));
    const ItemType type = B(row.bit);
    EXPECT_EQ(NodeTypeMaskOfItemType(Lo(type), Hi(type)), row.backMask);
    // With the group flag added a type has no mask: each row must answer 0, not its backMask.
    EXPECT_EQ(NodeTypeMaskOfItemType(Lo(type | ITEM_GROUP_FLAG), Hi(type | ITEM_GROUP_FLAG)), 0u);
    for (int bit = 0; bit < 64; ++bit)
      if (row.fromMask & B(bit)) EXPECT_EQ(KindItemType(Lo(B(bit)), Hi(B(bit))), type) << bit;
  }
  // A NodeTypeMask bit that no row takes has no item type.
  for (int bit = 0; bit < 64; ++bit) {
    // Worked out from the rows, so a bit newly added to a fromMask leaves this check and enters
    // the one above by itself.
    bool taken = false;
    for (size_t r = 0; r < count; ++r) taken = taken || (rows[r].fromMask & B(bit)) != 0;
    if (!taken) EXPECT_EQ(KindItemType(Lo(B(bit)), Hi(B(bit))), 0u) << bit;
  }
}

TEST(ItemTypeTable, EdgeValues) {
  // 0x8001 is bits 0 and 15. Each has a type alone, but the value is matched as a whole, so the
  // mix gives 0.
  EXPECT_EQ(KindItemType(0x8001, 0), 0u);
  EXPECT_EQ(KindItemType(0, 0), 0u);
  // The hunting group answers with the group's bit, as the group does.
  EXPECT_EQ(NodeTypeMaskOfItemType(Lo(ITEM_HUNTING_GROUP), 0), 0x40000u);
  // The way back can lose the kind: mask 0x20000 gives ITEM_HUNTING_GROUP, which returns as
  // 0x40000.
  EXPECT_EQ(NodeTypeMaskOfItemType(Lo(ITEM_GROUP), 0), 0x40000u);
  EXPECT_EQ(NodeTypeMaskOfItemType(Lo(ITEM_DESKTOP | ITEM_MCU), 0), 0u);
  EXPECT_EQ(NodeTypeMaskOfItemType(0, 0), 0u);
  // Bit 30 and bit 35 (0x8 in the high half) are two kinds with one item type.
  EXPECT_EQ(KindItemType(0x40000000, 0), ITEM_MCU);
  EXPECT_EQ(KindItemType(0, 0x8), ITEM_MCU);
}

TEST(NodeKindName, NamedKindsAndValuesWithoutName) {
  const struct {
    int bit;
    const char* name;
  } kNames[] = {{0, "Zudozerovozoz"},
                {2, "Zone"},
                {4, "Short Dial"},
                {5, "Non-Registered Device"},
                {6, "Permanent Non-Registered Device"},
                {7, "Mitel Phone"},
                {8, "H.323 MCU Service"},
                {9, "DeskTop"},
                {10, "CS12"},
                {12, "Orbis"},
                {13, "KT90"},
                {15, "Tolvan Conference Bridge"},
                {16, "KT70"},
                {17, "Hunting Group"},
                {18, "Administrative Group"},
                {24, "H.323 End Point"},
                {27, "H.323 Gatekeeper"},
                {29, "H.323 Gateway Service"},
                {30, "H.323 MCU"},
                {31, "H.323 Gateway"},
                {32, "Quill"},
                {33, "Gateway Service Hunting Group"},
                {34, "LDAPProxy"},
                {35, "Accord MCU"},
                {36, "MCU Service Permission Group"},
                {37, "Accord MCU Hunting Group"},
                {38, "Accord Meeting Room"},
                {39, "Accord GW"},
                {42, "SIP Proxy"},
                {43, "SIP User Agent"},
                {46, "Ad-Hoc Permission Group"},
                {47, "TnBService"},
                {51, "OrbisPro"},
                {52, "Vaultis Proxy"},
                {53, "BWGroup"}};
  int named = 0;
  for (int bit = 0; bit < 64; ++bit) {
    const char* expected = nullptr;
    for (const auto& n : kNames)
      if (n.bit == bit) expected = n.name;
    const char* name = NodeKindName(Lo(B(bit)), Hi(B(bit)));
    // Unlisted bits are checked too, so a kind that gains a name has to be entered in kNames.
    if (expected == nullptr) {
      EXPECT_EQ(name, nullptr) << bit;
    } else {
      ASSERT_NE(name, nullptr) << bit;
      EXPECT_STREQ(name, expected);
      ++named;
    }
  }
  // Equals the number of rows in kNames. A bit listed twice would count once and leave the total
  // short.
  EXPECT_EQ(named, 35);
  EXPECT_EQ(NodeKindName(0, 0), nullptr);
  // 0x204 is bits 2 and 9; each has a name, the pair has none.
  EXPECT_EQ(NodeKindName(0x204, 0), nullptr);
}

class NodeItemTypeTest : public tracetest::TraceFixture {
 protected:
  void SetUp() override {
    TraceFixture::SetUp();
    CServerFixture f;
    int n = 0;
    // Adds a node and returns its number, 3000 plus its place in the cases. A board of 0 or more
    // also gets a hardware row under the node's mac, which ties the two together. A negative board
    // leaves the mac empty and adds no row, so board 0 is a real value, not a missing one.
    auto node = [&](uint64_t mask, int board, const std::string& build = {}) {
      const std::string number = std::to_string(3000 + n++);
      const std::string mac = board < 0 ? std::string() : "MAC-" + number;
      f.Node({.number = number, .mask = mask, .mac = mac, .build = build});
      if (board >= 0) f.ZRTHWGeneral(mac, int16_t(board));
      return number;
    };
    struct Case {
      uint64_t mask;
      int board;  // -1: no machine
      const char* build;
      ItemType expected;
      const char* trace;
    };
    // The mask picks the family, then board or build picks the type within it: board 9 is
    // ITEM_MIRO under 0x200 but ITEM_MIRO_SOFT under 0x1000. A board unknown to the family gives a
    // default type and a trace line, a missing board a default without one. These can differ:
    // under 0x1000, board 3 gives ITEM_SOFTWARE_ONLY and no board ITEM_ORBIS. A build naming both
    // TnB460 and TnB410 counts as TnB460.
    const Case cases[] = {
        {0x200, 1, "", ITEM_SKIFF, nullptr},
        {0x200, 2, "", ITEM_SKIFF, nullptr},
        {0x200, 3, "", ITEM_SKIFF, nullptr},
        {0x200, 8, "", ITEM_SKIFF, nullptr},
        {0x200, 4, "", ITEM_BASTION, nullptr},
        {0x200, 5, "", ITEM_CASTOR14, nullptr},
        {0x200, 6, "6.0", ITEM_CASTOR14, nullptr},
        {0x200, 7, "", ITEM_CASTOR14, nullptr},
        {0x200, 5, "x CS16 y", ITEM_CASTOR16, nullptr},
        {0x200, 7, "CS16", ITEM_CASTOR16, nullptr},
        {0x200, 9, "", ITEM_MIRO, nullptr},
        {0x200, 10, "", ITEM_MIRO, nullptr},
        {0x200, 11, "", ITEM_DESKTOP, nullptr},
        {0x200, 0, "", ITEM_DESKTOP, "Unknown RLX board type 0\n"},
        {0x200, 15, "", ITEM_DESKTOP, "Unknown RLX board type 15\n"},
        {0x200, -1, "", ITEM_DESKTOP, nullptr},
        {0x1000, 9, "", ITEM_MIRO_SOFT, nullptr},
        {0x1000, 10, "", ITEM_MIRO_SOFT, nullptr},
        {0x1000, 11, "", ITEM_SOFTWARE_ONLY, nullptr},
        {0x1000, 12, "", ITEM_ORBIS_PRO, nullptr},
        {0x1000, 14, "", ITEM_ORBIS_PRO, nullptr},
        {0x1000, 3, "", ITEM_SOFTWARE_ONLY, "Unknown Orbis board type 3\n"},
        {0x1000, -1, "", ITEM_ORBIS, nullptr},
        {0x2000, 12, "", ITEM_ORBIS_PRO, nullptr},
        {0x2000, 14, "", ITEM_ORBIS_PRO, nullptr},
        {0x2000, 13, "", ITEM_KT90, nullptr},
        {0x2000, 5, "", ITEM_KT90, "Unknown Orbis board type 5\n"},
        {0x2000, -1, "", ITEM_KT90, nullptr},
        {0x8000, -1, "TnB410 2.1", ITEM_TNB410_BRIDGES, nullptr},
        {0x8000, -1, "TnB460", ITEM_TNB460_BRIDGES, nullptr},
        {0x8000, -1, "TnB460 TnB410", ITEM_TNB460_BRIDGES, nullptr},
        {0x8000, -1, "2.1", ITEM_TNB, nullptr},
        {B(51), 12, "", ITEM_ORBIS_PRO, nullptr},
        {B(32), 4, "", ITEM_QUILL, nullptr},
    };
    for (const Case& c : cases)
      m_cases.push_back({node(c.mask, c.board, c.build), c.expected, c.trace ? c.trace : ""});
    // Bridge services under their bridges.
    f.Node({.number = "410", .mask = 0x8000, .build = "TnB410"})
        .Node({.number = "460", .mask = 0x8000, .build = "TnB460 TnB410"})
        .Node({.number = "400", .mask = 0x8000, .build = "2.0"})
        .Node({.number = "4101", .mask = B(47), .parent = "410"})
        .Node({.number = "4601", .mask = B(47), .parent = "460"})
        .Node({.number = "4001", .mask = B(47), .parent = "400"})
        .Node({.number = "4901", .mask = B(47)});
    // The services share one mask, so the parent's build decides. 400 names neither bridge and
    // 4901 has no parent; both give the plain service.
    m_cases.push_back({"4101", ITEM_TNB_SERVICE_B, ""});
    m_cases.push_back({"4601", ITEM_TNB_SERVICE_C, ""});
    m_cases.push_back({"4001", ITEM_TNB_SERVICE, ""});
    m_cases.push_back({"4901", ITEM_TNB_SERVICE, ""});
    // Templates.
    f.Node({.number = "Zone", .description = "Template", .mask = 0x4})
        .Node({.number = "Zudozerovozoz", .description = "Template", .mask = 0x1})
        .Node({.number = "Administrative Group", .description = "Template", .mask = 0x40000})
        .Node({.number = "Hunting Group", .description = "Template", .mask = 0x20000})
        .Node({.number = "DeskTop", .description = "Template", .mask = 0x200})
        .Node({.number = "Quill", .description = "Template", .mask = B(32)})
        .Node({.number = "SIP Proxy", .description = "Template", .mask = B(42)});
    // A fatal failure here keeps the test body from running on a server that did not load.
    ASSERT_TRUE(f.Load(m_server));
  }

  struct Expected {
    std::string number;
    ItemType type;
    std::string trace;
  };
  std::vector<Expected> m_cases;
  CKernelData m_server;
};

TEST_F(NodeItemTypeTest, RefinedByBoardBuildAndParent) {
  dbg_SetLevel("DBIn", 2);
  for (const Expected& c : m_cases) {
    SCOPED_TRACE(c.number);
    // Drops lines left by earlier calls, so what is taken after the lookup is its own.
    tracetest::TakeOutput();
    EXPECT_EQ(NodeItemTypeByNumber(&m_server, c.number), c.type);
    const auto lines = tracetest::TakeOutput();
    if (c.trace.empty()) {
      // The message is evaluated only if the check fails, and then lines has a first element.
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u);
      const auto parsed = tracetest::Parse(lines[0]);
      ASSERT_TRUE(parsed.has_value()) << lines[0];
      EXPECT_EQ(parsed->level, 2u);
      EXPECT_NE(lines[0].find(c.trace), std::string::npos) << lines[0];
    }
  }
  // Below level 2 the unknown boards are silent.
  dbg_SetLevel("DBIn", 1);
  tracetest::TakeOutput();
  // 3013 is the fourteenth case, board 0: the same type as at level 2, without the line.
  EXPECT_EQ(NodeItemTypeByNumber(&m_server, "3013"), ITEM_DESKTOP);
  EXPECT_TRUE(tracetest::TakeOutput().empty());
  EXPECT_EQ(NodeItemTypeByNumber(&m_server, "none"), 0u);
  EXPECT_EQ(NodeItemTypeByNumber(nullptr, "3000"), 0u);
}

TEST_F(NodeItemTypeTest, WithoutServerOnlyTheBuildRefines) {
  const uint8_t* skiff = m_server.FindRecord("3000", kNodeBaseTableId);
  // With the server 3000 is ITEM_SKIFF by its board 1. The board is kept outside the node's row,
  // so the row alone gives the type of its mask.
  EXPECT_EQ(NodeItemType(skiff, nullptr), ITEM_DESKTOP);
  EXPECT_EQ(NodeItemType(m_server.FindRecord("410", kNodeBaseTableId), nullptr),
            ITEM_TNB410_BRIDGES);
  EXPECT_EQ(NodeItemType(m_server.FindRecord("4101", kNodeBaseTableId), nullptr), ITEM_TNB_SERVICE);
  EXPECT_EQ(NodeItemType(nullptr, &m_server), 0u);
}

TEST_F(NodeItemTypeTest, TemplateRows) {
  // With the flag set, a template gives ITEM_TEMPLATE or 0 depending on its kind; otherwise it is
  // typed like an ordinary node of its mask. 3000 is no template, so its answers agree.
  const struct {
    const char* number;
    ItemType withTemplates;
    ItemType without;
  } cases[] = {
      {"Zone", ITEM_TEMPLATE, ITEM_ZONE},
      {"Zudozerovozoz", 0, ITEM_ZUDOZEROVOZOZ},
      {"Administrative Group", 0, ITEM_GROUP},
      {"Hunting Group", ITEM_TEMPLATE, ITEM_HUNTING_GROUP},
      {"DeskTop", ITEM_TEMPLATE, ITEM_DESKTOP},
      {"Quill", ITEM_TEMPLATE, ITEM_QUILL},
      {"SIP Proxy", 0, ITEM_SIP_PROXY},
      {"3000", ITEM_SKIFF, ITEM_SKIFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const uint8_t* row = m_server.FindRecord(c.number, kNodeBaseTableId);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(NodeItemTypeOrTemplate(row, &m_server, true), c.withTemplates);
    EXPECT_EQ(NodeItemTypeOrTemplate(row, &m_server, false), c.without);
  }
}

TEST_F(NodeItemTypeTest, RowsAreFoundByKeyWithoutRegardToCase) {
  // The stored keys are Zone and DeskTop. Both rows are templates, yet the lookup by number gives
  // their ordinary types.
  EXPECT_EQ(NodeItemTypeByNumber(&m_server, "zone"), ITEM_ZONE);
  EXPECT_EQ(NodeItemTypeByNumber(&m_server, "DESKTOP"), ITEM_DESKTOP);
}

TEST_F(NodeItemTypeTest, OrbisFamilyAnswersWithTheRowsOwnMask) {
  const uint8_t* miro = m_server.FindRecord("3016", kNodeBaseTableId);  // Orbis, board 9
  ASSERT_EQ(NodeItemType(miro, &m_server), ITEM_MIRO_SOFT);
  EXPECT_EQ(NodeTypeMaskOfItemType(Lo(ITEM_MIRO_SOFT), Hi(ITEM_MIRO_SOFT)), 0x1000u);
  const uint8_t* kt90 = m_server.FindRecord("3023", kNodeBaseTableId);  // KT 90, board 12
  ASSERT_EQ(NodeItemType(kt90, &m_server), ITEM_ORBIS_PRO);
  // Given a row, ITEM_SOFTWARE_ONLY answers with that row's mask, although the row itself is typed
  // ITEM_ORBIS_PRO.
  EXPECT_EQ(NodeTypeMaskOfItemType(Lo(ITEM_SOFTWARE_ONLY), Hi(ITEM_SOFTWARE_ONLY), false, &m_server,
                                   kt90),
            0x2000u);
  // Orbis Pro itself keeps its table value.
  EXPECT_EQ(NodeTypeMaskOfItemType(Lo(ITEM_ORBIS_PRO), Hi(ITEM_ORBIS_PRO), false, &m_server, kt90),
            B(51));
}

}  // namespace
