/*
 * Builds selections of tree items over small test servers and compares the selection container and
 * the menu-enabling rules with expected answers. Network() describes one set of nodes, which the
 * fixture loads under several administrators, so the same item can be asked about at access level
 * 3, 1 or 2, or with no administrator row at all. Of() turns a short list of kind, key and server
 * into a selection. The container comes first: search, removal, sharing between copies and the bit
 * masks. The rules follow, one condition at a time, then as a matrix of rules against selections,
 * then with exceptions and live node states.
 */
#include "CNodeSelection.h"
#include "NodeItemTypes.h"
#include "SelectionRules.h"

#include "DocumentFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using docfixture::CServerFixture;

// The 64-bit one is needed because kinds reach past bit 31: B(47) lies in the high word, and
// shifting a 32-bit one that far is undefined.
constexpr uint64_t B(int bit) { return 1ull << bit; }
// Several calls take a kind as two 32-bit halves. For B(32) the low half is 0 and the high half is
// 1, so passing the low half alone would lose the kind.
uint32_t Lo(uint64_t v) { return uint32_t(v); }
uint32_t Hi(uint64_t v) { return uint32_t(v >> 32); }

// One network: administrators of levels 3, 1 and 2, a zone, desktops, groups, a bridge with
// its service, an MCU with its service in the zone, a gateway with its service, a
// non-registered device and two ISDN-capable nodes.
CServerFixture Network() {
  CServerFixture f;
  // The second argument is the access level that the rules compare with. The same three numbers
  // get nodes below, so an administrator can also stand as an item in a selection.
  f.Admin("9001", 3).Admin("9002", 1).Admin("9003", 2);
  // The parent fields form the chains that the rules follow: 7201 under 7200 under 8100, but 7401
  // under 7400 with nothing above it, and 7402 with no parent. Changing a parent here changes
  // answers in the delete, renumber and parent-kind tests.
  f.Node({.number = "9001", .description = "Admin", .mask = 0x1})
      .Node({.number = "9002", .description = "Guest", .mask = 0x1})
      .Node({.number = "9003", .description = "Viewer", .mask = 0x1})
      .Node({.number = "8100", .description = "Zone Main", .mask = 0x4})
      .Node({.number = "2000", .description = "Desk 0", .parent = "8100", .mac = "M2000"})
      .Node({.number = "2001", .description = "Desk 1", .mac = "M2001"})
      .Node({.number = "6200", .description = "Engineering", .mask = 0x40000})
      .Node({.number = "6300", .description = "No Group", .mask = 0x40000})
      .Node({.number = "6100", .description = "Attendant", .mask = 0x20000})
      .Node({.number = "7300", .description = "Bridge", .mask = 0x8000, .build = "TnB410"})
      .Node({.number = "7301", .description = "Bridge Service", .mask = B(47), .parent = "7300"})
      .Node({.number = "7200", .description = "MCU", .mask = 0x40000000, .parent = "8100"})
      .Node({.number = "7201", .description = "MCU Service", .mask = 0x100, .parent = "7200"})
      .Node({.number = "7400", .description = "MCU top", .mask = 0x40000000})
      .Node({.number = "7401", .description = "MCU top Service", .mask = 0x100, .parent = "7400"})
      .Node({.number = "7402", .description = "Orphan Service", .mask = 0x100})
      .Node({.number = "7100", .description = "Gateway", .mask = 0x80000000, .parent = "8100"})
      .Node({.number = "7101", .description = "GW Service", .mask = 0x20000000, .parent = "7100"})
      .Node({.number = "5000", .description = "Visitor", .mask = 0x20})
      .Node({.number = "4000",
             .description = "Quill",
             .mask = B(32),
             .mac = "Q4000",
             .build = "0120"})
      .Node({.number = "4100", .description = "KT 90", .mask = 0x2000, .mac = "K4100"});
  // These rows are tied to their nodes by the mac text: M2000 is node 2000, K4100 is 4100 and
  // Q4000 is 4000. Tolvan differs and takes the node number.
  f.ZRTHWGeneral("M2000", 11).ZRTHWGeneral("M2001", 11).ZRTHWGeneral("K4100", 13);
  f.ZRTHWISDNGeneral("K4100", true, 2).QuillISDN("Q4000", true, true).Tolvan("4000", 0, 1);
  // Group 6200 mixes two desktops with another group, 6300, and with 9999, which has no node. Both
  // groups hold 2001, which lets the member test show that a duplicate is not added again.
  f.AdministrativeGroup("6200", "2000")
      .AdministrativeGroup("6200", "6300")
      .AdministrativeGroup("6200", "9999")
      .AdministrativeGroup("6200", "2001")
      .AdministrativeGroup("6300", "2001")
      .AdministrativeGroup("6300", "7300");
  return f;
}

