/*
 * Feeds add, update, delete, refresh and destroy messages to a CKernelData and checks its tables,
 * the values derived from them, its node statuses and the notices it sends. The fixture first
 * delivers a full load as the answer to the console's own request, then sets the relations, and
 * the tests build on those rows. A test fills a CDatabaseMsg and passes it to Deliver under one of
 * the DB_ actions, or parses and applies the wire bytes itself to reach the failure paths. Notices
 * land in a Recorder that plays both the document and its property sheet, so their order can be
 * compared as one list.
 */
#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "IDocumentUpdateTarget.h"
#include "IKernelDataDocument.h"
#include "KernelDataFixtures.h"

#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kdtest::Deliver;
using kdtest::Node;
using kdtest::Text;

// Serves both as the session code given to the server and as the id in the administrator's node
// row 9001. A load sent under kSession answers this console; kSession + 1 stands for another one.
constexpr int32_t kSession = 4242;

// Records who heard which hint, in order, and what the Groups table held at that moment.
class Recorder : public IKernelDataDocument, public IDocumentUpdateTarget {
 public:
  void SetModifiedFlag() override { events.push_back("modified"); }
  // Being its own property sheet puts the sheet's hints in the same log as those for views and
  // frames, which is what lets a test check the order among the three.
  IDocumentUpdateTarget* GetPropertySheet() override { return this; }
  void UpdateAllViews(int hint, CKernelData*) override {
    events.push_back("views " + std::to_string(hint));
  }
  void NotifyServerFrames(int hint, CKernelData*) override {
    events.push_back("frames " + std::to_string(hint));
  }
  void OnDocumentUpdate(int hint, CKernelData* server) override {
    events.push_back("sheet " + std::to_string(hint));
    // Reads the group while the hint is being handled, not after the delivery, so a test can tell
    // whether the Groups change was already in place when the sheet was told. A later hint
    // overwrites the value.
    groupSeen = Text(*server, "Desks", kGroupsTableId, "Number");
  }
  std::vector<std::string> events;
  std::string groupSeen;
};

// Scrambles a plain text as a stored password would be. Different letters give different bytes for
// the same text, so tests can tell a changed password from a changed scrambling. The result is
// built from the returned length, not up to a zero byte, and a length of zero or less gives an
// empty string.
std::string Scrambled(const char* plain, char letter) {
  char out[512] = {};
  int16_t n = Scramble(plain, out, sizeof out - 1, letter);
  return std::string(out, n > 0 ? size_t(n) : 0);
}

class KernelDataMerge : public ::testing::Test {
 protected:
  // Brings the server to the state after a finished first load: four nodes, one administrator, one
  // system row and one group. The load must leave the recorder's log empty, since the tests
  // compare the whole log without clearing it first.
  void SetUp() override {
    RegisterConsoleStrings();
    server.SetDocument(&recorder);
    server.SetUserName("Admin");
    server.SetSessionCode(kSession);
    server.ResetData();
    // Has to be set before the load is delivered: it makes the server accept the add only because
    // Deliver carries the same session code.
    server.SetFirstLoadPending(true);
    CDatabaseMsg load;
    kdtest::NodeTable(load, {{"9001", "admin", 1, kSession},
                             {"2000", "Desk A", 0x200, 11},
                             {"2001", "Desk B", 0x200, 12},
                             {"DeskTop", "Template", 0x200, 13}});
    kdtest::AddAdmin(load, "9001", Scrambled("secret", 'A'), 3);
    kdtest::AddSystem(load, "ZLM One");
    kdtest::AddGroup(load, "Desks", "2000");
    // Ties a node's Number to the Number of group rows, so renumbering node 2000 also reaches the
    // group Desks. The zero initialisation leaves relatedIsKey at 0.
    DB_RELATION_ENTRY relation{};
    relation.tableId = kNodeBaseTableId;
    std::strcpy(relation.fieldName, "Number");
    relation.relatedTableId = kGroupsTableId;
    std::strcpy(relation.relatedFieldName, "Number");
    ASSERT_TRUE(Deliver(server, load, DB_ADDNEW, kSession));
    // The server's reload carries the relations; a console never sends any.
    server.GetTables()->SetRelations(&relation, 1);
  }

