// The main tree's drops on the node-command fixture: which items may go where, the hover
// feedback, and the change sets each drop sends (the document records them).
#include "MainTreeDrops.h"

#include "FakeUserInteraction.h"
#include "NodeCommandFixtures.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nodefix;
using namespace maindrop;
using Strings = std::vector<std::string>;

constexpr uint64_t kAdminGroup = 1ull << 18;
// The 64-bit 1ull is needed because bit 53 lies outside a 32-bit int. Both masks go to NF as the
// type of a node, which is what makes 6200 and 6210 groups and 6300 a bandwidth group.
constexpr uint64_t kBandwidthGroup = 1ull << 53;

// Stands in for the dialog that DropOnGroup opens. A test sets the reply beforehand and afterwards
// reads `asked`, where an empty list proves that the drop was decided without asking.
class ScriptedGroupQuestion : public IGroupDropQuestion {
 public:
  // Both answers are written even when `ok` is false, so a caller that looked at them before the
  // return value would act on a cancelled question.
  bool Ask(bool folders, bool parents, bool& makeGroups, bool& takeContents) override {
    asked.push_back({folders, parents});
    makeGroups = answerMakeGroups;
    takeContents = answerTakeContents;
    return ok;
  }
  std::vector<std::pair<bool, bool>> asked;
  bool ok = true;
  bool answerMakeGroups = true;
  bool answerTakeContents = true;
};

// Keeps posted and sent messages in one list with a flag, so a test can check both that one
// message came and by which of the two ways.
class RecordingStatusView : public INodeStatusDropTarget {
 public:
  struct Message {
    bool posted;
    unsigned id;
    CNodeSelection* selection;
    // Copied when the message arrives, because the selections belong to the caller and are filled
    // again by the next case. The pointer beside it only serves to tell which selection was
    // passed.
    Strings keys;
  };
  void PostMessage(unsigned id, CNodeSelection* s, intptr_t) override {
    messages.push_back({true, id, s, s->Keys()});
  }
  void SendMessage(unsigned id, CNodeSelection* s, intptr_t) override {
    messages.push_back({false, id, s, s->Keys()});
  }
  std::vector<Message> messages;
};

// Replaces the popup: records the menu's id and returns `answer` as the chosen command. The
// default 0 means that nothing was chosen, and the tests use -1 for a menu that could not be
// loaded.
class ScriptedMenu : public IDropMenu {
 public:
  int Track(unsigned id, int, int) override {
    menus.push_back(id);
    return answer;
  }
  std::vector<unsigned> menus;
  int answer = 0;
};

// Server A: the node-command fixture with groups 6200 > 6210 (member 2002), a bandwidth
// group and a gateway outside any zone. Server B: zone 8800 and, when `existing`, the same
// gateway (address 10.0.1.10) in it with services aliased 7101 and 7999.
docfixture::CServerFixture ServerA() {
  docfixture::CServerFixture f = NodeServer();
  f.Node(NF("6200", "Engineering", kAdminGroup)).Node(NF("6210", "Lab", kAdminGroup));
  // The arguments are group, then member: 6210 lies in 6200 and desktop 2002 in 6210. The refusal
  // of a drop onto a subgroup and the removal from a group both rest on this chain.
  f.AdministrativeGroup("6200", "6210").AdministrativeGroup("6210", "2002");
  f.HuntingGroupDir("6200", 3).HuntingGroupDir("6210", 3);
  f.Node(NF("6300", "Head Office", kBandwidthGroup));
  f.Node(NF("7500", "Gateway outside", kGateway, "", "10.0.5.5"));
  // The second argument is the alias. Services are matched across servers by it and not by their
  // Number, so 7101 here can meet server B's 7151, which carries the alias 7101.
  f.H323("7101", "7101", 0).H323("7102", "7102", 0);
  return f;
}
docfixture::CServerFixture ServerB(bool existing) {
  docfixture::CServerFixture f;
  f.Admin("9001", 3).Node(NF("9001", "admin", 0x1)).System("2000");
  f.Node(NF("H.323 Gateway", "Template", kGateway)).H323("H.323 Gateway", "", 0);
  f.Node(NF("H.323 Gateway Service", "Template", kGatewayService));
  f.Group("H.323 Gateway", "71").Group("H.323 Gateway Service", "72");
  f.Relation(76, "Number", 49, "Number");
  f.Node(NF("8800", "Zone Far", kZone));
  // Prepares the three outcomes of an overriding copy of gateway 7100: 7150 has its address and is
  // updated, 7151 holds the alias of service 7101 and is updated, and 7152 with alias 7999 matches
  // no dragged service and is deleted.
  if (existing) {
    f.Node(NF("7150", "Far gateway", kGateway, "8800", "10.0.1.10"));
    f.Node(NF("7151", "Far service", kGatewayService, "7150", "10.0.1.10"));
    f.Node(NF("7152", "Stale service", kGatewayService, "7150", "10.0.1.10"));
    f.H323("7150", "7150", 0).H323("7151", "7101", 0).H323("7152", "7999", 0);
  }
  return f;
}