// GoogleTest builds a fresh fixture for each test, so a test may add calls, change node words or
// set a load pending without affecting the next one.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One description is loaded four times, giving separate objects with the same nodes. The login
    // name picks the level: 3 for a, 1 for guest, 2 for viewer. "unknown" matches no Admin row,
    // yet its load still succeeds.
    CServerFixture f = Network();
    ASSERT_TRUE(f.Load(a, "9001"));
    ASSERT_TRUE(f.Load(guest, "9002"));
    ASSERT_TRUE(f.Load(viewer, "9003"));
    ASSERT_TRUE(f.Load(nobody, "unknown"));
    // Server b has one node, 3000, so an item on b next to an item on a makes a selection that
    // spans two servers.
    CServerFixture other;
    other.Admin("9001", 3).Node({.number = "3000", .description = "Far desk"});
    ASSERT_TRUE(other.Load(b, "9001"));
    a.SetConnected(true);
  }

  // Entries go in through Add in list order, so a position in the list is the index that GetKey,
  // GetType and GetServer take later. A null server is allowed.
  static CNodeSelection Of(
      std::initializer_list<std::tuple<ItemType, const char*, CKernelData*>> entries) {
    CNodeSelection s;
    for (const auto& [type, key, server] : entries) s.Add(type, key, server);
    return s;
  }

  // Selections refer to servers by pointer, so these must outlive them. Selections made inside a
  // test body end before the fixture does.
  CKernelData a, b, guest, viewer, nobody;
};

TEST_F(SelectionTest, NewSelectionAddAndIndexOf) {
  // The counter is shared by all instances, so the checks compare with the value read here and not
  // with a fixed number.
  const uint32_t before = CNodeSelection::GetInstanceCounter();
  CNodeSelection s;
  EXPECT_EQ(CNodeSelection::GetInstanceCounter(), before + 1);
  EXPECT_EQ(s.m_kindOrLow | s.m_kindOrHigh | s.m_nodeKindOrLow | s.m_nodeKindOrHigh, 0u);
  // A new selection is stale even with no entries. Filling both pairs of masks clears the flag,
  // and the next Add sets it again.
  EXPECT_EQ(s.m_stale, 1);
  s.AccumulateMasks(true, true);
  EXPECT_EQ(s.m_stale, 0);

  s.Add(Lo(ITEM_DESKTOP), Hi(ITEM_DESKTOP), "Desk", &a);
  // The null key is stored as an empty string, which is why the search for "" further down finds
  // this entry at index 1.
  s.Add(Lo(ITEM_KT90), Hi(ITEM_KT90), nullptr, &b);
  EXPECT_EQ(s.m_stale, 1);
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.Keys().size(), 2u);
  EXPECT_EQ(s.Servers().size(), 2u);
  EXPECT_EQ(s.GetKey(1), "");
  // Add merges the kind bits at once, without a call to AccumulateMasks. The KT90 bit sits in the
  // high word, so the low word shows the desktop alone.
  EXPECT_EQ(s.m_kindOrLow, Lo(ITEM_DESKTOP));
  EXPECT_EQ(s.m_kindOrHigh, Hi(ITEM_KT90));

  // A match needs the kind, the key and the server to agree. The three lines after this one change
  // the key, the server and the kind in turn, and each gets -1.
  EXPECT_EQ(s.IndexOf(Lo(ITEM_DESKTOP), 0, "Desk", &a), 0);
  EXPECT_EQ(s.IndexOf(Lo(ITEM_DESKTOP), 0, "desk", &a), -1);  // letter case counts
  EXPECT_EQ(s.IndexOf(Lo(ITEM_DESKTOP), 0, "Desk", &b), -1);
  EXPECT_EQ(s.IndexOf(Lo(ITEM_SKIFF), 0, "Desk", &a), -1);
  EXPECT_EQ(s.IndexOf(Lo(ITEM_KT90), Hi(ITEM_KT90), "", &b), 1);

  const CNodeSelection copy(s);
  EXPECT_EQ(CNodeSelection::GetInstanceCounter(), before + 2);
  EXPECT_EQ(copy.GetCount(), 2);
}

