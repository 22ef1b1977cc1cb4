// The document's node commands on a small server without a connection: what each sends (the
// document records its change sets), what it asks (answers scripted) and what the new-item
// sheet gets.
#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "NodeCommandFixtures.h"
#include "NodeDeletion.h"
#include "NodeItemTypes.h"
#include "NodeRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nodefix;
using Strings = std::vector<std::string>;

// The two answers beyond IDYES and IDNO that the question about shared machines can get. In the
// deletion cases 10 leaves every shared machine alone and 11 lets them be deleted, and in both the
// question is not put a second time.
constexpr int kYesToAll = 10;
constexpr int kNoToAll = 11;

// The fixture's server in a document of its own; null when it does not load.
CKernelData* LoadServer(RecordingDoc& into, docfixture::CServerFixture& f) {
  // The raw pointer is taken before the move because the document owns the server afterwards. It
  // stays usable only as long as that document lives; after a failed load the unique_ptr frees the
  // object and the caller gets null.
  auto owned = std::make_unique<CKernelData>();
  CKernelData* s = owned.get();
  if (!f.Load(*s, "9001")) return nullptr;
  into.AddServer(std::move(owned));
  return s;
}

// Each test gets a new document with one loaded server, since googletest builds the fixture anew
// for every TEST_F. No test hands user or dialogs to a document: further documents made inside a
// test reach the same fakes, which is why boxes raised by another document are also read from
// user.
class NodeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Questions are compared by their text below, so the strings are registered before a command
    // can run.
    RegisterConsoleStrings();
    Load(NodeServer());
  }
  // The ASSERT returns from this helper only. Because SetUp makes the call, googletest then skips
  // the test body, so no test runs against a server that did not load. The fixture is moved into
  // fix last, after its Load has been used.
  void Load(docfixture::CServerFixture fixture) {
    auto owned = std::make_unique<CKernelData>();
    server = owned.get();
    ASSERT_TRUE(fixture.Load(*server, "9001"));
    doc.AddServer(std::move(owned));
    fix = std::move(fixture);
  }
  // The item type is looked up by number in the server rather than given by the test, and the
  // items keep the order of the list.
  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    for (const char* n : numbers) s.Add(NodeItemTypeByNumber(server, n), n, server);
    return s;
  }
  // The server itself as the selected item: it has no node number, so the number is empty.
  CNodeSelection ServerSelection() {
    CNodeSelection s;
    s.Add(ITEM_SERVER, "", server);
    return s;
  }
  std::string Node(const std::string& number, const char* field) {
    return CKernelData::RowText(server->GetTable(76), server->FindRecord(number, 76), field);
  }

  RecordingDoc doc;
  // Owned by a document, not by the fixture: by doc after SetUp, and by the second document once
  // GrantLogin::Reload has run.
  CKernelData* server = nullptr;
  // Kept after loading for UniqueIdOf, so that tests can name a parent by its number instead of by
  // a fixed key.
  docfixture::CServerFixture fix;
  zlmtest::FakeUserInteraction user;
  FakeNodeDialogs dialogs;
};

// Three ways the alias comes out. A gateway with the free number 4444 gets it as alias with type
// 0; an end point gets an empty alias with type 1; and a gateway with 2001, already in use as an
// E.164 alias, keeps 2001 as its Number but also gets the empty alias with type 1.
TEST_F(NodeCommands, TemplateRowsUnderTheNewNumberWithTheAliasRules) {
  const struct {
    const char* name;
    uint64_t kind;
    std::string number;  // given; empty: proposed
    const char* alias;
    int aliasType;
  } cases[] = {
      {"gateway, free number", kGateway, "4444", "4444", 0},
      {"end point keeps no alias", kEndpoint, "4445", "", 1},
      {"number taken as E.164", kGateway, "2001", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new change set for each case; the checks for exactly one row in tables 76 and 49 would
    // fail if rows piled up over the loop.
    CDatabaseMsg changes;
    std::string number = c.number;
    // The kind is a 64-bit mask passed as its low and high halves. The number goes in by address,
    // so the check after the call shows that a given number comes back unaltered. Parent 77 need
    // not exist in the server: it is just written to the row.
    ASSERT_TRUE(doc.CreateNodeFromTemplate(uint32_t(c.kind), uint32_t(c.kind >> 32), changes,
                                           server, &number, 77, false));
    EXPECT_EQ(number, c.number);
    const CBaseData* nodes = changes.FindTableById(76);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->GetRecordCount(), 1);
    const uint8_t* row = nodes->GetRecord(0);
    EXPECT_EQ(CKernelData::RowText(nodes, row, "Number"), c.number);
    EXPECT_EQ(CKernelData::RowText(nodes, row, "Description"), "");
    // A new node carries -1 until the server has given it a key. The test with the merged rows
    // below plays the server's part and puts 4242 there.
    EXPECT_EQ(CKernelData::RowInt(nodes, row, "UniqueID"), -1);
    EXPECT_EQ(CKernelData::RowInt(nodes, row, "ParentUniqueID"), 77);
    EXPECT_EQ(CKernelData::RowInt(nodes, row, "NodeTypeMask"), int64_t(c.kind));
    const CBaseData* h323 = changes.FindTableById(49);
    ASSERT_NE(h323, nullptr);
    ASSERT_EQ(h323->GetRecordCount(), 1);
    EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "Number"), c.number);
    EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "Alias"), c.alias);
    EXPECT_EQ(CKernelData::RowInt(h323, h323->GetRecord(0), "AliasType"), c.aliasType);
    // The template's group names stay with the template.
    EXPECT_EQ(changes.FindTableById(48), nullptr);
  }
  CDatabaseMsg none;
  EXPECT_FALSE(
      doc.CreateNodeFromTemplate(uint32_t(kNonRegistered), 0, none, server, nullptr, -1, false))
      << "a kind without a template";
}