class MainTreeDrops : public ::testing::Test {
 protected:
  void SetUp() override { Build(false); }
  // Makes everything anew, so a test can call it again after SetUp to get the other form of server
  // B. Item pointers taken before such a call belong to the old tree and must be looked up again.
  void Build(bool existingInB) {
    tree = std::make_unique<CMainTree>(&treeDoc);
    a = std::make_unique<CKernelData>();
    b = std::make_unique<CKernelData>();
    fa = ServerA();
    fb = ServerB(existingInB);
    ASSERT_TRUE(fa.Load(*a, "9001"));
    ASSERT_TRUE(fb.Load(*b, "9001"));
    a->SetConnected(true);
    b->SetConnected(true);
    // The document holds plain pointers, so it has to be given the new servers before Fill reads
    // them.
    treeDoc.servers = {a.get(), b.get()};
    tree->Fill();
  }
  // Searches the whole tree: no parent, any type when `type` is 0, and -1 for no condition on the
  // unique id. A miss is reported with EXPECT, since ASSERT cannot be used in a function that
  // returns a value; the caller then goes on with null.
  CTreeItem* Item(CKernelData* server, const char* key, ItemType type = 0) {
    CTreeItem* item = tree->FindItem(nullptr, key, type, server, -1, true);
    EXPECT_NE(item, nullptr) << key << "\n" << tree->Dump();
    return item;
  }
  // The group item of that Number below the "Groups" folder.
  CTreeItem* Group(const char* key) { return Item(a.get(), key, ITEM_GROUP); }

  // Declared before the tree, which keeps a pointer to it, so that it is destroyed after the tree.
  treetest::CFakeDocument treeDoc;
  std::unique_ptr<CMainTree> tree;
  std::unique_ptr<CKernelData> a, b;
  docfixture::CServerFixture fa, fb;
  // Receives the change sets and is separate from treeDoc, which only feeds the tree. Unless
  // mergeCreated names a server, what is sent here is recorded and the servers' tables stay as
  // they were.
  RecordingDoc doc;
  zlmtest::FakeUserInteraction user;
};

// The flags start with all three targets and each item can take some away. The last case shows
// this: two servers rule out the group, the desktop rules out the zone, and only the bandwidth
// group is left.
TEST_F(MainTreeDrops, DragFlagsByItem) {
  CKernelData* server = nullptr;
  const struct {
    const char* name;
    std::vector<CTreeItem*> items;
    unsigned flags;
  } cases[] = {
      {"no item: everything", {}, kDragBandwidth | kDragGroup | kDragZone},
      {"a server item joins no group", {tree->FindServerItem(a.get())}, 0},
      {"a non-registered device joins no group", {Item(a.get(), "2500")}, 0},
      {"a desktop", {Item(a.get(), "2002")}, kDragBandwidth | kDragGroup},
      {"a gateway in a zone goes to no zone", {Item(a.get(), "7100")}, kDragBandwidth | kDragGroup},
      {"a gateway outside zones", {Item(a.get(), "7500")}, kDragBandwidth | kDragGroup | kDragZone},
      {"items of two servers join no group",
       {Item(a.get(), "2002"), tree->FindItem(nullptr, "8800", 0, b.get(), -1, true)},
       kDragBandwidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetDragFlags(c.items, &server), c.flags);
    // The server handed back is that of the first item, also when the items come from two servers,
    // and null when there is no item.
    EXPECT_EQ(server, c.items.empty() ? nullptr : c.items.front()->Server());
  }
}