// Removing an entry keeps the bits another entry of the same kind still brings.
TEST_F(SelectionTest, RemoveAtKeepsTheOtherEntriesAndTheirBits) {
  CNodeSelection s;
  s.Add(Lo(ITEM_DESKTOP), Hi(ITEM_DESKTOP), "2000", &a);
  s.Add(Lo(ITEM_DESKTOP), Hi(ITEM_DESKTOP), "2001", &a);
  s.Add(Lo(ITEM_KT90), Hi(ITEM_KT90), "2002", &b);
  s.AccumulateMasks(true, true);
  ASSERT_EQ(s.m_stale, 0);

  // Entry 2001 still brings the desktop bit, so the masks have to follow from the entries that
  // remain. Clearing the removed entry's own bits would lose it.
  s.RemoveAt(0);
  EXPECT_EQ(s.Keys(), (std::vector<std::string>{"2001", "2002"}));
  EXPECT_EQ(s.Servers(), (std::vector<CKernelData*>{&a, &b}));
  EXPECT_EQ(s.m_kindOrLow, Lo(ITEM_DESKTOP) | Lo(ITEM_KT90));
  EXPECT_EQ(s.m_stale, 1);

  // The entries have moved down by one, so index 1 now means the KT90 entry 2002. With it gone,
  // nothing brings its high bit any more.
  s.RemoveAt(1);
  EXPECT_EQ(s.Keys(), std::vector<std::string>{"2001"});
  EXPECT_EQ(s.m_kindOrHigh, Hi(ITEM_DESKTOP));
  s.RemoveAt(5);  // out of range: nothing
  s.RemoveAt(0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.m_kindOrLow | s.m_kindOrHigh, 0u);
}

// Copies share their names until one changes them: a change, an addition or a removal on one
// side never shows on the other, nor in a name list kept from it.
TEST_F(SelectionTest, CopiesAndKeptNamesChangeApart) {
  CNodeSelection s;
  s.Add(Lo(ITEM_DESKTOP), Hi(ITEM_DESKTOP), "2000", &a);
  s.Add(Lo(ITEM_DESKTOP), Hi(ITEM_DESKTOP), "2001", &a);
  const std::vector<std::string> both{"2000", "2001"};
  // The changes capture nothing, so they fit a plain function pointer and can run on a copy in one
  // half of the loop and on an original in the other. The field after holds the keys expected on
  // the changed side.
  struct Change {
    const char* label;
    void (*apply)(CNodeSelection&, CKernelData*);
    std::vector<std::string> after;
  };
  const Change changes[] = {
      {"rename", [](CNodeSelection& c, CKernelData*) { c.SetKey(1, "2009"); }, {"2000", "2009"}},
      {"add",
       [](CNodeSelection& c, CKernelData* server) {
         c.Add(Lo(ITEM_DESKTOP), Hi(ITEM_DESKTOP), "2002", server);
       },
       {"2000", "2001", "2002"}},
      {"remove", [](CNodeSelection& c, CKernelData*) { c.RemoveAt(0); }, {"2001"}},
  };
  for (const Change& change : changes) {
    // All rounds start from s, which must keep 2000 and 2001 throughout, so the changes are made
    // to copies of it.
    CNodeSelection copy(s);
    // Taken before the change, while the names are still shared. SetKey, Add and RemoveAt must
    // each split off their own names before writing, or this list would change with them.
    const CNodeNames kept = copy.Names();
    change.apply(copy, &a);
    EXPECT_EQ(copy.Keys(), change.after) << change.label;
    EXPECT_EQ(s.Keys(), both) << change.label;
    EXPECT_EQ(kept, both) << change.label;
    // And the other way round: the original changed, the copy taken before stays.
    CNodeSelection original(s);
    const CNodeSelection before(original);
    change.apply(original, &a);
    EXPECT_EQ(before.Keys(), both) << change.label;
    EXPECT_EQ(original.Keys(), change.after) << change.label;
  }
  // A name list can be edited by itself too: Set turns it into 2100 and 2001, EraseAt leaves 2100,
  // and the selection it came from keeps both of its names.
  CNodeNames names = s.Names();
  names.Set(0, "2100");
  names.EraseAt(1);
  EXPECT_EQ(names, std::vector<std::string>{"2100"});
  EXPECT_EQ(s.Keys(), both);
  EXPECT_TRUE(CNodeNames().empty());
}

TEST_F(SelectionTest, AccumulateMasksCountsTemplatesByTheirRow) {
  CServerFixture f = Network();
  // The number of this node matches the key of the template entry below, so the template has a row
  // to be counted by.
  f.Node({.number = "Zone", .description = "Template", .mask = 0x4});
  CKernelData s1;
  ASSERT_TRUE(f.Load(s1, "9001"));
  CNodeSelection s = Of({{ITEM_TEMPLATE, "Zone", &s1},
                         {ITEM_HUNTING_GROUP, "6100", &s1},
                         {ITEM_DESKTOP | ITEM_GROUP_FLAG, "", &s1},
                         {ITEM_KT90, "4100", &s1}});
  // Add has already filled the kind masks, so they are cleared by hand. If the low one is still 0
  // after the next call, a false first argument has left it alone.
  s.m_kindOrLow = s.m_kindOrHigh = 0;
  s.AccumulateMasks(false, true);
  EXPECT_EQ(s.m_kindOrLow, 0u);
  EXPECT_EQ(s.m_stale, 0);
  // 0x4 comes from the template's row and 0x2000 from row 4100. Row 6100 carries 0x20000, but that
  // bit is not in the result, while 0x40000 is.
  EXPECT_EQ(s.m_nodeKindOrLow, 0x4u | 0x40000u | 0x2000u);
  EXPECT_EQ(s.m_nodeKindOrHigh, 0u);
  // The flag follows the node masks: collecting the kinds alone leaves it at 1, whereas the
  // earlier call for the node masks alone cleared it.
  s.m_stale = 1;
  s.AccumulateMasks(true, false);
  EXPECT_EQ(s.m_stale, 1);
  EXPECT_EQ(s.m_kindOrLow, Lo(ITEM_TEMPLATE | ITEM_HUNTING_GROUP | ITEM_DESKTOP));
  EXPECT_EQ(s.m_kindOrHigh, Hi(ITEM_GROUP_FLAG | ITEM_KT90));
}