  // Declared before the server, so it is destroyed after it; the server is given a pointer to it.
  Recorder recorder;
  CKernelData server;
};

TEST_F(KernelDataMerge, FirstLoadTakesOnlyTheAnswerToOwnRequest) {
  CKernelData fresh;
  fresh.SetUserName("ADMIN");
  fresh.SetSessionCode(kSession);
  fresh.ResetData();
  fresh.SetFirstLoadPending(true);
  CDatabaseMsg other;
  kdtest::NodeTable(other, {{"9001", "admin", 1, kSession}});
  // A refused add must leave no table behind and keep the flag set, so that the real answer,
  // delivered next from the same message, is still taken.
  EXPECT_FALSE(Deliver(fresh, other, DB_ADDNEW, kSession + 1));
  EXPECT_EQ(fresh.GetTable(kNodeBaseTableId), nullptr);
  EXPECT_TRUE(fresh.IsFirstLoadPending());

  EXPECT_TRUE(Deliver(fresh, other, DB_ADDNEW, kSession));
  EXPECT_FALSE(fresh.IsFirstLoadPending());
  EXPECT_EQ(fresh.GetAdminNodeNumber(), "9001");  // Description matched without case
  // With the flag clear every add message is applied.
  CDatabaseMsg more;
  kdtest::NodeTable(more, {{"2000", "Desk A"}});
  // Session 7 is neither this console's code nor the one refused above; with the load done, the
  // code no longer matters.
  EXPECT_TRUE(Deliver(fresh, more, DB_ADDNEW, 7));
  EXPECT_EQ(fresh.GetTable(kNodeBaseTableId)->GetRecordCount(), 2);
}

TEST_F(KernelDataMerge, ReloadTablesAreTakenOverAndTheLastMessageStaysReadable) {
  // The reload's tables became the console's own: the last message reads the same rows.
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  CBaseData* received = server.GetLastMessage().FindTableById(kNodeBaseTableId);
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(received, nullptr);
  // Two table objects over the same rows: each has its own state, which is why one can be reset or
  // grown without the other.
  EXPECT_NE(nodes, received);
  EXPECT_EQ(nodes->GetRecordCount(), 4);
  EXPECT_EQ(nodes->GetCursor(), 0);
  EXPECT_EQ(nodes->GetCapacity(), nodes->GetRecordCount());
  EXPECT_EQ(received->GetRecordCount(), 4);
  const uint8_t* admin = nullptr;
  EXPECT_TRUE(server.FindAdminInLastMessage(&admin));
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(CKernelData::RowText(server.GetLastMessage().FindTableById(kAdminTableId), admin,
                                 "AdminName"),
            "9001");
  // The console's tables go; the last message keeps its rows.
  server.ResetData();
  EXPECT_EQ(server.GetTable(kNodeBaseTableId), nullptr);
  EXPECT_TRUE(server.FindAdminInLastMessage(&admin));
  EXPECT_EQ(
      CKernelData::RowText(server.GetLastMessage().FindTableById(kNodeBaseTableId),
                           server.GetLastMessage().FindTableById(kNodeBaseTableId)->GetRecord(1),
                           "Description"),
      "Desk A");
  // A table of the last message that grows leaves the rows it was reading alone.
  CBaseData* groups = server.GetLastMessage().FindTableById(kGroupsTableId);
  ASSERT_NE(groups, nullptr);
  groups->AddRecord();
  groups->SetText("Number", "2001");
  EXPECT_EQ(groups->GetRecordCount(), 2);
}