// The flags are bits: 1 admits the status view and bandwidth groups, 2 groups, 4 zones. A target
// is accepted (851) only if its own bit is set, so 6 fails on the status view and 5 on a group,
// though both have other bits. A zone must also belong to another server than the dragged items.
TEST_F(MainTreeDrops, HoverCursorByWindowTargetAndFlags) {
  CTreeItem* group = Group("6200");
  CTreeItem* bandwidth = Item(a.get(), "6300", ITEM_BANDWIDTH_GROUP);
  CTreeItem* zoneA = Item(a.get(), "8100", ITEM_ZONE);
  CTreeItem* zoneB = Item(b.get(), "8800", ITEM_ZONE);
  const struct {
    const char* name;
    DropWindow window;
    CTreeItem* item;
    unsigned flags;
    int cursor;
  } cases[] = {
      {"status view with flag 1", DropWindow::NodeStatusViewOfDocument, nullptr, 1, 851},
      {"status view without", DropWindow::NodeStatusViewOfDocument, nullptr, 6, 852},
      {"group with flag 2", DropWindow::ThisMainView, group, 2, 851},
      {"group without", DropWindow::ThisMainView, group, 5, 852},
      {"bandwidth group with flag 1", DropWindow::ThisMainView, bandwidth, 1, 851},
      {"zone of another server with flag 4", DropWindow::ThisMainView, zoneB, 4, 851},
      {"zone of the drag server", DropWindow::ThisMainView, zoneA, 4, 852},
      {"another window", DropWindow::Other, group, 7, 852},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HoverResult r = HoverFeedback(c.window, c.item, c.flags, a.get());
    EXPECT_EQ(r.cursor, c.cursor);
    // The target is reported even when the cursor refuses the drop.
    EXPECT_EQ(r.target, c.item);
  }
  // A viewer's server takes no drop.
  CBaseData* admins = a->GetTable(3);
  admins->SetCursor(0);
  // Written straight into the loaded row. The same group with the same flag gave 851 above, so the
  // changed level alone turns the answer to 852.
  admins->SetByte("AdminLevel", 2);
  EXPECT_EQ(HoverFeedback(DropWindow::ThisMainView, group, 2, a.get()).cursor, 852);
}

TEST_F(MainTreeDrops, AGroupOntoItselfOrItsSubgroupIsRefused) {
  ScriptedGroupQuestion question;
  DropOnGroup(doc, Group("6200"), {Group("6200")}, question);
  // 6210 is a member of 6200, so this drop would put a group below itself and close a loop.
  DropOnGroup(doc, Group("6210"), {Group("6200")}, question);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text, "The destination folder is the same as the source folder");
  EXPECT_EQ(user.boxes[1].text, "The destination folder is a subfolder of the source folder");
  // The box flags also carry the button bits, so the icon has to be masked out before it is
  // compared.
  EXPECT_EQ(user.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
  EXPECT_TRUE(question.asked.empty());
  EXPECT_TRUE(doc.sent.empty());
}

TEST_F(MainTreeDrops, PlainNodesBecomeMembersWithoutAQuestion) {
  ScriptedGroupQuestion question;
  DropOnGroup(doc, Group("6200"), {Item(a.get(), "2000"), Item(a.get(), "2001")}, question);
  // Neither desktop is a folder or has children, so there is nothing to decide. Both memberships
  // travel in one set, with the two columns matching row by row.
  EXPECT_TRUE(question.asked.empty());
  ASSERT_EQ(doc.sent.size(), 1u);
  EXPECT_EQ(doc.sent[0].action, DB_ADDNEW);
  EXPECT_EQ(doc.sent[0].Texts(4, "AdministrativeGroupNumber"), (Strings{"6200", "6200"}));
  EXPECT_EQ(doc.sent[0].Texts(4, "MemberNumber"), (Strings{"2000", "2001"}));
}