TEST_F(SelectionTest, ServersMembersSameKindAndIndexOfServer) {
  CNodeSelection servers;
  // The target already holds b and has its flag cleared by hand. The checks can then show that
  // servers are appended, that b is not added twice and that an addition makes the selection
  // stale.
  servers.Add(0, 0, nullptr, &b);
  servers.m_stale = 0;
  GetSelectionServers(Of({{ITEM_DESKTOP, "2000", &a},
                          {ITEM_DESKTOP, "2001", &a},
                          {ITEM_SERVER, "", nullptr},
                          {ITEM_DESKTOP, "3000", &b},
                          {ITEM_ZONE, "8100", &guest}}),
                      servers);
  // Step by step: 2000 adds a at index 1, 2001 repeats it, the null server is skipped, b is
  // already at 0, and guest lands at 2. Servers are told apart by pointer, so guest counts next to
  // a although both were loaded from one description.
  ASSERT_EQ(servers.GetCount(), 3);
  EXPECT_EQ(servers.GetServer(0), &b);
  EXPECT_EQ(servers.GetServer(1), &a);
  EXPECT_EQ(servers.GetServer(2), &guest);
  // An added entry stands for its server alone, so it has kind 0 and an empty key.
  EXPECT_EQ(servers.GetType(1), 0u);
  EXPECT_EQ(servers.GetKey(1), "");
  EXPECT_EQ(servers.m_stale, 1);

  CNodeSelection members;
  members.Add(ITEM_DESKTOP, "2001", &a);
  GetGroupMembersSelection(
      Of({{ITEM_GROUP, "6200", &a}, {ITEM_GROUP, "6300", &b}, {ITEM_DESKTOP, "2000", &a}}),
      members);
  // 6200: 2000 added, 6300 a group, 9999 missing, 2001 already there; 6300 (on the first
  // entry's server): 2001 there, 7300 added.
  ASSERT_EQ(members.GetCount(), 3);
  EXPECT_EQ(members.GetKey(1), "2000");
  EXPECT_EQ(members.GetType(1), ITEM_DESKTOP);
  EXPECT_EQ(members.GetKey(2), "7300");
  // The kind is worked out from the member's node and not from the group entry: 7300, with mask
  // 0x8000, becomes a bridge item.
  EXPECT_EQ(members.GetType(2), ITEM_TNB410_BRIDGES);
  EXPECT_EQ(members.GetServer(2), &a);
  // An empty selection has no first entry to name a server, and nothing is added to the target.
  CNodeSelection none;
  GetGroupMembersSelection(CNodeSelection(), none);
  EXPECT_TRUE(none.IsEmpty());

  EXPECT_FALSE(IsSameKindSelection(CNodeSelection()));
  // The server plays no part here: desktops on a and b are one kind.
  EXPECT_TRUE(IsSameKindSelection(Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP, "3000", &b}})));
  EXPECT_FALSE(IsSameKindSelection(Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_ZONE, "8100", &a}})));
  // The group flag counts as a difference, so a desktop and a folder of desktops are not the same
  // kind.
  EXPECT_FALSE(IsSameKindSelection(
      Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP | ITEM_GROUP_FLAG, "", &a}})));
  // A first kind only in the high word sets no kind test.
  EXPECT_TRUE(IsSameKindSelection(Of({{ITEM_KT90, "4100", &a}, {ITEM_ZONE, "8100", &a}})));

  // The list holds a twice, so the start index decides which one is found. A start of 3, the
  // length of the list, gives -1.
  const std::vector<CKernelData*> list = {&a, &b, &a};
  EXPECT_EQ(IndexOfServer(list, &a, 0), 0);
  EXPECT_EQ(IndexOfServer(list, &a, 1), 2);
  EXPECT_EQ(IndexOfServer(list, &guest, 0), -1);
  EXPECT_EQ(IndexOfServer(list, &a, 3), -1);
}