// Rows are matched by key. Of the two added here, 2001 exists and is overwritten while 2002 is
// appended, so four rows become five. The last look-up shows that keys match without regard to
// case.
TEST_F(KernelDataMerge, AddCopiesNewTablesAndUpdatesOrAppendsRows) {
  EXPECT_EQ(server.GetSysName(), "ZLM One");
  EXPECT_EQ(server.GetAdminNodeNumber(), "9001");
  EXPECT_EQ(server.GetAdminLevel(), 3);
  // Three status-bearing nodes (the template does not count): v = 3 -> 3 buckets.
  EXPECT_EQ(server.GetNodeStatusHashSize(), 3u);

  CDatabaseMsg add;
  kdtest::NodeTable(add, {{"2001", "Desk B renamed"}, {"2002", "Desk C"}});
  ASSERT_TRUE(Deliver(server, add, DB_ADDNEW));
  EXPECT_EQ(server.GetTable(kNodeBaseTableId)->GetRecordCount(), 5);
  EXPECT_EQ(Text(server, "2001", kNodeBaseTableId, "Description"), "Desk B renamed");
  EXPECT_EQ(Text(server, "2002", kNodeBaseTableId, "Description"), "Desk C");
  EXPECT_EQ(Text(server, "deskTOP", kNodeBaseTableId, "Description"), "Template");
}

TEST_F(KernelDataMerge, UpdateAppliesNodeBaseLastAndMovesStatusOfRenumberedNode) {
  // Creates a status for 2000 so that there is one to move; node 2001 is left without one for the
  // opposite case.
  server.NodeStatusAt("2000");
  CDatabaseMsg update;
  // NodeBase first in the message: the administrator's own node gets a new Description, and
  // node 2000 becomes 2500; the Groups change must be in place before either.
  kdtest::NodeTable(update, {{"9001", "root", 1, kSession},
                             {"2500", "Desk A", 0x200, 11, -1, 0, "", "2000"},
                             {"2600", "Desk B", 0x200, 12, -1, 0, "", "2001"}});
  kdtest::AddGroup(update, "Desks", "2000x");
  ASSERT_TRUE(Deliver(server, update, DB_UPDATE));

  // The group already read 2000x when the sheet got its hint. That value also no longer equals
  // 2000, so the cascade from 2000 to 2500 has no group row to change.
  EXPECT_EQ(recorder.groupSeen, "2000x");
  EXPECT_EQ(server.GetUserName(), "root");
  // One message gives one round of notices, though it changed three node rows and a group: first
  // the modified mark, then sheet, views and frames.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"modified", "sheet 9", "views 9", "frames 9"}));
  EXPECT_EQ(server.FindNodeStatus("2000"), nullptr);
  EXPECT_NE(server.FindNodeStatus("2500"), nullptr);
  EXPECT_EQ(server.FindNodeStatus("2600"), nullptr);  // 2001 had no status: none is made
  // The old number must stop resolving, so the key look-up has to follow the renumbering.
  EXPECT_EQ(server.FindRecord("2000", kNodeBaseTableId), nullptr);
  EXPECT_EQ(Text(server, "2500", kNodeBaseTableId, "Description"), "Desk A");
}

// The message holds only a node row. The group's Number changes from 2000 to 2500 purely through
// the relation set in the fixture.
TEST_F(KernelDataMerge, RenumberCascadesAlongRelations) {
  CDatabaseMsg update;
  kdtest::NodeTable(update, {{"2500", "Desk A", 0x200, 11, -1, 0, "", "2000"}});
  ASSERT_TRUE(Deliver(server, update, DB_UPDATE));
  EXPECT_EQ(Text(server, "Desks", kGroupsTableId, "Number"), "2500");
}