// The selected zone becomes the parent. While the sheet is open the new rows lie in the server's
// own tables, and they are taken out when it closes; hence the row count taken before the command
// and compared after it.
TEST_F(NodeCommands, AnEndPointInAZoneOpensTheSheetWithItsRowsInTheServerMeanwhile) {
  CNodeSelection zone = Select({"8100"});
  ASSERT_EQ(zone.GetType(0), ITEM_ZONE);
  const size_t rowsBefore = server->GetTable(76)->GetRecordCount();
  doc.AddNode(uint32_t(kEndpoint), 0, zone);
  ASSERT_EQ(dialogs.sheets.size(), 1u);
  const FakeNodeDialogs::Sheet& sheet = dialogs.sheets[0];
  EXPECT_TRUE(sheet.rowsInServer);
  EXPECT_EQ(sheet.type, ITEM_H323_ENDPOINT);
  const CBaseData* nodes = sheet.rows->FindTableById(76);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(CKernelData::RowInt(nodes, nodes->GetRecord(0), "ParentUniqueID"),
            fix.UniqueIdOf("8100"));
  // The sheet finds the node by the Number its rows lie under.
  EXPECT_EQ(sheet.caption, CKernelData::RowText(nodes, nodes->GetRecord(0), "Number"));
  // Cancelled: the server's tables are as they were.
  EXPECT_EQ(server->GetTable(76)->GetRecordCount(), rowsBefore);
  EXPECT_TRUE(doc.sent.empty()) << "the sheet sends, not the command";
}

// While the sheet is open the server's tables hold the command's temporary rows, and here the real
// rows arrive under the same Number. The clean-up after the sheet must remove the temporary ones
// only, so removing whatever lies under that Number would lose the node just created.
TEST_F(NodeCommands, TheServersRowsMergedDuringTheSheetStay) {
  // The sheet sends; the server's database message is merged before the send returns.
  dialogs.onSheet = [&](CAdminDoc&, CKernelData* s, CDatabaseMsg& changes) {
    CDatabaseMsg answer;
    // A copy, so that the new UniqueID goes into the answer only and the rows the command is still
    // holding keep theirs.
    answer.CopyConstruct(changes);
    CBaseData* nodes = answer.FindTableById(76);
    nodes->SetCursor(0);
    nodes->SetLong("UniqueID", 4242);
    EXPECT_TRUE(kdtest::Deliver(*s, answer, DB_ADDNEW));
    return IDOK;
  };
  doc.AddNode(uint32_t(kGateway), uint32_t(kGateway >> 32), ServerSelection());
  ASSERT_EQ(dialogs.sheets.size(), 1u);
  const CBaseData* nodes = dialogs.sheets[0].rows->FindTableById(76);
  const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(0), "Number");
  ASSERT_NE(server->FindRecord(number, 76), nullptr) << "the new node was taken out again";
  // The key tells the two rows apart: 4242 is the delivered row, while a temporary row left behind
  // would not have it.
  EXPECT_EQ(CKernelData::RowInt(server->GetTable(76), server->FindRecord(number, 76), "UniqueID"),
            4242);
  EXPECT_NE(server->FindRecord(number, 49), nullptr) << "its dependent row arrived with it";
}

// The caller asks for a gateway service, but the parent 7300 is a bridge, so the kind is changed
// to a bridge service. Address, codecs, vendor and product are also checked, the codecs as an
// exact mask: one bit more than 0x0C fails.
TEST_F(NodeCommands, AServiceUnderABridgeIsABridgeServiceWithTheBridgesCodecsOnly) {
  doc.AddChildNode(uint32_t(kGatewayService), 0, "7300", Select({"7300"}));
  ASSERT_EQ(dialogs.sheets.size(), 1u);
  const CDatabaseMsg& rows = *dialogs.sheets[0].rows;
  const CBaseData* nodes = rows.FindTableById(76);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(CKernelData::RowInt(nodes, nodes->GetRecord(0), "NodeTypeMask"),
            int64_t(kBridgeService));
  EXPECT_EQ(CKernelData::RowInt(nodes, nodes->GetRecord(0), "ParentUniqueID"),
            fix.UniqueIdOf("7300"));
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "StrIPAddress"), "10.0.1.30");
  const CBaseData* service = rows.FindTableById(102);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(CKernelData::RowInt(service, service->GetRecord(0), "SupportedCodecs"), 0x0C);
  const CBaseData* h323 = rows.FindTableById(49);
  ASSERT_NE(h323, nullptr);
  EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "VendorID"), "Tolvan");
  EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "ProductID"), "TnB");
}