TEST_F(SelectionTest, CanApplyToSelectionConditionByCondition) {
  CServerFixture f = Network();
  // The template row exists on t alone, which is why the template cases use that server and the
  // other cases can stay with a.
  f.Node({.number = "Zone", .description = "Template", .mask = 0x4});
  CKernelData t;
  ASSERT_TRUE(f.Load(t, "9001"));
  const CNodeSelection desk = Of({{ITEM_DESKTOP, "2000", &a}});
  const CNodeSelection folder = Of({{ITEM_DESKTOP | ITEM_GROUP_FLAG, "", &a}});
  const CNodeSelection zoneTemplate = Of({{ITEM_TEMPLATE, "Zone", &t}});
  const CNodeSelection noServer = Of({{ITEM_DESKTOP, "2000", nullptr}});
  const CNodeSelection twoServers = Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP, "3000", &b}});
  const CNodeSelection gwService = Of({{ITEM_GATEWAY_SERVICE, "7101", &a}});
  // Two ways of having no parent to test: 7402 has a row without a parent, and "x" has no row.
  const CNodeSelection orphan = Of({{ITEM_MCU_SERVICE, "7402", &a}, {ITEM_MCU_SERVICE, "x", &a}});
  const CNodeSelection unknownAdmin = Of({{ITEM_DESKTOP, "2000", &nobody}});
  // The low mask lacks bits 30 and 31. The parent of 7101 is 7100 with mask 0x80000000, and
  // 0x80000000 & 0x3FFFFFFF is 0, so the item is refused.
  const uint32_t kNoGatewayParentLo = 0x3FFFFFFF, kNoGatewayParentHi = 0xFFFFFFF7;

  const struct {
    const char* name;
    // The reference may bind to temporaries written in the list, because brace initialisation
    // keeps them alive as long as the array.
    const CNodeSelection& s;
    // Zero sets no kind condition. Otherwise sharing one bit is enough, so a desktop passes for
    // desktop or zone.
    uint64_t type;
    // With templates set, a template entry is judged by its node row, so the Zone template passes
    // as a zone; without it, it passes as a template alone. rejectFolders has an effect only
    // together with a type.
    bool templates, rejectFolders;
    // The lowest level the administrator must have on the entry's server. Zero skips the check, so
    // even a server without a matching Admin row passes.
    uint8_t level;
    bool sameServer;
    // The two halves of the parent kinds that are accepted. An entry without a parent or a row
    // passes even when both are 0.
    uint32_t parentLo, parentHi;
    bool expected;
  } cases[] = {
      {"empty", CNodeSelection(), 0, false, false, 0, false, kAnyParent, kAnyParent, false},
      {"no condition", desk, 0, false, false, 0, false, kAnyParent, kAnyParent, true},
      {"type shared", desk, ITEM_DESKTOP | ITEM_ZONE, false, false, 0, false, kAnyParent,
       kAnyParent, true},
      {"type not shared", desk, ITEM_ZONE, false, false, 0, false, kAnyParent, kAnyParent, false},
      {"folder allowed", folder, ITEM_DESKTOP, false, false, 0, false, kAnyParent, kAnyParent,
       true},
      {"folder rejected", folder, ITEM_DESKTOP, false, true, 0, false, kAnyParent, kAnyParent,
       false},
      {"folder rejection needs a type", folder, 0, false, true, 0, false, kAnyParent, kAnyParent,
       true},
      {"template as template", zoneTemplate, ITEM_TEMPLATE, false, false, 0, false, kAnyParent,
       kAnyParent, true},
      {"template judged by its row", zoneTemplate, ITEM_ZONE, true, false, 0, false, kAnyParent,
       kAnyParent, true},
      {"template not as its row", zoneTemplate, ITEM_ZONE, false, false, 0, false, kAnyParent,
       kAnyParent, false},
      {"level reached", desk, 0, false, false, 3, false, kAnyParent, kAnyParent, true},
      {"level of the guest", Of({{ITEM_DESKTOP, "2000", &guest}}), 0, false, false, 2, false,
       kAnyParent, kAnyParent, false},
      {"level without server", noServer, 0, false, false, 1, false, kAnyParent, kAnyParent, false},
      {"level without Admin row", unknownAdmin, 0, false, false, 1, false, kAnyParent, kAnyParent,
       false},
      {"no level without Admin row", unknownAdmin, 0, false, false, 0, false, kAnyParent,
       kAnyParent, true},
      {"same server", twoServers, 0, false, false, 0, true, kAnyParent, kAnyParent, false},
      {"servers may differ", twoServers, 0, false, false, 0, false, kAnyParent, kAnyParent, true},
      {"parent kind refused", gwService, 0, false, false, 0, false, kNoGatewayParentLo,
       kNoGatewayParentHi, false},
      {"parent kind accepted", gwService, 0, false, false, 0, false, 0x80000000, 0, true},
      {"no parent or no row passes", orphan, 0, false, false, 0, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CanApplyToSelection(c.s, Lo(c.type), Hi(c.type), c.templates, c.rejectFolders,
                                  c.level, c.sameServer, c.parentLo, c.parentHi),
              c.expected);
  }
  EXPECT_TRUE(CanApplyToSelectionKind(desk, Lo(ITEM_DESKTOP), false));
  // The short form rejects folders by itself, while the same folder passes the long form above
  // when rejectFolders is false.
  EXPECT_FALSE(CanApplyToSelectionKind(folder, Lo(ITEM_DESKTOP), false));
  EXPECT_TRUE(CanApplyToSelectionKind(zoneTemplate, Lo(ITEM_ZONE), true));
}