TEST_F(MainTreeDrops, ParentsBecomeNewGroupsSentBeforeTheirMembers) {
  ScriptedGroupQuestion question;
  DropOnGroup(doc, Group("6200"), {Item(a.get(), "7100"), Item(a.get(), "2003")}, question);
  ASSERT_EQ(question.asked.size(), 1u);
  // The pair is (folders, parents): gateway 7100 has services below it, and no folder was dragged.
  EXPECT_EQ(question.asked[0], std::make_pair(false, true));
  ASSERT_EQ(doc.sent.size(), 2u);
  const SentSet& groups = doc.sent[0];
  EXPECT_EQ(groups.action, DB_CREATENEW);
  EXPECT_EQ(groups.msgId, 1041u);
  EXPECT_EQ(groups.Texts(76, "Number"), Strings{"6211"});  // after 6210, the prefix's largest
  EXPECT_EQ(groups.Texts(76, "Description"), Strings{"Gateway ISDN"});
  // The set that creates the group also carries its membership row, so the new group arrives
  // already placed.
  EXPECT_EQ(groups.Texts(4, "MemberNumber"), Strings{"6211"});
  const SentSet& members = doc.sent[1];
  EXPECT_EQ(members.action, DB_ADDNEW);
  // Read together with the next list, row by row: services 7101 and 7102 go into the new group
  // 6211, while the plain desktop 2003 goes into the target 6200. These rows name 6211, which is
  // why the group's set must be sent first.
  EXPECT_EQ(members.Texts(4, "AdministrativeGroupNumber"), (Strings{"6211", "6211", "6200"}));
  EXPECT_EQ(members.Texts(4, "MemberNumber"), (Strings{"7101", "7102", "2003"}));

  // Two parents: the second group's Number is raised by the one built before it; a failed
  // first set keeps the second from going.
  doc.sent.clear();
  // Makes the first send fail.
  doc.results = {false};
  DropOnGroup(doc, Group("6210"), {Item(a.get(), "7100"), Item(a.get(), "8100", ITEM_ZONE)},
              question);
  ASSERT_EQ(doc.sent.size(), 1u);
  const Strings numbers = doc.sent[0].Texts(76, "Number");
  ASSERT_GE(numbers.size(), 2u);
  // The numbering starts at 6211 again because the set of the drop before was only recorded and
  // server A still has 6210 as its largest group. The second group cannot learn of the first from
  // the server either, so the count has to be carried along while the set is built.
  EXPECT_EQ(numbers[0], "6211");
  EXPECT_EQ(numbers[1], "6212");
  EXPECT_EQ(doc.sent[0].Texts(76, "Description")[1], "Zone Main");
}

// Without a number plan for administrative groups no group can be numbered: the parent is
// left out (no group node numbered from nothing), the plain member still goes.
TEST_F(MainTreeDrops, NoNumberPlanForGroupsMakesNoGroup) {
  CBaseData* plan = a->GetTables()->FindTableById(48);
  ASSERT_NE(plan, nullptr);
  // Runs from the last row down, because deleting a row moves up those behind it and a forward
  // loop would step over one.
  for (int i = plan->GetRecordCount() - 1; i >= 0; --i)
    if (CKernelData::RowText(plan, plan->GetRecord(i), "Name") == "Administrative Group")
      plan->DeleteRecord(i);
  std::string prefix;
  // Makes sure the rows just deleted were the ones the numbering needs; otherwise the drop below
  // would test nothing.
  ASSERT_FALSE(a->GetGroupNumber("Administrative Group", prefix));
  ScriptedGroupQuestion question;
  DropOnGroup(doc, Group("6200"), {Item(a.get(), "7100"), Item(a.get(), "2003")}, question);
  ASSERT_EQ(doc.sent.size(), 1u);
  EXPECT_EQ(doc.sent[0].action, DB_ADDNEW);
  EXPECT_FALSE(doc.sent[0].Has(76));
  EXPECT_EQ(doc.sent[0].Texts(4, "MemberNumber"), Strings{"2003"});
}