// Three sets in a fixed order: the hidden group is created, its member is added, and after the
// cancelled sheet the group is deleted. The group has to come first because both the member row
// and the room refer to its number.
TEST_F(NodeCommands, AMeetingRoomSendsItsHiddenGroupFirstAndDeletesItWhenCancelled) {
  dialogs.sheetAnswer = IDCANCEL;
  // There is no connection to answer the creation, so the recording document is told which server
  // takes the created rows.
  doc.mergeCreated = server;
  doc.AddAccordMeetingRoom(ServerSelection());
  ASSERT_EQ(doc.sent.size(), 3u);
  const SentSet& group = doc.sent[0];
  EXPECT_EQ(group.action, DB_CREATENEW);
  EXPECT_EQ(group.msgId, 1041u);
  ASSERT_EQ(group.Texts(76, "Description"), Strings{"Hidden MR HG"});
  // The group's number is proposed by the command, not given by the test. It is read from the
  // first set and then followed through the member row, the room's HuntingGroup and the final
  // deletion.
  const std::string hidden = group.Texts(76, "Number")[0];
  EXPECT_EQ(group.Int(59, 0, "HuntingGroupType"), 7);
  EXPECT_EQ(group.Int(59, 0, "HuntingRule"), 3);
  // Members are not part of the creating set; they follow in a set of their own.
  EXPECT_FALSE(group.Has(58));
  // The template room's member is copied into the new group as a new row under its new key;
  // the template's own row stays.
  EXPECT_EQ(doc.sent[1].action, DB_ADDNEW);
  EXPECT_EQ(doc.sent[1].msgId, 1029u);
  EXPECT_EQ(doc.sent[1].Texts(58, "HuntingGroupNumber"), Strings{hidden});
  EXPECT_EQ(doc.sent[1].Texts(58, "MemberNumber"), Strings{"2003"});
  const CBaseData* copies = doc.sent[1].tables->FindTableById(58);
  const CBaseData* members = server->GetTable(58);
  ASSERT_NE(copies, nullptr);
  // An index of -1 means that no member row in the server has this key. Were the template's key
  // kept, the new row would stand for the template's own member, whose group 6900 must still have
  // its one row.
  EXPECT_EQ(members->FindIndexByKey(copies->GetKey(0)), -1);
  EXPECT_EQ(noderows::RowsWithValue(*members, "HuntingGroupNumber", "6900").size(), 1u);
  // The room named the group; its sheet was cancelled, so the group goes again.
  ASSERT_EQ(dialogs.sheets.size(), 1u);
  const CBaseData* room = dialogs.sheets[0].rows->FindTableById(2);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(CKernelData::RowText(room, room->GetRecord(0), "HuntingGroup"), hidden);
  EXPECT_EQ(doc.sent[2].action, DB_DELETE);
  EXPECT_EQ(doc.sent[2].msgId, 1029u);
  EXPECT_EQ(doc.sent[2].Texts(76, "Number"), Strings{hidden});
}

// Two kinds of loop that must not run for ever: relations between tables that lead back to where
// they began, and a node listed as its own child. In both the node has to turn up once, not
// several times.
TEST_F(NodeCommands, ARelationCycleAndANodeThatIsItsOwnParentEnd) {
  docfixture::CServerFixture f = NodeServer();
  // With these relations the search for dependent rows can go from table 49 back to table 76 and
  // from table 49 to itself, so it ends only if it notes what it has already visited.
  f.Relation(49, "Number", 76, "Number").Relation(49, "Number", 49, "Number");
  f.Relation(102, "Number", 76, "Number");
  f.Node(NF("7777", "Loop", kGateway));
  RecordingDoc other;
  CKernelData* s = LoadServer(other, f);
  ASSERT_NE(s, nullptr);
  // Make 7777 its own parent.
  CBaseData* nodes = s->GetTable(76);
  const int32_t uid = f.UniqueIdOf("7777");
  for (int i = 0; i < nodes->GetRecordCount(); ++i)
    if (CKernelData::RowText(nodes, nodes->GetRecord(i), "Number") == "7777") {
      // SetLong writes to the row under the cursor, so the cursor has to be on 7777 first; this is
      // why the loop goes by index.
      nodes->SetCursor(i);
      nodes->SetLong("ParentUniqueID", uid);
    }
  CDatabaseMsg changes;
  std::string number = "4000";
  ASSERT_TRUE(other.CreateNodeFromTemplate(uint32_t(kGateway), uint32_t(kGateway >> 32), changes, s,
                                           &number, -1, false));
  EXPECT_EQ(changes.FindTableById(76)->GetRecordCount(), 1);

  CNodeSelection selection;
  selection.Add(NodeItemTypeByNumber(s, "7777"), "7777", s);
  // Enough answers for a services question and the final one. How many boxes appear is not checked
  // here, only that the deletion ends and sends 7777 once.
  user.ScriptAnswers({IDYES, IDYES});
  other.DeleteNodes(selection);
  ASSERT_EQ(other.sent.size(), 1u);
  EXPECT_EQ(other.sent[0].Texts(76, "Number"), Strings{"7777"});
}