// Every rule against a handful of selections.
TEST_F(SelectionTest, EnablingMatrix) {
  // The PBX rule is the one that reads this list; the others accept and ignore it, so that all of
  // them share one signature.
  const std::vector<CKernelData*> document = {&a, &b, &guest, &viewer};
  using Rule = bool (*)(const CNodeSelection&, const std::vector<CKernelData*>&);
  // A rule's position is its column in the expected strings below. Inserting a rule means
  // inserting a digit at the same place in all rows.
  const struct {
    const char* name;
    Rule rule;
  } rules[] = {
      {"connect", [](const CNodeSelection& s, const auto&) { return CanConnectServers(s); }},
      {"disconnect", [](const CNodeSelection& s, const auto&) { return CanDisconnectServers(s); }},
      {"refresh", [](const CNodeSelection& s, const auto&) { return CanRefreshServers(s); }},
      {"remove", [](const CNodeSelection& s, const auto&) { return CanRemoveServers(s); }},
      {"delete", [](const CNodeSelection& s, const auto&) { return CanDeleteNodes(s); }},
      {"change numbers", [](const CNodeSelection& s, const auto&) { return CanChangeNumbers(s); }},
      {"new desktop", [](const CNodeSelection& s, const auto&) { return CanAddNode(0x200, 0, s); }},
      {"new zone", [](const CNodeSelection& s, const auto&) { return CanAddNode(0x4, 0, s); }},
      {"new MCU service",
       [](const CNodeSelection& s, const auto&) { return CanAddChildNode(0x100, 0, "7200", s); }},
      {"meeting room",
       [](const CNodeSelection& s, const auto&) { return CanAddAccordMeetingRoom(s); }},
      {"Mitel phone", [](const CNodeSelection& s, const auto&) { return CanAddMitelPhone(s); }},
      {"make permanent", [](const CNodeSelection& s, const auto&) { return CanMakePermanent(s); }},
      {"hang up", [](const CNodeSelection& s, const auto&) { return CanHangUpCalls(s); }},
      {"P2P call", [](const CNodeSelection& s, const auto&) { return CanInitiateP2PCall(s); }},
      {"ISDN call", [](const CNodeSelection& s, const auto&) { return CanInitiateISDNCall(s); }},
      {"LCR test", [](const CNodeSelection& s, const auto&) { return CanTestLCRRules(s); }},
      {"reboot", [](const CNodeSelection& s, const auto&) { return CanRebootNode(s); }},
      {"Quill tool",
       [](const CNodeSelection& s, const auto&) { return CanRunQuillUpgradeUtility(s); }},
      {"KT tool", [](const CNodeSelection& s, const auto&) { return CanRunKTUpgradeUtility(s); }},
      {"table views",
       [](const CNodeSelection& s, const auto&) { return CanOpenServerTableView(s); }},
      {"PBX views",
       [](const CNodeSelection& s, const auto& d) { return CanOpenMitelPBXView(s, d); }},
      {"web pages", [](const CNodeSelection& s, const auto&) { return CanOpenWebPages(s); }},
      {"update wizard",
       [](const CNodeSelection& s, const auto&) { return CanRunSoftwareUpdateWizard(s); }},
  };
  // One column per rule, in the order above.
  const struct {
    const char* name;
    CNodeSelection s;
    // Read it by position: for the level-2 administrator the ones stand at 14, 16, 20, 21 and 22,
    // which are P2P call, LCR test, table views, PBX views and web pages.
    const char* expected;
  } rows[] = {
      {"empty", CNodeSelection(), "00000000000000000000000"},
      {"one zone", Of({{ITEM_ZONE, "8100", &a}}), "00101101101001010001111"},
      {"one server item", Of({{ITEM_SERVER, "", &a}}), "10110011111011000001111"},
      {"nodes of two servers", Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP, "3000", &b}}),
       "00000000000000000001100"},
      {"own administrator node", Of({{ITEM_ZUDOZEROVOZOZ, "9001", &a}}), "00100011111001000001111"},
      {"default group", Of({{ITEM_GROUP, "6300", &a}}), "00100011111011000001111"},
      {"service under a bridge", Of({{ITEM_TNB_SERVICE_B, "7301", &a}}), "00101111111001000001111"},
      // A call set up past the bandwidth limits is no monitoring administrator's command.
      {"level-1 administrator", Of({{ITEM_DESKTOP, "2000", &guest}}), "00000000000000010000000"},
      {"level-2 administrator", Of({{ITEM_DESKTOP, "2000", &viewer}}), "00000000000001010001110"},
  };
  for (const auto& row : rows) {
    std::string got;
    // The answers are gathered into one string, so a single failure shows all the columns in which
    // a selection differs.
    for (const auto& rule : rules) got += rule.rule(row.s, document) ? '1' : '0';
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

TEST_F(SelectionTest, DeleteAndRenumberExceptions) {
  // An MCU service needs a parent, and a top-level MCU keeps its services.
  EXPECT_TRUE(CanDeleteNodes(Of({{ITEM_MCU_SERVICE, "7201", &a}})));
  // The difference from 7201 lies two steps up: 7200 sits in zone 8100, while 7400 has no parent.
  EXPECT_FALSE(CanDeleteNodes(Of({{ITEM_MCU_SERVICE, "7401", &a}})));
  EXPECT_FALSE(CanDeleteNodes(Of({{ITEM_MCU_SERVICE, "7402", &a}})));
  EXPECT_FALSE(CanDeleteNodes(Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP, "3000", &b}})));
  // Another administrator's node may be deleted; the matrix shows that 9001, the login on a, may
  // not delete its own.
  EXPECT_TRUE(CanDeleteNodes(Of({{ITEM_ZUDOZEROVOZOZ, "9002", &a}})));
  // "Attendant" may be renumbered but not deleted.
  EXPECT_TRUE(CanChangeNumbers(Of({{ITEM_HUNTING_GROUP, "6100", &a}})));
  EXPECT_FALSE(CanDeleteNodes(Of({{ITEM_HUNTING_GROUP, "6100", &a}})));
  // A gateway's services keep their Numbers.
  EXPECT_FALSE(CanChangeNumbers(Of({{ITEM_GATEWAY_SERVICE, "7101", &a}})));
  EXPECT_TRUE(CanChangeNumbers(Of({{ITEM_DESKTOP, "2000", &a}})));
}