TEST_F(KernelDataMerge, UpdateOfMissingRowAddsNothingAndSysNameChangeIsAnnounced) {
  CDatabaseMsg update;
  kdtest::NodeTable(update, {{"7777", "Nobody"}});
  kdtest::AddSystem(update, "ZLM Two");
  ASSERT_TRUE(Deliver(server, update, DB_UPDATE));
  EXPECT_EQ(server.FindRecord("7777", kNodeBaseTableId), nullptr);
  EXPECT_EQ(server.GetTable(kNodeBaseTableId)->GetRecordCount(), 4);
  EXPECT_EQ(server.GetSysName(), "ZLM Two");
  // A new SysName is announced but does not mark the document modified.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"sheet 9", "views 9", "frames 9"}));
}

TEST_F(KernelDataMerge, OwnPasswordChangeClearsTheStoredPassword) {
  const struct {
    const char* newPassword;
    const char* admin;
    bool kept;
  } cases[] = {
      {"secret", "9001", true},  // same plain text, other scrambling
      {"other", "2000", true},   // someone else's row
      {"other", "9001", false},  // own password changed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.newPassword) + " " + c.admin);
    // Stored afresh in each round so that no case depends on what the one before left. The letter
    // differs from the one used in the update, so comparing the scrambled bytes would wrongly
    // clear the password in the first case.
    server.SetPassword(Scrambled("secret", 'C'));
    CDatabaseMsg update;
    kdtest::AddAdmin(update, c.admin, Scrambled(c.newPassword, 'F'), 3);
    ASSERT_TRUE(Deliver(server, update, DB_UPDATE));
    EXPECT_EQ(!server.GetPassword().empty(), c.kept);
  }
}

TEST_F(KernelDataMerge, DeleteFreesStatusDestroyDropsAndRefreshReplaces) {
  server.NodeStatusAt("2001");
  EXPECT_TRUE(server.HasNodeStatusHashTable());
  CDatabaseMsg gone;
  // 4444 is not in the table; a delete naming it is still applied, and only 2001 goes, leaving
  // three of four rows.
  kdtest::NodeTable(gone, {{"2001", ""}, {"4444", ""}});
  ASSERT_TRUE(Deliver(server, gone, DB_DELETE));
  EXPECT_EQ(server.FindRecord("2001", kNodeBaseTableId), nullptr);
  EXPECT_EQ(server.GetTable(kNodeBaseTableId)->GetRecordCount(), 3);
  // The deleted node held the only status. Once the count reaches zero the hash table itself is
  // released.
  EXPECT_EQ(server.GetNodeStatusCount(), 0u);
  EXPECT_FALSE(server.HasNodeStatusHashTable());

  CDatabaseMsg refresh;
  kdtest::NodeTable(refresh, {{"3000", "Only"}});
  kdtest::AddAdmin(refresh, "x", "", 1);
  // Leaves NodeBase as the only table the message carries.
  refresh.RemoveTableById(kAdminTableId);
  ASSERT_TRUE(Deliver(server, refresh, DB_REFRESH));
  EXPECT_EQ(server.GetTable(kNodeBaseTableId)->GetRecordCount(), 1);
  EXPECT_EQ(Text(server, "3000", kNodeBaseTableId, "Description"), "Only");

  CDatabaseMsg destroy;
  kdtest::AddGroup(destroy, "any", "1");
  // Destroy works on whole tables: the row "any" matches no group, yet Groups is dropped, while
  // NodeBase, absent from the message, stays.
  ASSERT_TRUE(Deliver(server, destroy, DB_DESTROY));
  EXPECT_EQ(server.GetTable(kGroupsTableId), nullptr);
  EXPECT_NE(server.GetTable(kNodeBaseTableId), nullptr);
}