// --- Deletion, by answer tables ---

struct DeleteCase {
  // One row of the deletion table: what is selected, the answers in the order the boxes appear,
  // and what must then be sent. The two lists of results are compared without regard to order; an
  // empty deleted list means that nothing at all is sent.
  const char* name;
  std::vector<const char*> selected;
  std::vector<int> answers;
  std::vector<std::string> questionsStartWith;  // the boxes shown, by their first words
  Strings deleted;                              // NodeBase Numbers sent with DB_DELETE
  Strings hardware;                             // ZRTHWGeneral keys deleted
};

TEST_F(NodeCommands, DeletionAsksAndSendsByTheAnswers) {
  // The number in the last question leaves out hidden groups: zone 8100 sends eleven nodes but the
  // box says 10, because 6000 goes along with room 5000 unannounced. For the same reason the room
  // alone is asked about by name, though two nodes are sent. For gateway 7100 the box says 3:
  // itself and its services 7101 and 7102.
  const DeleteCase cases[] = {
      {"a zone takes its children without the services question",
       {"8100"},
       {IDNO, IDYES},
       {"More than one user", "Are you sure you want to delete 10 Nodes?"},
       {"8100", "7100", "7300", "2000", "2001", "2002", "2003", "5000", "7101", "7102", "6000"},
       {"M-SHARED", "M-2", "M-3"}},
      {"No for the gateway keeps it and its services; the rest goes",
       {"7100", "2002"},
       {IDNO, IDYES},
       {"The Gateway Gateway ISDN (10.0.1.10) contains services.",
        "Are you sure you want to delete Desk 2?"},
       {"2002"},
       {"M-2"}},
      {"Yes for the gateway takes its services",
       {"7100"},
       {IDYES, IDYES},
       {"The Gateway", "Are you sure you want to delete 3 Nodes?"},
       {"7100", "7101", "7102"},
       {}},
      {"Yes To All keeps every shared machine without asking again",
       {"2000", "2001"},
       {kYesToAll, IDYES},
       {"More than one user", "Are you sure you want to delete 2 Nodes?"},
       {"2000", "2001"},
       {}},
      {"No To All deletes the shared machine without asking again",
       {"2000", "2001"},
       {kNoToAll, IDYES},
       {"More than one user", "Are you sure"},
       {"2000", "2001"},
       {"M-SHARED"}},
      {"No to the last question sends nothing", {"2002"}, {IDNO}, {"Are you sure"}, {}, {}},
      {"a meeting room takes its hidden group",
       {"5000"},
       {IDYES},
       {"Are you sure you want to delete Room?"},
       {"5000", "6000"},
       {}},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one document, so its records are cleared each time. The server needs no
    // reload: DeleteNodes only sends, the tables keep their rows, and a node deleted in one case,
    // such as 7100, can be selected again in a later one.
    doc.sent.clear();
    user.boxes.clear();
    CNodeSelection selection;
    for (const char* n : c.selected) selection.Add(NodeItemTypeByNumber(server, n), n, server);
    // Answers queue up, one for each box in turn.
    for (int a : c.answers) user.ScriptAnswers({a});
    doc.DeleteNodes(selection);
    // The exact count is what proves "without asking again" and "without the services question";
    // one box more would fail here.
    ASSERT_EQ(user.boxes.size(), c.questionsStartWith.size());
    // rfind from position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the rest of a long question open.
    for (size_t i = 0; i < user.boxes.size(); ++i)
      EXPECT_EQ(user.boxes[i].text.rfind(c.questionsStartWith[i], 0), 0u) << user.boxes[i].text;
    if (c.deleted.empty()) {
      EXPECT_TRUE(doc.sent.empty());
      continue;
    }
    // Nodes and their hardware rows travel in one set, so the server gets them together.
    ASSERT_EQ(doc.sent.size(), 1u);
    EXPECT_EQ(doc.sent[0].action, DB_DELETE);
    EXPECT_EQ(doc.sent[0].msgId, 1035u);
    Strings deleted = doc.sent[0].Texts(76, "Number");
    Strings expected = c.deleted;
    // Sorted on both sides, since the order in which the nodes were collected is not part of what
    // is tested.
    std::sort(deleted.begin(), deleted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(deleted, expected);
    Strings hardware = doc.sent[0].Texts(126, "HWUniqueID");
    Strings expectedHardware = c.hardware;
    std::sort(hardware.begin(), hardware.end());
    std::sort(expectedHardware.begin(), expectedHardware.end());
    EXPECT_EQ(hardware, expectedHardware);
    EXPECT_EQ(doc.sent[0].Has(126), !c.hardware.empty()) << "empty hardware tables are dropped";
    EXPECT_FALSE(doc.sent[0].Has(39));
  }
}

// The question counts both devices, but the plan parts them: 2002 is a row to delete, while 2500
// stays as a node, gets its address reset by an update and is listed for hanging up by its
// UniqueID. CollectNodesToDelete asks and plans without sending, so the plan can be looked at
// directly.
TEST_F(NodeCommands, ANonRegisteredDeviceIsClearedAndHungUpInsteadOfDeleted) {
  CNodeDeletion plan;
  user.ScriptAnswers({IDYES});
  ASSERT_TRUE(doc.CollectNodesToDelete(Select({"2500", "2002"}), plan));
  EXPECT_EQ(user.boxes.back().text, "Are you sure you want to delete 2 Nodes?");
  const CBaseData* deleted = plan.deletes.FindTableById(76);
  ASSERT_EQ(deleted->GetRecordCount(), 1);
  EXPECT_EQ(CKernelData::RowText(deleted, deleted->GetRecord(0), "Number"), "2002");
  const CBaseData* updated = plan.updates.FindTableById(76);
  ASSERT_NE(updated, nullptr);
  ASSERT_EQ(updated->GetRecordCount(), 1);
  EXPECT_EQ(CKernelData::RowText(updated, updated->GetRecord(0), "Number"), "2500");
  EXPECT_EQ(CKernelData::RowText(updated, updated->GetRecord(0), "StrIPAddress"), "0.0.0.0");
  ASSERT_EQ(plan.hangUps.size(), 1u);
  EXPECT_EQ(plan.hangUps[0], std::make_pair(fix.UniqueIdOf("2500"), -1));
}

// Each node is asked about for its own reason: 2002 has a call, and 2003 is the no-answer target
// of 2900. Yes to the first and No to the second leave only 2002, so the last question names Desk
// 2 instead of counting two nodes.
TEST_F(NodeCommands, CallsAndReferencesAskFirstAndTheStatusIsOnlyRead) {
  docfixture::CServerFixture f = NodeServer();
  docfixture::NodeFields forwarder = NF("2900", "Forwarder", kDesktop);
  forwarder.noAnswer = "2003";
  f.Node(forwarder);
  RecordingDoc other;
  CKernelData* s = LoadServer(other, f);
  ASSERT_NE(s, nullptr);
  docfixture::AddCall(*s, "2002", 0, 17);
  // Counted after AddCall, so that only an entry made by the deletion itself would change the
  // number. Looking up a node's calls must not create a status for a node that had none.
  const size_t before = s->GetNodeStatusCount();
  CNodeSelection selection;
  for (const char* n : {"2002", "2003"}) selection.Add(NodeItemTypeByNumber(s, n), n, s);
  user.ScriptAnswers({IDYES, IDNO, IDYES});
  other.DeleteNodes(selection);
  ASSERT_EQ(user.boxes.size(), 3u);
  EXPECT_EQ(user.boxes[0].text,
            "Node Desk 2 (2002) has active LAN calls that will be disconnected if you delete "
            "it.\nAre you sure you want to delete this node?");
  EXPECT_EQ(user.boxes[1].text,
            "Node Desk 3 (2003) is referenced by other Nodes in the system. Deleting it will "
            "also remove these references.\nAre you sure you want to delete this node?");
  EXPECT_EQ(user.boxes[2].text, "Are you sure you want to delete Desk 2?");
  ASSERT_EQ(other.sent.size(), 1u);
  EXPECT_EQ(other.sent[0].Texts(76, "Number"), Strings{"2002"});
  EXPECT_EQ(s->GetNodeStatusCount(), before) << "no status entry made by the deletion";
}

// No to a referenced service takes its device out of the deletion again, the Accord gateway
// (which is not asked about its services) as well as the gateway.
TEST_F(NodeCommands, NoForAReferencedServiceKeepsItsDevice) {
  const struct {
    const char* name;
    const char* device;
    std::vector<int> answers;
    Strings deleted;
  } cases[] = {
      {"a gateway", "7100", {IDYES, IDNO, IDYES}, {"7102"}},
      {"an Accord gateway", "7500", {IDNO}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    docfixture::CServerFixture f = NodeServer();
    // This kind's bit lies above the low 32 bits, so a mask cut to 32 bits would lose it.
    f.Node(NF("7500", "Accord gateway", 1ull << 39, "8100", "10.0.1.50"));
    f.Node(NF("7501", "Accord service", kGatewayService, "7500", "10.0.1.50"));
    docfixture::NodeFields forwarder = NF("2900", "Forwarder", kDesktop);
    // The forwarder points at a service of the device under test, which is what raises the
    // question about references.
    forwarder.noAnswer = std::string(c.device) == "7100" ? "7101" : "7501";
    f.Node(forwarder);
    RecordingDoc other;
    CKernelData* s = LoadServer(other, f);
    ASSERT_NE(s, nullptr);
    CNodeSelection selection;
    selection.Add(NodeItemTypeByNumber(s, c.device), c.device, s);
    user.boxes.clear();
    for (int a : c.answers) user.ScriptAnswers({a});
    other.DeleteNodes(selection);
    // For the Accord gateway this one box also shows that no services question was asked.
    EXPECT_EQ(user.boxes.size(), c.answers.size());
    if (c.deleted.empty()) {
      EXPECT_TRUE(other.sent.empty());
      continue;
    }
    ASSERT_EQ(other.sent.size(), 1u);
    EXPECT_EQ(other.sent[0].Texts(76, "Number"), c.deleted);
  }
}

// The note is added to the usual question, not shown as a box of its own: a single box holds both
// texts. No to it sends nothing.
TEST_F(NodeCommands, NodesTheServerMadeItselfAddTheNote) {
  docfixture::CServerFixture f = NodeServer();
  f.Node(NF("3100", "Found", kEndpoint));
  RecordingDoc other;
  CKernelData* s = LoadServer(other, f);
  ASSERT_NE(s, nullptr);
  CNodeSelection selection;
  selection.Add(NodeItemTypeByNumber(s, "3100"), "3100", s);
  user.ScriptAnswers({IDNO});
  other.DeleteNodes(selection);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "Are you sure you want to delete Found?\n\nNote: The selection contains H.323 "
            "nodes.\nThese nodes are automatically created whenever the system detects their "
            "presence.");
  EXPECT_TRUE(other.sent.empty());
}

// The empty table is added first, so its removal moves the other one to index 0, where the last
// check looks for it.
TEST_F(NodeCommands, RemoveEmptyTablesKeepsTablesWithRows) {
  CDatabaseMsg changes;
  CNodeBaseData empty;
  CH323Data full;
  full.AddRecord();
  full.SetText("Number", "1");
  full.BuildKeys();
  changes.AddTableCopy(&empty);
  changes.AddTableCopy(&full);
  CAdminDoc::RemoveEmptyTables(changes);
  ASSERT_EQ(changes.GetTableCount(), 1);
  EXPECT_EQ(changes.GetTable(0)->GetTableId(), 49);
}

}  // namespace