// The call and reboot rules are asked on every menu update: they read the nodes' states
// and add none.
TEST_F(SelectionTest, CallAndRebootRulesAddNoNodeStates) {
  const size_t before = a.GetNodeStatusCount();
  // "no such" has no state yet, so a lookup that creates what it cannot find would leave one
  // behind. The answers are ignored, because what matters is that the count stands still.
  const CNodeSelection nodes = Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP, "no such", &a}});
  CanHangUpCalls(nodes);
  CanRebootNode(nodes);
  CanInitiateISDNCall(nodes);
  EXPECT_EQ(a.GetNodeStatusCount(), before);
  EXPECT_EQ(a.FindNodeStatus("no such"), nullptr);
}

TEST_F(SelectionTest, NewNodesInAZoneAndUnderParents) {
  const CNodeSelection zone = Of({{ITEM_ZONE, "8100", &a}});
  for (int bit : {7, 8, 15, 24, 29, 30, 31}) EXPECT_TRUE(CanAddNode(Lo(B(bit)), 0, zone)) << bit;
  // Bit 9 is the 0x200 of the "new desktop" column in the matrix, which also gives 0 for a zone
  // and 1 for a server item.
  for (int bit : {9, 17, 18, 12}) EXPECT_FALSE(CanAddNode(Lo(B(bit)), 0, zone)) << bit;
  // In the child-node checks below, this selection supplies the server, and the parent is named by
  // its number there.
  const CNodeSelection server = Of({{ITEM_SERVER, "", &a}});
  // The low half is 0, so the high half alone decides: bit 53 is bit 21 of it and bit 34 is bit 2.
  EXPECT_TRUE(CanAddNode(0, Hi(B(53)), server));
  EXPECT_FALSE(CanAddNode(0, Hi(B(34)), server));
  // Under a bridge any kind asked becomes its service.
  EXPECT_TRUE(CanAddChildNode(0x100, 0, "7300", server));
  EXPECT_FALSE(CanAddChildNode(0x100, 0, "7400", server));  // a top-level MCU
  // A gateway is stricter than a bridge: 7100 takes 0x20000000 but not 0x200. A parent number
  // without a node is refused.
  EXPECT_TRUE(CanAddChildNode(0x20000000, 0, "7100", server));
  EXPECT_FALSE(CanAddChildNode(0x200, 0, "7100", server));
  EXPECT_FALSE(CanAddChildNode(0x100, 0, "none", server));
  EXPECT_TRUE(CanMakePermanent(Of({{ITEM_NONREGISTERED, "5000", &a}})));
  // The node is the same on viewer; the level falls from 3 to 2.
  EXPECT_FALSE(CanMakePermanent(Of({{ITEM_NONREGISTERED, "5000", &viewer}})));
}