TEST_F(MainTreeDrops, ParentsWithoutHierarchyAndACancelledQuestion) {
  ScriptedGroupQuestion question;
  // Contents are still taken, so the gateway and both services become direct members of 6200,
  // without a group in between.
  question.answerMakeGroups = false;
  DropOnGroup(doc, Group("6200"), {Item(a.get(), "7100")}, question);
  ASSERT_EQ(doc.sent.size(), 1u);
  EXPECT_EQ(doc.sent[0].action, DB_ADDNEW);
  EXPECT_EQ(doc.sent[0].Texts(4, "MemberNumber"), (Strings{"7100", "7101", "7102"}));
  doc.sent.clear();
  // Both answers stay set; the false return alone has to stop the drop.
  question.ok = false;
  DropOnGroup(doc, Group("6200"), {Item(a.get(), "7100")}, question);
  EXPECT_TRUE(doc.sent.empty());
}

TEST_F(MainTreeDrops, CopyToAZoneCreatesTheNodeAndThenItsServices) {
  // Lets a created node appear in server B's tables as if the server had answered. The services
  // need this, since they are hung on the UniqueID of the stored new node.
  doc.mergeCreated = b.get();
  CopyToZone(doc, Item(b.get(), "8800", ITEM_ZONE), {Item(a.get(), "7100")});
  EXPECT_TRUE(user.boxes.empty());
  ASSERT_EQ(doc.sent.size(), 3u);
  EXPECT_EQ(doc.sent[0].action, DB_CREATENEW);
  EXPECT_EQ(doc.sent[0].Texts(76, "StrIPAddress"), Strings{"10.0.1.10"});
  EXPECT_EQ(doc.sent[0].Int(76, 0, "ParentUniqueID"), fb.UniqueIdOf("8800"));
  // The Number is taken from the sent set rather than fixed here, and then serves to find the
  // merged row in server B.
  const std::string made = doc.sent[0].Texts(76, "Number")[0];
  for (int i : {1, 2}) {
    EXPECT_EQ(doc.sent[size_t(i)].action, DB_CREATENEW);
    EXPECT_EQ(doc.sent[size_t(i)].Int(76, 0, "NodeTypeMask"), int64_t(kGatewayService));
    const uint8_t* parent = b->FindRecord(made, 76);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(doc.sent[size_t(i)].Int(76, 0, "ParentUniqueID"),
              CKernelData::RowInt(b->GetTable(76), parent, "UniqueID"));
  }
}

// The same device stands in another zone of the target server. While the server has not yet
// sent the new node, its services find no parent: none is sent, and none goes below the
// device of the other zone.
TEST_F(MainTreeDrops, CopyToAZoneNeverHangsTheServicesOnTheDeviceOfAnotherZone) {
  fb = ServerB(false);
  fb.Node(NF("8900", "Zone Other", kZone));
  fb.Node(NF("7160", "Other gateway", kGateway, "8900", "10.0.1.10"));
  b = std::make_unique<CKernelData>();
  ASSERT_TRUE(fb.Load(*b, "9001"));
  b->SetConnected(true);
  treeDoc.servers = {a.get(), b.get()};
  tree = std::make_unique<CMainTree>(&treeDoc);
  tree->Fill();
  CopyToZone(doc, Item(b.get(), "8800", ITEM_ZONE), {Item(a.get(), "7100")});
  // mergeCreated is not set, so the new gateway is not in server B's tables: its own set goes out
  // and the two services are held back.
  ASSERT_EQ(doc.sent.size(), 1u);
  EXPECT_EQ(doc.sent[0].Int(76, 0, "ParentUniqueID"), fb.UniqueIdOf("8800"));

  // Once the server's rows are in, the services go below the new node.
  doc.sent.clear();
  // The first copy left no trace in server B, so this one creates the gateway again, but now its
  // row can be found as the parent.
  doc.mergeCreated = b.get();
  CopyToZone(doc, Item(b.get(), "8800", ITEM_ZONE), {Item(a.get(), "7100")});
  ASSERT_EQ(doc.sent.size(), 3u);
  const uint8_t* made = b->FindRecord(doc.sent[0].Texts(76, "Number")[0], 76);
  ASSERT_NE(made, nullptr);
  for (size_t i : {1u, 2u})
    EXPECT_EQ(doc.sent[i].Int(76, 0, "ParentUniqueID"),
              CKernelData::RowInt(b->GetTable(76), made, "UniqueID"));
}