namespace {

// A pending login of a gateway with service aliases, and of a bridge.
docfixture::CServerFixture WithLogins(const std::string& aliases, const std::string& types) {
  docfixture::CServerFixture f = NodeServer();
  // The aliases and their types are parallel lists, each entry closed by a semicolon; the tests
  // vary them to see how the entries are matched.
  f.AnyRow<CLoginStatusData>({{"LoginName", "gw-east"},
                              {"StrMACAddress", "AA-01"},
                              {"StrIPAddress", "10.7.7.7"},
                              {"H323EndPointAlias", "4711"},
                              {"H323ServiceAliases", aliases},
                              {"H323ServiceAliasesTypes", types},
                              {"VendorID", "Acme"}},
                             {{"NodeTypeMask", int64_t(kGateway)}, {"ZRTVersion", 46000}});
  // The application name holds markup, an entity and format fields on purpose: a message that
  // formatted or unescaped device texts would come out changed. The address is that of bridge
  // 7300, by which the login is later matched to the existing node.
  f.AnyRow<CLoginStatusData>({{"LoginName", "tnb-1"},
                              {"StrMACAddress", "AA-02"},
                              {"StrIPAddress", "10.0.1.30"},
                              {"AppName", "TnB <b>&amp;</b> %s %1"}},
                             {{"NodeTypeMask", int64_t(kBridge)}});
  return f;
}

// Login tests need their own pending requests for each case, so they work on a second document
// that Reload replaces; doc and its server from SetUp stay as they are.
class GrantLogin : public NodeCommands {
 protected:
  // Points into the server's login table, so it has to be fetched again after each Reload. Null
  // when there is no such table or no login of that name.
  const uint8_t* Login(const std::string& name) {
    const CBaseData* logins = server->GetTable(71);
    for (int i = 0; logins && i < logins->GetRecordCount(); ++i)
      if (CKernelData::RowText(logins, logins->GetRecord(i), "LoginName") == name)
        return logins->GetRecord(i);
    return nullptr;
  }
  // Replacing the document frees the previous one together with its server, and server is then set
  // to the new one. fix still gives the right keys, because both servers start from the same
  // NodeServer().
  void Reload(const std::string& aliases, const std::string& types) {
    RecordingDoc* fresh = new RecordingDoc();
    other.reset(fresh);
    auto owned = std::make_unique<CKernelData>();
    server = owned.get();
    ASSERT_TRUE(WithLogins(aliases, types).Load(*server, "9001"));
    fresh->AddServer(std::move(owned));
  }
  std::unique_ptr<RecordingDoc> other;
};

// With types "0;1;" each alias has its type and two service sheets follow the device's: 7801 has
// type 0 and is free, so it becomes the Number, while 7802 has type 1 and gets a proposed Number
// with 7802 only as alias. With "0;" the second alias has no type, and then no service is opened,
// not even the first.
TEST_F(GrantLogin, ServicesByAliasTypeOrNoneWhenTheTypesAreFewer) {
  const struct {
    const char* name;
    std::string aliases, types;
    Strings serviceAliases;  // of the service sheets, in order
  } cases[] = {
      {"two services", "7801;7802;", "0;1;", {"7801", "7802"}},
      {"fewer types than aliases", "7801;7802;", "0;", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reload(c.aliases, c.types);
    dialogs.sheets.clear();
    dialogs.serviceOffers.clear();
    user.boxes.clear();
    user.ScriptAnswers({IDOK});
    ASSERT_TRUE(other->GrantLoginPermission(server, Login("gw-east")));
    ASSERT_EQ(dialogs.sheets.size(), 1 + c.serviceAliases.size());
    // The device: Number from its alias, its fields from the request.
    const FakeNodeDialogs::Sheet& device = dialogs.sheets[0];
    EXPECT_EQ(device.flag, 1);
    const CBaseData* nodes = device.rows->FindTableById(76);
    EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "Number"), "4711");
    EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "Description"), "gw-east");
    EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "MACAddress"), "AA-01");
    const CBaseData* h323 = device.rows->FindTableById(49);
    EXPECT_EQ(CKernelData::RowInt(h323, h323->GetRecord(0), "SupportsZLMTransferMode"), 1);
    EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "VendorID"), "Acme");
    // The offer is made in both cases, with the alias list as the device sent it; the count of
    // types matters only afterwards.
    ASSERT_EQ(dialogs.serviceOffers, Strings{"gw-east|" + c.aliases});
    for (size_t i = 0; i < c.serviceAliases.size(); ++i) {
      const CBaseData* service = dialogs.sheets[i + 1].rows->FindTableById(76);
      const std::string number = CKernelData::RowText(service, service->GetRecord(0), "Number");
      // An alias of type 0 that is free is the Number; any other gets a proposal.
      if (i == 0)
        EXPECT_EQ(number, c.serviceAliases[i]);
      else
        EXPECT_NE(number, c.serviceAliases[i]);
      EXPECT_EQ(CKernelData::RowText(service, service->GetRecord(0), "Description"),
                c.serviceAliases[i]);
      const CBaseData* alias = dialogs.sheets[i + 1].rows->FindTableById(49);
      EXPECT_EQ(CKernelData::RowText(alias, alias->GetRecord(0), "Alias"), c.serviceAliases[i]);
      // The index serves as the expected type only because the types in this case are "0;1;".
      EXPECT_EQ(CKernelData::RowInt(alias, alias->GetRecord(0), "AliasType"), int64_t(i));
      EXPECT_EQ(CKernelData::RowInt(service, service->GetRecord(0), "NodeTypeMask"),
                int64_t(kGatewayService));
      EXPECT_EQ(CKernelData::RowText(service, service->GetRecord(0), "StrIPAddress"), "10.7.7.7");
    }
  }
}