TEST_F(SelectionTest, CallsRebootAndISDNByLiveStatus) {
  const CNodeSelection desk = Of({{ITEM_DESKTOP, "2000", &a}});
  EXPECT_FALSE(CanHangUpCalls(desk));
  // Calls and node words set from here on stay until the end of the test, so the order of the
  // checks matters.
  docfixture::AddCall(a, "2000", 1, 77);
  EXPECT_TRUE(CanHangUpCalls(desk));
  EXPECT_FALSE(CanHangUpCalls(Of({{ITEM_DESKTOP, "2000", &a}, {ITEM_DESKTOP, "3000", &b}})));
  // viewer is a separate object at level 2, and the call was added to a alone.
  EXPECT_FALSE(CanHangUpCalls(Of({{ITEM_DESKTOP, "2000", &viewer}})));

  const CNodeSelection isdn = Of({{ITEM_QUILL, "4000", &a}, {ITEM_KT90, "4100", &a}});
  EXPECT_FALSE(CanRebootNode(isdn));
  EXPECT_FALSE(CanInitiateISDNCall(isdn));
  docfixture::SetNodeWord(a, "4000", TEL_DATA_CONNECT_STATE | TEL_NODE_CONNECT_STATE);
  // 4100 gets the data connection bit without the node connection bit, and both rules below still
  // accept it.
  docfixture::SetNodeWord(a, "4100", TEL_DATA_CONNECT_STATE);
  EXPECT_TRUE(CanRebootNode(isdn));
  EXPECT_TRUE(CanInitiateISDNCall(isdn));
  // A third entry is refused even though it only repeats 4100.
  EXPECT_FALSE(CanInitiateISDNCall(
      Of({{ITEM_QUILL, "4000", &a}, {ITEM_KT90, "4100", &a}, {ITEM_KT90, "4100", &a}})));
  // An active multicast master is busy; with its end bit it is not.
  docfixture::SetNodeWord(a, "4100", TEL_DATA_CONNECT_STATE | TEL_MULTICAST_MASTER);
  EXPECT_FALSE(CanInitiateISDNCall(isdn));
  docfixture::SetNodeWord(a, "4100",
                          TEL_DATA_CONNECT_STATE | TEL_MULTICAST_MASTER | TEL_MULTICAST_END);
  EXPECT_TRUE(CanInitiateISDNCall(isdn));
  // The node word still carries the end bit from the step before, so the new call alone makes the
  // node busy.
  docfixture::AddCall(a, "4100", 0, 5);
  EXPECT_FALSE(CanInitiateISDNCall(isdn));
  // A desktop is no ISDN item.
  docfixture::SetNodeWord(a, "2000", TEL_DATA_CONNECT_STATE);
  EXPECT_FALSE(CanInitiateISDNCall(Of({{ITEM_DESKTOP, "2000", &a}})));

  EXPECT_TRUE(CanRunQuillUpgradeUtility(Of({{ITEM_QUILL, "4000", &a}})));
  // Adding the KT90 to the Quill is enough to refuse the tool.
  EXPECT_FALSE(CanRunQuillUpgradeUtility(isdn));
  // "x" has no node on the server, so these three rules can be met by the kind without a row.
  EXPECT_TRUE(CanRunTelnet(Of({{ITEM_KT70, "x", &a}})));
  EXPECT_TRUE(CanRunDataUtility(Of({{ITEM_KT70, "x", &a}})));
  EXPECT_TRUE(CanRunXQBUtility(Of({{ITEM_KT70, "x", &a}})));
  EXPECT_FALSE(CanRunXQBUtility(Of({{ITEM_KT70 | ITEM_GROUP_FLAG, "", &a}})));
}

TEST_F(SelectionTest, ServerConnectionRules) {
  // Never loaded, so it has neither data nor a connection.
  CKernelData idle;
  EXPECT_TRUE(CanConnectServers(Of({{ITEM_SERVER, "", &idle}, {ITEM_SERVER, "", &a}})));
  EXPECT_FALSE(CanConnectServers(Of({{ITEM_SERVER, "", nullptr}})));
  EXPECT_FALSE(CanRefreshServers(Of({{ITEM_SERVER, "", &idle}})));
  // The matrix allows a refresh on a; a pending first load is enough to refuse it.
  a.SetFirstLoadPending(true);
  EXPECT_FALSE(CanRefreshServers(Of({{ITEM_SERVER, "", &a}})));
  EXPECT_FALSE(CanDisconnectServers(Of({{ITEM_SERVER, "", &idle}})));
  EXPECT_FALSE(CanOpenMitelPBXView(Of({{ITEM_SERVER, "", &a}}), {&idle}));
  // The selection is the same as in the line before. The loaded server b in the document list is
  // what changes the answer.
  EXPECT_TRUE(CanOpenMitelPBXView(Of({{ITEM_SERVER, "", &a}}), {&idle, &b}));
}

}  // namespace