TEST_F(KernelDataMerge, BrokenOrForeignLayoutMessagesChangeNothing) {
  CDatabaseMsg update;
  kdtest::NodeTable(update, {{"2000", "Changed"}});
  std::vector<uint8_t> bytes = kdtest::Wire(update, DB_UPDATE);
  // Truncated copies of a valid update, the last one short by a single byte.
  for (size_t cut : {size_t(10), size_t(41), bytes.size() - 1}) {
    EXPECT_FALSE(server.ParseDatabaseMessage(bytes.data(), cut));
    // After a failed parse there must be nothing to apply, not even the message that was parsed
    // before it.
    EXPECT_FALSE(server.ApplyLastMessage());
  }
  EXPECT_EQ(Text(server, "2000", kNodeBaseTableId, "Description"), "Desk A");

  // A table that names NodeBase but is laid out differently is left alone.
  CBaseData odd;
  odd.AddField("Number", 33, FT_TEXT, 1, 0);
  odd.AddField("Description", 20, FT_TEXT, 0, 0);
  CDatabaseMsg foreign;
  CBaseData* copy = foreign.AddTableCopy(&odd);
  ASSERT_NE(copy, nullptr);
  copy->AddRecord();
  copy->SetText("Number", "2000");
  copy->SetText("Description", "Short");
  copy->BuildKeys(true);
  std::vector<uint8_t> wire = kdtest::Wire(foreign, DB_UPDATE);
  // The message may be turned down at parsing or at applying; either way the row must keep its old
  // text.
  if (server.ParseDatabaseMessage(wire.data(), wire.size())) server.ApplyLastMessage();
  EXPECT_EQ(Text(server, "2000", kNodeBaseTableId, "Description"), "Desk A");
}

// The added rows form a chain by id: D1 has parent 101, which is S1, and S1 has parent 100, which
// is Z1. The zone look-up therefore climbs two steps from D1.
TEST_F(KernelDataMerge, LookupsFollowParentsZonesAndHardware) {
  CDatabaseMsg add;
  kdtest::NodeTable(add, {{"Z1", "Zone one", 4, 100},
                          {"S1", "Site", 0x20000, 101, 100},
                          {"D1", "Desk", 0x200, 102, 101, 0, "00-AA"},
                          {"D2", "Desk", 0x200, 103, 101, 0, "00-aa"}});
  ASSERT_TRUE(Deliver(server, add, DB_ADDNEW));
  const uint8_t* desk = server.FindRecord("d1", kNodeBaseTableId);
  ASSERT_NE(desk, nullptr);
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  EXPECT_EQ(CKernelData::RowText(nodes, server.GetParentNode(desk), "Number"), "S1");
  EXPECT_EQ(CKernelData::RowText(nodes, server.GetZoneOfNode(desk), "Number"), "Z1");
  // A zone at the top of the chain has no zone of its own.
  EXPECT_EQ(server.GetZoneOfNode(server.FindRecord("Z1", kNodeBaseTableId)), nullptr);
  // Hardware addresses compare without case, so 00-AA and 00-aa count as two holders, and the
  // search returns the first of them, D1.
  EXPECT_EQ(server.CountNodesWithMACAddress("00-AA"), 2);
  EXPECT_EQ(CKernelData::RowText(nodes, server.FindNodeByMACAddress("00-aA"), "Number"), "D1");
  EXPECT_EQ(server.GetNodeMACAddress("D2"), "00-aa");
  std::string number;
  EXPECT_TRUE(server.GetGroupNumber("desks", number));
  EXPECT_EQ(number, "2000");
  EXPECT_FALSE(server.GetGroupNumber("nosuch", number));

  CNodeBaseData out;
  const uint8_t* templ = server.FindTemplateNode(0x200, 0, out);
  ASSERT_NE(templ, nullptr);
  // The template row is read through out, the table filled by the call, not through the server's
  // own NodeBase table.
  EXPECT_EQ(CKernelData::RowText(&out, templ, "Description"), "Template");
  EXPECT_EQ(server.FindTemplateNode(0x4, 0, out), nullptr);  // no "Zone" template

  std::vector<const uint8_t*> rows;
  server.GetNodesByNumbers({"D2", "missing", "Z1"}, rows);
  // An unknown number is left out instead of giving a null entry, and the order asked for is kept:
  // D2 comes first and Z1 moves up to index 1.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(CKernelData::RowText(nodes, rows[1], "Number"), "Z1");
}

}  // namespace