// Three runs over the same login: services sent at once, services opened one by one, and the
// request turned down. The first value of bridgeAnswer is the number of services, the second
// chooses between sending at once (1) and opening sheets (0).
TEST_F(GrantLogin, ABridgesServicesSentAtOnceOrOpenedAndTheRestAskedFor) {
  Reload("", "");
  const char* expected =
      "Would you like to add TnB <b>&amp;</b> %s %1 tnb-1 (Address: 10.0.1.30) to the ZLM system "
      "now?";
  // Sent at once from the template: three sets, the second refused, the rest asked for.
  dialogs.bridgeAnswer = {3, 1, false};
  // The first set is accepted and the second refused, which brings up the question about the rest;
  // the scripted Yes lets the third go out, so three sets are recorded.
  other->results = {true, false};
  user.ScriptAnswers({IDOK, IDYES});
  ASSERT_TRUE(other->GrantLoginPermission(server, Login("tnb-1")));
  EXPECT_EQ(user.boxes[0].text.rfind(expected, 0), 0u) << "device texts stay as they are";
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[1].text, "Do you want to add the rest of the services?");
  ASSERT_EQ(other->sent.size(), 3u);
  for (const SentSet& s : other->sent) {
    EXPECT_EQ(s.action, DB_CREATENEW);
    // A bridge service, not the gateway kind, for each set.
    EXPECT_EQ(s.Int(76, 0, "NodeTypeMask"), int64_t(kBridgeService));
    // The existing bridge at that address is the parent.
    EXPECT_EQ(s.Int(76, 0, "ParentUniqueID"), fix.UniqueIdOf("7300"));
    EXPECT_EQ(s.Texts(76, "Description"), s.Texts(76, "Number"));
  }
  // Opened one by one; No to the question ends.
  other->sent.clear();
  dialogs.sheets.clear();
  user.boxes.clear();
  dialogs.bridgeAnswer = {3, 0, false};
  // This answer holds for the bridge's own sheet too. Cancelling that one does not end the
  // command: it goes on to the first service and still returns true.
  dialogs.sheetAnswer = IDCANCEL;
  user.ScriptAnswers({IDOK, IDNO});
  ASSERT_TRUE(other->GrantLoginPermission(server, Login("tnb-1")));
  EXPECT_EQ(dialogs.sheets.size(), 2u) << "the bridge, then one service";
  EXPECT_TRUE(other->sent.empty());
  // Cancel at the first question adds nothing.
  dialogs.sheets.clear();
  user.ScriptAnswers({IDCANCEL});
  EXPECT_FALSE(other->GrantLoginPermission(server, Login("tnb-1")));
  EXPECT_TRUE(dialogs.sheets.empty());
}

}  // namespace