TEST_F(MainTreeDrops, CopyToAZoneOverridesOrSkipsTheNodeTheZoneHas) {
  Build(true);
  user.ScriptAnswers({IDYES});
  CopyToZone(doc, Item(b.get(), "8800", ITEM_ZONE), {Item(a.get(), "7100")});
  ASSERT_EQ(user.boxes.size(), 1u);
  // Checks that the text starts with "A ": rfind from position 0 can only match at the start.
  EXPECT_EQ(user.boxes[0].text.rfind("A ", 0), 0u);
  EXPECT_NE(user.boxes[0].text.find("with IP address 10.0.1.10 already exists in neighboring "
                                    "zone 'Zone Far'."),
            std::string::npos)
      << user.boxes[0].text;
  ASSERT_EQ(doc.sent.size(), 4u);
  EXPECT_EQ(doc.sent[0].action, DB_UPDATE);
  EXPECT_EQ(doc.sent[0].msgId, 1029u);
  EXPECT_EQ(doc.sent[0].Texts(76, "Number"), Strings{"7150"});
  // The update keeps the identity of the node in the zone, its Number 7150 and its UniqueID, and
  // not that of the dragged 7100.
  EXPECT_EQ(doc.sent[0].Int(76, 0, "UniqueID"), fb.UniqueIdOf("7150"));
  // 7101's alias is held by 7151 there: an update; 7102 is new; 7152 had no match: deleted.
  EXPECT_EQ(doc.sent[1].action, DB_UPDATE);
  EXPECT_EQ(doc.sent[1].Texts(76, "Number"), Strings{"7151"});
  EXPECT_EQ(doc.sent[2].action, DB_CREATENEW);
  EXPECT_EQ(doc.sent[3].action, DB_DELETE);
  EXPECT_EQ(doc.sent[3].msgId, 1050u);
  EXPECT_EQ(doc.sent[3].Texts(76, "Number"), Strings{"7152"});

  // No: the node the zone has stays as it is; the other dragged node is copied as new.
  doc.sent.clear();
  user.boxes.clear();
  user.ScriptAnswers({IDNO});
  CopyToZone(doc, Item(b.get(), "8800", ITEM_ZONE), {Item(a.get(), "7100"), Item(a.get(), "7500")});
  EXPECT_EQ(user.boxes.size(), 1u);
  ASSERT_EQ(doc.sent.size(), 1u);
  EXPECT_EQ(doc.sent[0].action, DB_CREATENEW);
  EXPECT_EQ(doc.sent[0].Texts(76, "StrIPAddress"), Strings{"10.0.5.5"});
}

TEST_F(MainTreeDrops, PinAndUnpinInABandwidthGroup) {
  // The group is given by its unique id, 17, and the nodes by Number. One set goes out per node,
  // so these two calls give three.
  PinIntoBandwidthGroup(doc, a.get(), 17, {"2002", "6300"});
  PinIntoBandwidthGroup(doc, a.get(), -1, {"2002"});
  ASSERT_EQ(doc.sent.size(), 3u);
  for (const SentSet& s : doc.sent) {
    EXPECT_EQ(s.action, DB_UPDATE);
    EXPECT_EQ(s.msgId, 1041u);
  }
  EXPECT_EQ(doc.sent[0].Int(76, 0, "StaticallyFixedToBWGroup"), 1);
  EXPECT_EQ(doc.sent[0].Int(76, 0, "BWGroup"), 17);
  // A bandwidth group hangs below the group instead.
  EXPECT_EQ(doc.sent[1].Int(76, 0, "BWGroup"), -1);
  EXPECT_EQ(doc.sent[1].Int(76, 0, "ParentUniqueID"), 17);
  // The id -1 takes the node out of its group: the mark is cleared along with BWGroup, so nothing
  // holds the node there.
  EXPECT_EQ(doc.sent[2].Int(76, 0, "StaticallyFixedToBWGroup"), 0);
  EXPECT_EQ(doc.sent[2].Int(76, 0, "BWGroup"), -1);
}

TEST_F(MainTreeDrops, RemovingFromGroupsDeletesMembershipsFirst) {
  // Looked up directly below group 6210 and without recursion, because desktop 2002 also has an
  // item in its own folder, and that one stands for no membership.
  CTreeItem* member = tree->FindItem(Group("6210"), "2002", 0, a.get(), -1, false);
  ASSERT_NE(member, nullptr) << tree->Dump();
  CTreeItem* subgroup = Group("6210");
  user.ScriptAnswers({IDYES});
  RemoveFromGroups(doc, {member, subgroup});
  ASSERT_EQ(doc.sent.size(), 2u);
  EXPECT_EQ(doc.sent[0].action, DB_DELETE);
  EXPECT_EQ(doc.sent[0].msgId, 1035u);
  EXPECT_EQ(doc.sent[0].Texts(4, "AdministrativeGroupNumber"), Strings{"6210"});
  EXPECT_EQ(doc.sent[0].Texts(4, "MemberNumber"), Strings{"2002"});
  // The group's node goes in a second set, after the membership rows.
  EXPECT_EQ(doc.sent[1].Texts(76, "Number"), Strings{"6210"});

  doc.sent.clear();
  // With the membership set refused, the group node must not be deleted, so the second set is not
  // sent.
  doc.results = {false};
  RemoveFromGroups(doc, {member, subgroup});
  EXPECT_EQ(doc.sent.size(), 1u) << "a failed membership deletion stops there";
}

// A dragged node without children is posted at once. One with children brings up menu 518 first:
// 33032 posts the node alone, 33033 sends it with its services, and any other result does nothing.
TEST_F(MainTreeDrops, DraggedNodesGoToTheStatusView) {
  RecordingStatusView view;
  ScriptedMenu menu;
  CNodeSelection dragged, withChildren;
  const struct {
    const char* name;
    std::vector<CTreeItem*> selected;
    int menuAnswer;
    size_t menus;
    int posted;  // -1: none, 1 posted, 0 sent
    Strings keys;
  } cases[] = {
      {"no children: posted at once", {Item(a.get(), "2002")}, 0, 0, 1, {"2002"}},
      {"with children, the plain entry", {Item(a.get(), "7100")}, 33032, 1, 1, {"7100"}},
      {"with children, the second entry",
       {Item(a.get(), "7100")},
       33033,
       1,
       0,
       {"7100", "7101", "7102"}},
      {"nothing chosen", {Item(a.get(), "7100")}, 0, 1, -1, {}},
      {"menu not loaded", {Item(a.get(), "7100")}, -1, 1, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.messages.clear();
    menu.menus.clear();
    menu.answer = c.menuAnswer;
    // The dragged nodes are taken from the tree's selection; the two selections passed below are
    // only filled.
    tree->SetSelection(c.selected);
    TrackDragToNodeStatusMenu(*tree, dragged, withChildren, menu, view, 5, 6);
    EXPECT_EQ(menu.menus.size(), c.menus);
    if (c.menus) {
      EXPECT_EQ(menu.menus[0], 518u);
    }
    if (c.posted < 0) {
      EXPECT_TRUE(view.messages.empty());
      continue;
    }
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].posted, c.posted == 1);
    EXPECT_EQ(view.messages[0].id, 1530u);
    Strings keys = view.messages[0].keys;
    // The order of the keys is not part of the rule, so they are sorted to match the ascending
    // lists above.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.keys);
    // A posted message is handled after the call has returned, so it must point to one of the
    // caller's selections and not to a local one.
    EXPECT_TRUE(view.messages[0].selection == &dragged ||
                view.messages[0].selection == &withChildren);
  }
}

}  // namespace