namespace {

// A gateway copied onto a node of another server: that node's Number and UniqueID, the
// source's rows under it, the target's own directory entry and service grouping, no hunting
// group memberships.
TEST(CopyNodeWithDependents, OntoAnExistingNodeOfAnotherServer) {
  // This test has no fixture, so it registers the strings itself.
  RegisterConsoleStrings();
  docfixture::CServerFixture a = NodeServer();
  a.AnyRow<CH323EndPointData>({{"Number", "7100"}});
  a.AnyRow<CH323PhysicalDeviceData>(
      {{"Number", "7100"}, {"Location", "Rack 1"}, {"AutomaticallyAddServicesToGroup", "A"}});
  // The membership can be reached through the relation to table 58 set up below, so its absence
  // from the result shows that it is left out on purpose and not merely never found.
  a.AnyRow<CHuntingGroupsData>({{"HuntingGroupNumber", "6100"}, {"MemberNumber", "7100"}});
  a.Relation(76, "Number", 50, "Number")
      .Relation(76, "Number", 53, "Number")
      .Relation(76, "Number", 58, "MemberNumber");
  // A second server with just what the copy needs: the admin it is loaded as, a zone for the
  // parent and the gateway to be overwritten. 7150 has a row in table 53 but none in table 50.
  docfixture::CServerFixture b;
  b.Admin("9001", 3).Node(NF("9001", "admin", 0x1)).System("2000");
  b.Node(NF("8800", "Zone Far", kZone));
  b.Node(NF("7150", "Far gateway", kGateway, "8800", "10.0.1.10"));
  b.AnyRow<CH323PhysicalDeviceData>({{"Number", "7150"}, {"AutomaticallyAddServicesToGroup", "B"}});
  b.Relation(76, "Number", 53, "Number").Relation(76, "Number", 50, "Number");
  RecordingDoc doc;
  auto owningA = std::make_unique<CKernelData>();
  auto owningB = std::make_unique<CKernelData>();
  CKernelData* sa = owningA.get();
  CKernelData* sb = owningB.get();
  ASSERT_TRUE(a.Load(*sa, "9001"));
  ASSERT_TRUE(b.Load(*sb, "9001"));
  doc.AddServer(std::move(owningA));
  doc.AddServer(std::move(owningB));

  CDatabaseMsg changes;
  const std::string reuse = "7150";
  // The last argument names the existing node to write onto, in place of a newly proposed number.
  ASSERT_TRUE(doc.CopyNodeWithDependents(sa, "7100", sb, "8800", true, changes, &reuse));
  const CBaseData* nodes = changes.FindTableById(76);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "Number"), "7150");
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "Description"), "Gateway ISDN");
  // The target's own key, unlike the -1 of a new node: the rows stand for the node that is already
  // there.
  EXPECT_EQ(CKernelData::RowInt(nodes, nodes->GetRecord(0), "UniqueID"), b.UniqueIdOf("7150"));
  EXPECT_EQ(CKernelData::RowInt(nodes, nodes->GetRecord(0), "ParentUniqueID"),
            b.UniqueIdOf("8800"));
  const CBaseData* h323 = changes.FindTableById(49);
  ASSERT_NE(h323, nullptr);
  EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "Number"), "7150");
  EXPECT_EQ(changes.FindTableById(50), nullptr) << "the target has no directory entry";
  EXPECT_EQ(changes.FindTableById(58), nullptr);
  const CBaseData* device = changes.FindTableById(53);
  ASSERT_NE(device, nullptr);
  // One row from two sources: the location comes from server a, the service grouping "A" gives way
  // to the target's "B".
  EXPECT_EQ(CKernelData::RowText(device, device->GetRecord(0), "Location"), "Rack 1");
  EXPECT_EQ(CKernelData::RowText(device, device->GetRecord(0), "AutomaticallyAddServicesToGroup"),
            "B");
}

}  // namespace

// The messages' printf-style fields, filled in order; "%ld" is one field (1684's error code).
TEST(NodeRowsFormat, FieldsFilledInOrder) {
  // An initializer_list does not own its strings. They live as long as the cases array they were
  // written in, so a Case should be used from there, as the loop does by reference, and not copied
  // out.
  struct Case {
    const char* pattern;
    std::initializer_list<std::string> args;
    const char* expected;
  };
  // "%%" gives one percent sign and uses up no argument, so "x" still goes to the field after it.
  // A field without an argument stays as written, and so does "%l", which has no conversion
  // letter, even though an argument is there.
  const Case cases[] = {
      {"Node %s has %d calls", {"2001", "3"}, "Node 2001 has 3 calls"},
      {"(CreateProcess failure code %ld)", {"2"}, "(CreateProcess failure code 2)"},
      {"100%% of %s", {"x"}, "100% of x"},
      {"%s and %s", {"a"}, "a and %s"},
      {"ends with %l", {"a"}, "ends with %l"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(noderows::FormatPrintf(c.pattern, c.args), c.expected) << c.pattern;
}
