#include "DemoDatabase.h"
#include "NodeKinds.h"
#include "RawClient.h"
#include "ZlmConsole.h"
#include "RunningServer.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "messages/CStatusChangeMask.h"
#include "messages/CStatusNetMsg.h"
#include "net/CXRSockMgr.h"
#include "messages/StatusTables.h"
#include "TestEnvironment.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <strings.h>
#include <thread>

namespace {

using Message = ZlmConsole::Message;

using zlmtest::RunningServer;

// Port 0 lets the system pick a free port, so tests ask the server for its port after the start.
// The same options also go to CDemoDatabase::Build to work out the expected tables; a changed node
// count here therefore changes both sides of that comparison together.
ZlmServerOptions TestOptions(const std::string& file = "") {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 12;
  options.databaseFile = file;
  return options;
}

// Fixture that owns the socket manager behind its consoles. Consoles hold a raw pointer to the
// manager; they are locals of the test body, so they are gone before the fixture and its manager
// are destroyed. Keep it that way: a console stored in the fixture would have to be declared after
// the manager.
class ZlmServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the agent socket at a name inside a new temporary directory where the test creates
    // nothing. It is set before the manager and before a test body starts its server or child
    // program, and the 1 overwrites a value inherited from the environment.
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    manager = std::make_unique<CXRSockMgr>(0, "ZLMSERVERTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\ZlmServerTest");
  }

  // A console connected to the server (not logged in).
  std::unique_ptr<ZlmConsole> Console(uint16_t port) {
    // A failed connection is recorded but does not stop the test, and the console is returned all
    // the same. Tests that expect a login result other than 1 start from here instead of LoggedIn.
    auto console = std::make_unique<ZlmConsole>(manager.get(), port);
    EXPECT_TRUE(console->Connect());
    return console;
  }
  // Expects login result 1, which also means that the account is not logged in elsewhere: a second
  // login of a connected account answers 3. The check is not fatal, so the console comes back even
  // when the login was refused.
  std::unique_ptr<ZlmConsole> LoggedIn(uint16_t port, const char* name, const char* password) {
    auto console = Console(port);
    EXPECT_EQ(console->Login(name, password), 1) << name;
    return console;
  }

  std::unique_ptr<CXRSockMgr> manager;
};

// A change set of one NodeBase row of `from`, under its own key, with a new Description.
void NodeUpdate(CDatabaseMsg& from, const std::string& number, const std::string& description,
                CDatabaseMsg& changes) {
  // Table 76 is NodeBase. The assertion ends just this helper and not the calling test, so the
  // caller goes on with an empty change set although the failure is recorded.
  CBaseData* nodes = from.FindTableById(76);
  ASSERT_NE(nodes, nullptr);
  CBaseData* table = changes.AddEmptyTableCopy(nodes);
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") != number) continue;
    // The key is copied out first and added unchanged with the record, so the new row still goes
    // by the key of the existing node. Only the Description changes afterwards. A caller that
    // gives the row another Number must call BuildKeys itself, otherwise the key keeps naming the
    // old node.
    std::vector<uint8_t> key(nodes->GetKey(i), nodes->GetKey(i) + nodes->GetKeyLength());
    table->AddRecord(nodes->GetRecord(i), key.data());
    table->SetText("Description", description);
    return;
  }
  FAIL() << "no node " << number;
}

// Field of the NodeBase row with that Number ("<none>" / -1 without one).
std::string DescriptionOf(CDatabaseMsg& tables, const std::string& number) {
  CBaseData* nodes = tables.FindTableById(76);
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") == number) return nodes->GetText("Description");
  }
  return "<none>";
}
// The field is read only for a matching Number, and a failed read goes on searching. -1 thus means
// that no row gave a UniqueID; in the hang-up requests below the same value stands for every node.
int32_t UniqueIdOf(CDatabaseMsg& tables, const std::string& number) {
  CBaseData* nodes = tables.FindTableById(76);
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    int32_t uid = -1;
    if (nodes->GetText("Number") == number && nodes->GetLong("UniqueID", uid)) return uid;
  }
  return -1;
}

// Compares the text exactly, case included. An absent table counts as having no such row, so an
// expectation of false is also met when the table itself is not there.
bool HasRow(CDatabaseMsg& tables, int16_t tableId, const char* field, const std::string& value) {
  CBaseData* table = tables.FindTableById(tableId);
  for (int i = 0; table && i < table->GetRecordCount(); ++i) {
    table->SetCursor(i);
    if (table->GetText(field) == value) return true;
  }
  return false;
}

// The text starts right behind the header and runs to its first zero byte, which the message has
// to carry. A reply of no more than a header gives an empty string instead of a read past its end.
std::string ErrorText(const Message& reply) {
  if (reply.size() <= kMsgHeaderSize) return "";
  return std::string(reinterpret_cast<const char*>(reply.data() + kMsgHeaderSize));
}

// Builds a predicate for Take and Count. The action is captured by value, so the predicate stays
// valid after this call has returned.
ZlmConsole::Match Database(int16_t action) {
  return [action](const Message& m) { return ZlmConsole::IsDatabase(m, action); };
}

// The event-log query: an administrator above level 1 gets the matching events as table 100
// (DB_REFRESH); a level-1 administrator, a text outside the grammar and a text without its
// end are refused with 43 and a text.
TEST_F(ZlmServerTest, EventLogQueriesAreAnsweredOrRefused) {
  // Ten events one second apart, from 1781000000 to 1781000009. The expectation below that the
  // newest has TraceIndex 10 shows that the index counts from 1.
  ZlmServerOptions options = TestOptions();
  for (int i = 0; i < 10; ++i) options.eventTimes.push_back(1781000000 + i);
  RunningServer server(options);
  ASSERT_TRUE(server.started) << server.error;
  // Builds the query by hand so that it can also be malformed. Byte 0 is the message id, the
  // session code sits at 1, the total length at 5, and the text starts at 30. The 58 characters of
  // `newest` give 89 bytes with the closing zero and 88 without it; the length field agrees with
  // the real size in both cases, so the missing end is the one difference.
  const auto request = [](const ZlmConsole& console, const std::string& text, bool ended) {
    Message bytes(30 + text.size() + (ended ? 1 : 0), 0);
    bytes[0] = 18;
    WriteWire<int32_t>(bytes.data() + 1, console.session);
    WriteWire<int32_t>(bytes.data() + 5, int32_t(bytes.size()));
    WriteWire<int32_t>(bytes.data() + 13, 77);
    std::copy(text.begin(), text.end(), bytes.begin() + 30);
    return bytes;
  };
  const std::string newest = "SELECT TOP 4 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC";
  // The two accounts above level 1; their passwords equal their names. Each console is destroyed
  // at the end of its round, so admin can log in again below and get result 1 instead of the
  // question about a second login.
  for (const char* name : {"admin", "viewer"}) {
    auto console = LoggedIn(server->Port(), name, name);
    ASSERT_TRUE(console->SendNoWait(request(*console, newest, true)));
    auto answer = console->Take(Database(DB_REFRESH));
    ASSERT_TRUE(answer) << name;
    CDatabaseMsg rows;
    ASSERT_TRUE(rows.ParseWireMessage(answer->data(), answer->size()));
    CBaseData* events = rows.FindTableById(100);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->GetRecordCount(), 4);
    events->SetCursor(0);
    // The query sorts newest first, so row 0 must be the tenth event. Starting from 0 makes a
    // failed GetLong show up as a mismatch.
    int32_t index = 0;
    events->GetLong("TraceIndex", index);
    EXPECT_EQ(index, 10);
  }
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  auto guest = LoggedIn(server->Port(), "guest", "guest");
  // The requests are built here with the consoles' session codes, so both consoles must already be
  // logged in. Each entry breaks one rule: the level of the account, the grammar, or the closing
  // zero.
  const std::pair<ZlmConsole*, Message> refused[] = {
      {guest.get(), request(*guest, newest, true)},
      {admin.get(), request(*admin, newest + "; DELETE FROM TraceLog", true)},
      {admin.get(), request(*admin, newest, false)},
  };
  for (const auto& [console, bytes] : refused) {
    ASSERT_TRUE(console->SendNoWait(bytes));
    auto error = console->Take(ZlmConsole::Id(43));
    ASSERT_TRUE(error);
    EXPECT_FALSE(ErrorText(*error).empty());
  }
  // Counted after both of admin's refusals have arrived. This admin console is a new one, so the
  // rows answered to the earlier one cannot be among its messages.
  EXPECT_EQ(admin->Count(Database(DB_REFRESH)), 0u);
}

// Walks through one whole console session: reload, accepted change, two refused changes, then
// pushed status. The steps share the two logged-in consoles and the reloaded tables, and later
// change sets are cut from those tables, so the order matters.
TEST_F(ZlmServerTest, LoginReloadChangeBroadcastErrorsAndPushes) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  auto viewer = LoggedIn(server->Port(), "Viewer", "viewer");  // names compare without case
  EXPECT_GT(admin->session, 0);

  // The reload carries every table with every row of the database, and the relations.
  CDatabaseMsg tables;
  ASSERT_TRUE(admin->Reload(tables));
  EXPECT_EQ(tables.GetAction(), DB_ADDNEW);
  CDatabaseMsg expected;
  // The expected database is built in this process from the same options as the server's. Apart
  // from the scrambled passwords the build has to be repeatable, since the rows are compared byte
  // by byte.
  CDemoDatabase::Build(TestOptions(), expected);
  ASSERT_EQ(tables.GetTableCount(), expected.GetTableCount());
  for (int t = 0; t < expected.GetTableCount(); ++t) {
    CBaseData* want = expected.GetTable(t);
    // Tables are matched by their id, so their order in the reload does not matter. Rows are
    // matched by position, so the order of rows does.
    CBaseData* got = tables.FindTableById(want->GetTableId());
    ASSERT_NE(got, nullptr) << want->GetTableName();
    ASSERT_EQ(got->GetRecordCount(), want->GetRecordCount()) << want->GetTableName();
    // Must hold before the rows are copied below, because both copies use the expected record
    // length.
    ASSERT_EQ(got->GetRecordLength(), want->GetRecordLength()) << want->GetTableName();
    // Scrambled passwords differ from one scrambling to the next; the rest is identical.
    const int password = want->GetTableId() == 3 ? want->GetFieldIndex("AdminPassword") : -1;
    for (int r = 0; r < want->GetRecordCount(); ++r) {
      Message a(got->GetRecord(r), got->GetRecord(r) + want->GetRecordLength());
      Message b(want->GetRecord(r), want->GetRecord(r) + want->GetRecordLength());
      // Both copies get zeros over the password field, so the comparison skips its contents while
      // the bytes around it are still checked. Tables other than 3 keep -1 here and are compared
      // whole.
      if (password >= 0) {
        const size_t at = want->GetFieldOffset(password);
        std::fill_n(a.begin() + at, want->GetFieldSizeByIndex(password), 0);
        std::fill_n(b.begin() + at, want->GetFieldSizeByIndex(password), 0);
      }
      ASSERT_EQ(a, b) << want->GetTableName() << " row " << r;
    }
  }
  EXPECT_EQ(tables.GetRelationCount(), expected.GetRelationCount());
  EXPECT_GT(tables.GetRelationCount(), 40);
  // The session code a login returns is the UniqueID of the administrator's own node, which for
  // admin is 9001.
  EXPECT_EQ(UniqueIdOf(tables, "9001"), admin->session);

  // A change set: acknowledged with its AckNumber, then announced to every console.
  CDatabaseMsg changes;
  NodeUpdate(tables, "2000", "Renamed", changes);
  Message ack = admin->SendChanges(changes, DB_UPDATE);
  ASSERT_FALSE(ack.empty());
  EXPECT_EQ(ack[0], 16);
  EXPECT_NE(ack[offsetof(MSG_HEADER, AckNumber)], 0);
  // The sender gets the announcement as well as its acknowledgement. The header of each copy
  // carries the session code of the console that receives it, so the two announcements are not the
  // same bytes.
  for (ZlmConsole* console : {admin.get(), viewer.get()}) {
    auto announced = console->Take(Database(DB_UPDATE));
    ASSERT_TRUE(announced);
    EXPECT_EQ(ReadWire<int32_t>(announced->data() + offsetof(MSG_HEADER, code)), console->session);
    CDatabaseMsg rows;
    ASSERT_TRUE(rows.ParseWireMessage(announced->data(), announced->size()));
    EXPECT_EQ(DescriptionOf(rows, "2000"), "Renamed");
    EXPECT_GT(rows.GetRelationCount(), 40);
  }

  // A row that does not exist, and any change by a level-2 administrator: 43 with a text.
  CDatabaseMsg bad;
  // Starts from the real row of 2001, then changes its Number and rebuilds the keys. Without
  // BuildKeys the row would still carry the key of 2001, which does exist.
  NodeUpdate(tables, "2001", "x", bad);
  bad.GetTable(0)->MoveFirst();
  bad.GetTable(0)->SetText("Number", "nosuch");
  bad.GetTable(0)->BuildKeys(false);
  Message error = admin->SendChanges(bad, DB_UPDATE);
  ASSERT_FALSE(error.empty());
  EXPECT_EQ(error[0], 43);
  EXPECT_NE(ErrorText(error).find("does not exist"), std::string::npos) << ErrorText(error);

  CDatabaseMsg byViewer;
  NodeUpdate(tables, "2001", "Viewer was here", byViewer);
  Message refused = viewer->SendChanges(byViewer, DB_UPDATE);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0], 43);
  EXPECT_NE(ErrorText(refused).find("permission"), std::string::npos) << ErrorText(refused);

  // Pushed status reaches every console and reads back through the shared message classes.
  EXPECT_EQ(server->Control("push24 2000 0x400 0x40101 0x400 5"), "OK");
  // The node number and the last argument of the push, 5, come back as nodeNumber and callId. The
  // message is parsed with the shared class and not by offsets, so the test also covers that the
  // server's bytes fit that class.
  for (ZlmConsole* console : {admin.get(), viewer.get()}) {
    auto bytes = console->Take(ZlmConsole::Id(24));
    ASSERT_TRUE(bytes);
    CDistributionStatusMsg status;
    ASSERT_TRUE(status.Parse(bytes->data(), bytes->size()));
    EXPECT_EQ(status.nodeNumber, "2000");
    EXPECT_EQ(status.stateWord, uint32_t(TEL_STATE_TALKING));
    EXPECT_EQ(status.nodeWord,
              uint32_t(TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL));
    EXPECT_EQ(status.callId, 5);
    EXPECT_EQ(status.callType, 1u);
  }
  EXPECT_EQ(server->Control("push76 2000 conversations 3 F_CONV_STATE=1 F_CONV_BANDWIDTH=768000"),
            "OK");
  for (ZlmConsole* console : {admin.get(), viewer.get()}) {
    auto bytes = console->Take(ZlmConsole::Id(76));
    ASSERT_TRUE(bytes);
    CStatusNetMsg report;
    ASSERT_TRUE(report.Parse(bytes->data(), bytes->size()));
    EXPECT_EQ(report.GetNodeName(), "2000");
    // The report says twice what changed: the mask names the tables and fields, and the table
    // carries the values. Both are checked, since one could be right without the other. The 3 in
    // the command is the conversation id, which returns as ConvID.
    CStatusChangeMask mask(report.GetMask());
    EXPECT_TRUE(mask.IsTableChanged(STATUS_TABLE_CONVERSATIONS));
    EXPECT_TRUE(mask.IsFieldChanged(STATUS_TABLE_CONVERSATIONS, 4));  // bandwidth
    CBaseData* conversations = report.GetTables()->FindTableById(STATUS_TABLE_CONVERSATIONS);
    ASSERT_NE(conversations, nullptr);
    ASSERT_EQ(conversations->GetRecordCount(), 1);
    conversations->MoveFirst();
    int32_t convId = 0, bandwidth = 0;
    uint8_t state = 0;
    ASSERT_TRUE(conversations->GetLong("ConvID", convId));
    ASSERT_TRUE(conversations->GetByte("F_CONV_STATE", state));
    ASSERT_TRUE(conversations->GetLong("F_CONV_BANDWIDTH", bandwidth));
    EXPECT_EQ(convId, 3);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(bandwidth, 768000);
  }
}

// What the console reads off the demo database: each administrator's own node (the first
// NodeBase row of mask 1 described by the login name) gives the session code and keys its
// Admin row; every node kind has exactly one template, Numbered by the kind's name.
// The record grids' tables: the console shows them read-only below level 3, but the server is
// the gate. An addition, an update and a deletion by the level-2 viewer are refused with 43 and
// a text.
TEST_F(ZlmServerTest, TheViewersChangesToTheGridTablesAreRefused) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto viewer = LoggedIn(server->Port(), "viewer", "viewer");
  CDatabaseMsg tables;
  ASSERT_TRUE(viewer->Reload(tables));
  // Five tables times three actions, fifteen change sets in all. The permission text is checked as
  // well as the id, because 43 is also the answer to other errors, such as a row that does not
  // exist.
  for (int16_t id : {44, 68, 71, 73, 100}) {
    CBaseData* table = tables.FindTableById(id);
    ASSERT_NE(table, nullptr) << id;
    for (int16_t action : {DB_ADDNEW, DB_UPDATE, DB_DELETE}) {
      SCOPED_TRACE(std::to_string(id) + " action " + std::to_string(action));
      CDatabaseMsg changes;
      CBaseData* copy = changes.AddEmptyTableCopy(table);
      // A table without rows still needs one row in the change set, so a blank record stands in
      // for it. That way empty tables are tested too and not passed over.
      if (table->GetRecordCount() > 0)
        copy->AddRecord(table->GetRecord(0), table->GetKey(0));
      else
        copy->AddRecord();
      Message refused = viewer->SendChanges(changes, action);
      ASSERT_FALSE(refused.empty());
      EXPECT_EQ(refused[0], 43);
      EXPECT_NE(ErrorText(refused).find("no permission"), std::string::npos) << ErrorText(refused);
    }
  }
}

// Any administrator keeps its own node-status tabs and their members; another
// administrator's tabs, and a set mixing its own tabs with other rows, stay refused.
TEST_F(ZlmServerTest, TheViewerKeepsItsOwnStatusTabs) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  auto viewer = LoggedIn(server->Port(), "viewer", "viewer");
  CDatabaseMsg tables;
  ASSERT_TRUE(viewer->Reload(tables));
  // Adds one row of table 36 to a set, with the layout taken from the reloaded tables. The keys
  // are built last, once the fields are filled in.
  auto tabRow = [&](CDatabaseMsg& set, const std::string& parent, int16_t index) {
    CBaseData* rows = set.AddEmptyTableCopy(tables.FindTableById(36));
    rows->AddRecord();
    rows->SetText("ParentNumber", parent);
    rows->SetShort("TabIndex", index);
    rows->SetText("Name", "Watch");
    rows->BuildKeys(true);
  };
  CDatabaseMsg own;
  // 9002 is the viewer's own node, 9001 that of admin. The parent number decides whether a tab
  // counts as the viewer's own.
  tabRow(own, "9002", 0);
  Message ack = viewer->SendChanges(own, DB_ADDNEW);
  ASSERT_FALSE(ack.empty());
  EXPECT_EQ(ack[0], 16) << ErrorText(ack);
  for (ZlmConsole* console : {admin.get(), viewer.get()}) {
    auto announced = console->Take(Database(DB_ADDNEW));
    ASSERT_TRUE(announced);
    CDatabaseMsg rows;
    ASSERT_TRUE(rows.ParseWireMessage(announced->data(), announced->size()));
    EXPECT_TRUE(HasRow(rows, 36, "ParentNumber", "9002"));
  }
  CDatabaseMsg members;
  // Table 35 holds the members of the tabs. The row names the viewer's node as its parent, which
  // puts it under the same exception as the tab itself.
  CBaseData* member = members.AddEmptyTableCopy(tables.FindTableById(35));
  member->AddRecord();
  member->SetText("ParentNumber", "9002");
  member->SetText("MemberNumber", "2000");
  member->BuildKeys(true);
  Message memberAck = viewer->SendChanges(members, DB_ADDNEW);
  ASSERT_FALSE(memberAck.empty());
  EXPECT_EQ(memberAck[0], 16) << ErrorText(memberAck);

  // Two ways to step outside the exception: a tab under admin's node, and a set whose first table
  // would be accepted alone but which also holds a NodeBase row. The second shows that one foreign
  // row gets the whole set refused.
  CDatabaseMsg others;
  tabRow(others, "9001", 7);
  CDatabaseMsg mixed;
  tabRow(mixed, "9002", 1);
  NodeUpdate(tables, "2001", "Viewer was here", mixed);
  for (CDatabaseMsg* set : {&others, &mixed}) {
    Message refused = viewer->SendChanges(*set, DB_ADDNEW);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0], 43);
    EXPECT_NE(ErrorText(refused).find("no permission"), std::string::npos) << ErrorText(refused);
  }
}

// Follows the console's lookups in two stages. The accounts are checked over a real login and
// reload, because the session code is compared with the node's UniqueID. The templates and boards
// need no session, so they are read from a database built directly in the test.
TEST_F(ZlmServerTest, DemoDatabaseHoldsWhatTheConsoleLooksUp) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  struct Account {
    const char* name;
    const char* password;
    uint8_t level;
  };
  for (const Account& account : {Account{"admin", "admin", 3}, Account{"viewer", "viewer", 2},
                                 Account{"guest", "guest", 1}}) {
    auto console = LoggedIn(server->Port(), account.name, account.password);
    CDatabaseMsg tables;
    ASSERT_TRUE(console->Reload(tables));
    CBaseData* nodes = tables.FindTableById(76);
    CBaseData* admins = tables.FindTableById(3);
    ASSERT_TRUE(nodes && admins);
    std::string own;
    // Stops at the first match, since the loop ends as soon as `own` is filled.
    for (int i = 0; i < nodes->GetRecordCount() && own.empty(); ++i) {
      nodes->SetCursor(i);
      int64_t mask = 0;
      nodes->GetInt64("NodeTypeMask", mask);
      if (mask == 1 && strcasecmp(nodes->GetText("Description").c_str(), account.name) == 0) {
        own = nodes->GetText("Number");
        int32_t uid = 0;
        nodes->GetLong("UniqueID", uid);
        EXPECT_EQ(uid, console->session) << account.name;
      }
    }
    ASSERT_FALSE(own.empty()) << account.name;
    // AdminName holds the Number of the administrator's node and not the login name, hence the
    // comparison with `own`. Counting the matches catches a second row for the same administrator
    // as well as a missing one.
    int keyed = 0;
    for (int i = 0; i < admins->GetRecordCount(); ++i) {
      admins->SetCursor(i);
      if (admins->GetText("AdminName") != own) continue;
      ++keyed;
      uint8_t level = 0;
      admins->GetByte("AdminLevel", level);
      EXPECT_EQ(level, account.level) << account.name;
    }
    EXPECT_EQ(keyed, 1) << account.name;
  }

  CDatabaseMsg tables;
  CDemoDatabase::Build(TestOptions(), tables);
  CBaseData* nodes = tables.FindTableById(76);
  for (const NodeKind& kind : NodeKinds()) {
    // Numbers are compared without case, and the count must end at exactly 1, so a missing
    // template fails just as a duplicate does. The mask has the single bit of the kind: a kind
    // with bit 9 needs mask 512.
    int matches = 0;
    for (int i = 0; i < nodes->GetRecordCount(); ++i) {
      nodes->SetCursor(i);
      if (strcasecmp(nodes->GetText("Number").c_str(), kind.name) != 0) continue;
      ++matches;
      int64_t mask = 0;
      nodes->GetInt64("NodeTypeMask", mask);
      EXPECT_EQ(mask, int64_t(1) << kind.bit) << kind.name;
      EXPECT_EQ(nodes->GetText("Description"), "Template") << kind.name;
    }
    EXPECT_EQ(matches, 1) << kind.name;
  }

  // Machines of the families told apart by board have a hardware row with a board the
  // console knows for that family.
  CBaseData* hardware = tables.FindTableById(126);
  // Keyed by node type mask: bits 9, 12 and 13 give 512, 4096 and 8192. Nodes with another mask
  // are passed over below, and so are the templates.
  const std::map<int64_t, std::vector<int>> knownBoards = {
      {int64_t(1) << 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {int64_t(1) << 12, {9, 10, 11, 12, 14}},
      {int64_t(1) << 13, {12, 13, 14}}};
  std::map<int64_t, int> seen;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    int64_t mask = 0;
    nodes->GetInt64("NodeTypeMask", mask);
    auto known = knownBoards.find(mask);
    if (known == knownBoards.end() || nodes->GetText("Description") == "Template") continue;
    const std::string mac = nodes->GetText("MACAddress");
    // Stays -1 when no hardware row has the node's MAC address. No list of known boards holds -1,
    // so a machine without a hardware row fails the check below.
    int16_t board = -1;
    for (int h = 0; h < hardware->GetRecordCount(); ++h) {
      hardware->SetCursor(h);
      if (hardware->GetText("HWUniqueID") == mac) hardware->GetShort("BoardType", board);
    }
    EXPECT_NE(std::find(known->second.begin(), known->second.end(), board), known->second.end())
        << nodes->GetText("Number") << " board " << board;
    // Counts the machines checked in each family. The comparison of sizes after the loop makes
    // sure that all three families had at least one; without it a database lacking a family would
    // pass unnoticed.
    ++seen[mask];
  }
  EXPECT_EQ(seen.size(), knownBoards.size());
}

TEST_F(ZlmServerTest, CreateAssignsUniqueIdsAndDeleteCascades) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  CDatabaseMsg tables;
  ASSERT_TRUE(admin->Reload(tables));

  CDatabaseMsg create;
  // The template row "DeskTop" serves as the pattern for the new node. It gets its own Number and
  // a UniqueID of -1 for the server to replace, and the keys are rebuilt so that they name 4000
  // and not the template.
  NodeUpdate(tables, "DeskTop", "New desk", create);
  CBaseData* row = create.GetTable(0);
  row->MoveFirst();
  row->SetText("Number", "4000");
  row->SetLong("UniqueID", -1);
  row->BuildKeys(false);
  Message ack = admin->SendChanges(create, DB_CREATENEW);
  ASSERT_FALSE(ack.empty());
  EXPECT_EQ(ack[0], 16);
  // The set is sent as DB_CREATENEW but announced as DB_ADDNEW. The assigned UniqueID is read from
  // that announcement, because the acknowledgement comes before it and is checked just for its id.
  auto added = admin->Take(Database(DB_ADDNEW));
  ASSERT_TRUE(added);
  CDatabaseMsg rows;
  ASSERT_TRUE(rows.ParseWireMessage(added->data(), added->size()));
  EXPECT_GT(UniqueIdOf(rows, "4000"), 0);

  // Deleting a node takes its rows in the tables keyed by its Number.
  CDatabaseMsg remove;
  NodeUpdate(tables, "2000", "", remove);
  ack = admin->SendChanges(remove, DB_DELETE);
  ASSERT_FALSE(ack.empty());
  EXPECT_EQ(ack[0], 16);
  ASSERT_TRUE(admin->Take(Database(DB_DELETE)));
  ASSERT_TRUE(admin->Reload(tables));
  // The second reload is checked in the node table and in two tables that refer to nodes, one by
  // Number and one by MemberNumber. Node 4000 must still be there, so the cascade has not taken
  // rows of another node.
  EXPECT_FALSE(HasRow(tables, 76, "Number", "2000"));
  EXPECT_FALSE(HasRow(tables, 49, "Number", "2000"));
  EXPECT_FALSE(HasRow(tables, 58, "MemberNumber", "2000"));
  EXPECT_TRUE(HasRow(tables, 76, "Number", "4000"));
}

TEST_F(ZlmServerTest, BroadcastFirstOrderAndScriptedReplies) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  CDatabaseMsg tables;
  ASSERT_TRUE(admin->Reload(tables));
  CDatabaseMsg changes;
  NodeUpdate(tables, "2001", "First", changes);

  // Rows before the acknowledgement: they are handed over before the wait ends.
  ASSERT_EQ(server->Control("order broadcast"), "OK");
  Message ack = admin->SendChanges(changes, DB_UPDATE);
  ASSERT_FALSE(ack.empty());
  EXPECT_EQ(ack[0], 16);
  // The row must already be waiting when SendChanges returns. Take with a timeout of 0 confirms
  // it: a broadcast that came after the acknowledgement could be missed here.
  EXPECT_EQ(admin->Count(Database(DB_UPDATE)), 1u);
  ASSERT_TRUE(admin->Take(Database(DB_UPDATE), 0));

  ASSERT_EQ(server->Control("refuse Database is locked"), "OK");
  Message refused = admin->SendChanges(changes, DB_UPDATE);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0], 43);
  EXPECT_EQ(ErrorText(refused), "Database is locked");

  ASSERT_EQ(server->Control("loginresult 7"), "OK");
  // Admin is still logged in, so without the script this login would answer 3. The script serves
  // one login: the two after it get the ordinary results 10 and 9 again.
  EXPECT_EQ(Console(server->Port())->Login("admin", "admin"), 7);
  // Credentials not taken: 10 for a wrong password, 9 for an unknown name; the console asks again.
  EXPECT_EQ(Console(server->Port())->Login("admin", "nope"), 10);
  EXPECT_EQ(Console(server->Port())->Login("nobody", "admin"), 9);
}

// Result 3 is a question and leaves the first console connected; the third argument of Login is
// the answer that takes the session over. The first console then gets a register reply (message 8)
// with result 4 and after that sees its connection end.
TEST_F(ZlmServerTest, SecondLoginAsksThenTakesOver) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto first = LoggedIn(server->Port(), "admin", "admin");
  auto second = Console(server->Port());
  EXPECT_EQ(second->Login("admin", "admin"), 3);
  EXPECT_EQ(second->loggedIp.rfind("127.", 0), 0u) << second->loggedIp;
  EXPECT_EQ(second->Login("admin", "admin", true), 1);
  auto told = first->Take(ZlmConsole::Id(8));
  ASSERT_TRUE(told);
  CRegisterReplyMsg reply;
  ASSERT_TRUE(reply.ParseMessage(told->data(), told->size()));
  EXPECT_EQ(reply.GetResult(), 4);
  EXPECT_TRUE(first->Take(ZlmConsole::ConnectionState(0)));
}

// The calls the server runs, as "number:callid" texts.
std::set<std::string> RunningCalls(CZlmServer& server) {
  // An entry such as "2000:5:x" loses the part after its last colon and becomes "2000:5". An
  // answer that does not start with OK is split from its first character, so the words of an error
  // text end up in the set and the comparison fails instead of passing as no calls.
  std::string answer = server.Control("calls");
  std::set<std::string> calls;
  std::istringstream in(answer.substr(answer.rfind("OK", 0) == 0 ? 2 : 0));
  for (std::string word; in >> word;) calls.insert(word.substr(0, word.rfind(':')));
  return calls;
}

// The message id is tested first, so Parse sees only messages of type 24. The destroy bit and the
// call id must both match, because other status of the same call also comes as type 24.
ZlmConsole::Match Destroyed(int32_t callId) {
  return [callId](const Message& m) {
    CDistributionStatusMsg status;
    return m[0] == 24 && status.Parse(m.data(), m.size()) &&
           (status.nodeWord & TEL_DESTROY_CALL) != 0 && status.callId == callId;
  };
}

// Waits (bounded) until the recorded requests hold the text.
bool Recorded(CZlmServer& server, const std::string& text) {
  // Up to 500 looks 10 ms apart, about five seconds. It is needed after SendNoWait, which returns
  // before the server has handled the request.
  for (int i = 0; i < 500; ++i) {
    if (server.Control("recorded").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Hang-up requests name {node UniqueID, call id}; call id -1 is every call of the node and
// (-1, -1) every call on the server. Node 2000 runs calls a and b, node 2001 call c.
TEST_F(ZlmServerTest, HangUpRequestsEndTheirCalls) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, char>> pairs;  // node ("" = -1), call a/b/c, '-' = -1,
                                                      // 'x' = an id no call has
    std::string ended;                                // calls that end
    bool ownCode = true;
  };
  const Case cases[] = {
      {"one call by its id", {{"2000", 'a'}}, "a"},
      {"every call of a node", {{"2000", '-'}}, "ab"},
      {"every call on the server", {{"", '-'}}, "abc"},
      {"a wrong call id is ignored", {{"2000", 'x'}, {"2001", 'c'}}, "c"},
      {"another session's code is ignored", {{"", '-'}}, "", false},
  };
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  CDatabaseMsg tables;
  ASSERT_TRUE(admin->Reload(tables));
  // Each case starts three calls of its own and hangs up what is left at its end, so the next one
  // again begins with none. The server and the admin login are shared by all cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<char, int32_t> ids;
    std::map<char, std::string> nodes = {{'a', "2000"}, {'b', "2000"}, {'c', "2001"}};
    for (char call : {'a', 'b', 'c'}) {
      std::string answer = server->Control("call " + nodes[call]);
      ASSERT_EQ(answer.rfind("OK ", 0), 0u) << answer;
      // The id follows the three characters "OK ", so "OK 17" gives 17.
      ids[call] = std::stoi(answer.substr(3));
    }
    ASSERT_EQ(RunningCalls(*server).size(), 3u);
    CRemoteCallOnHookMsg request;
    request.SessionCode = c.ownCode ? admin->session : admin->session + 1;
    for (const auto& [node, call] : c.pairs) {
      const int32_t uid = *node == '\0' ? -1 : UniqueIdOf(tables, node);
      // '-' sends the wildcard -1. 'x' adds 999 to the id of call a, which puts it well beyond the
      // three calls running; with a at 1 it asks for 1000.
      request.AddCall(uid, call == '-' ? -1 : call == 'x' ? ids['a'] + 999 : ids[call]);
    }
    const uint8_t* built = request.BuildMessage();
    ASSERT_NE(built, nullptr);
    ASSERT_TRUE(admin->SendNoWait(Message(built, built + request.GetMessageLength())));
    // Each ended call is announced as destroyed on its node.
    for (char call : c.ended) ASSERT_TRUE(admin->Take(Destroyed(ids[call]))) << call;
    // A request with a foreign code ends no call, so no announcement shows that the server has
    // dealt with it. Waiting for its record keeps the check of the running calls from looking too
    // early. In the case with the wrong id, the end of call c does the same job.
    if (!c.ownCode) ASSERT_TRUE(Recorded(*server, "[hangup with code"));
    std::set<std::string> left;
    for (char call : {'a', 'b', 'c'})
      if (c.ended.find(call) == std::string::npos)
        left.insert(nodes[call] + ":" + std::to_string(ids[call]));
    EXPECT_EQ(RunningCalls(*server), left);
    EXPECT_EQ(server->Control("hangup 2000 " + std::to_string(ids['a'] + 999)), "ERR no call");
    // Ends the survivors through the control channel. "2000:5" is split at its colon into node
    // 2000 and call 5.
    for (const std::string& running : left) {
      const std::string node = running.substr(0, running.find(':'));
      server->Control("hangup " + node + " " + running.substr(running.find(':') + 1));
    }
    EXPECT_TRUE(RunningCalls(*server).empty());
    ASSERT_EQ(server->Control("clear"), "OK");
  }
}

// Requests carry the session code of their login: a change set with another code is refused
// with a text, a reload or backup with another code is ignored.
TEST_F(ZlmServerTest, RequestsWithAnotherSessionCodeAreRefused) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto admin = LoggedIn(server->Port(), "admin", "admin");
  CDatabaseMsg tables;
  ASSERT_TRUE(admin->Reload(tables));
  const int32_t own = admin->session;

  // The console stamps its requests with this member, so changing it makes the next change set
  // carry a foreign code. The real value is kept in `own` for the check at the end.
  admin->session = own + 1;
  CDatabaseMsg changes;
  NodeUpdate(tables, "2002", "Not mine", changes);
  Message refused = admin->SendChanges(changes, DB_UPDATE);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0], 43);
  EXPECT_EQ(ErrorText(refused),
            "Session code " + std::to_string(own + 1) + " is not the code of this session");

  // Value 0 builds message 5, the reload, and 8 builds message 18, the backup. Both are just a
  // header with code 0, and the length field equals the header size.
  for (int32_t moreInfo : {0, 8}) {  // reload, backup
    Message request(kMsgHeaderSize, 0);
    request[0] = moreInfo == 0 ? 5 : 18;
    WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, code), 0);
    WriteWire<int32_t>(request.data() + kMsgLengthOffset, int32_t(kMsgHeaderSize));
    WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, MoreInfo), moreInfo);
    ASSERT_TRUE(admin->SendNoWait(request));
  }
  // Waits for the backup, which was sent last. Both requests went over one connection in order, so
  // once the backup is recorded the reload has been handled too and a single look is enough for
  // it.
  ASSERT_TRUE(Recorded(*server, "[backup with code 0]"));
  EXPECT_NE(server->Control("recorded").find("[reload with code 0]"), std::string::npos);
  EXPECT_NE(server->Control("recorded").find("[change with code"), std::string::npos);
  EXPECT_EQ(admin->Count(Database(DB_ADDNEW)), 0u);

  // With the right code restored the reload works again, so the refusals did not cost the session.
  // Node 2002 still has its first description, so the refused change was not applied in part.
  admin->session = own;
  ASSERT_TRUE(admin->Reload(tables));
  EXPECT_EQ(DescriptionOf(tables, "2002"), "Endpoint 2002");
}

TEST_F(ZlmServerTest, MalformedMessagesDropOnlyTheirConnection) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started) << server.error;
  auto good = LoggedIn(server->Port(), "admin", "admin");

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // A header of 30 bytes that gives its own length as 10, less than the header itself. The next
  // case copies it and changes only the length, to 2147483647.
  std::vector<uint8_t> shortLength(30, 0);
  shortLength[0] = 1;
  WriteWire<int32_t>(shortLength.data() + 5, 10);
  cases.push_back({"length below the header", shortLength});
  std::vector<uint8_t> huge = shortLength;
  WriteWire<int32_t>(huge.data() + 5, 0x7FFFFFFF);
  cases.push_back({"absurd length", huge});
  // The length of 80 matches the bytes sent, so the frame itself is complete and the server has to
  // refuse the contents. The field at 9 is the inflated size: 80 here, while the login below
  // claims 5000. The hang-up is copied from this one and keeps 80.
  std::vector<uint8_t> garbage(80, 0xEE);
  garbage[0] = 18;
  WriteWire<int32_t>(garbage.data() + 5, 80);
  WriteWire<int32_t>(garbage.data() + 9, 80);
  cases.push_back({"database message with garbage blocks", garbage});
  std::vector<uint8_t> login = garbage;
  login[0] = 8;
  WriteWire<int32_t>(login.data() + 9, 5000);
  cases.push_back({"login that does not inflate", login});
  std::vector<uint8_t> hangUp = garbage;
  hangUp[0] = kRemoteCallOnHookMsgId;
  cases.push_back({"hang-up with garbage blocks", hangUp});
  // An empty change set turned into a hang-up by its id alone: the blocks are well formed but name
  // no call. The bytes are copied into a vector before the id is changed, since the built buffer
  // belongs to the message.
  CDatabaseMsg empty;
  const uint8_t* header = empty.BuildWireMessage(DB_UPDATE, 0, true);
  std::vector<uint8_t> noPairs(header, header + empty.GetWireLength());
  noPairs[0] = kRemoteCallOnHookMsgId;
  cases.push_back({"hang-up without a pair", noPairs});

  for (const Case& c : cases) {
    RawClient bad(server->Port());
    ASSERT_TRUE(bad.Connected()) << c.name;
    ASSERT_TRUE(bad.Send(c.bytes)) << c.name;
    EXPECT_TRUE(bad.WaitClosed()) << c.name;
  }
  // The console that was logged in before the bad connections must still get its full reload of
  // 132 tables. The last check makes sure that it did not see its connection end in the meantime.
  CDatabaseMsg tables;
  EXPECT_TRUE(good->Reload(tables));
  EXPECT_EQ(tables.GetTableCount(), 132);
  EXPECT_EQ(good->Count(ZlmConsole::ConnectionState(0)), 0u);
}

TEST_F(ZlmServerTest, ChangesSurviveARestart) {
  const std::string file = zlmtest::MakeTempDir("zlmserver") + "/demo.zlmdb";
  {
    // The inner block destroys the first server before the second opens the same file, so the
    // change can only come from that file. The acknowledgement is awaited before the block ends.
    RunningServer server(TestOptions(file));
    ASSERT_TRUE(server.started) << server.error;
    auto admin = LoggedIn(server->Port(), "admin", "admin");
    CDatabaseMsg tables;
    ASSERT_TRUE(admin->Reload(tables));
    CDatabaseMsg changes;
    NodeUpdate(tables, "2003", "Kept", changes);
    Message ack = admin->SendChanges(changes, DB_UPDATE);
    ASSERT_FALSE(ack.empty());
    EXPECT_EQ(ack[0], 16);
  }
  RunningServer again(TestOptions(file));
  ASSERT_TRUE(again.started) << again.error;
  auto admin = LoggedIn(again->Port(), "admin", "admin");
  CDatabaseMsg tables;
  ASSERT_TRUE(admin->Reload(tables));
  EXPECT_EQ(DescriptionOf(tables, "2003"), "Kept");
  // Relations are not part of the changed rows, so their count shows that the rest of the database
  // came back from the file too.
  EXPECT_GT(tables.GetRelationCount(), 40);
}

// How long the start takes is measured in bench/zlmserver_bench; here only a hang is caught.
TEST_F(ZlmServerTest, ProgramWithTenThousandNodesStartsAndServesTheReload) {
  const std::string dir = zlmtest::MakeTempDir("zlmserverprog");
  const std::string portFile = dir + "/port";
  auto begin = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(ZLMSERVER_PATH, ZLMSERVER_PATH, "--address", "127.0.0.2", "--port", "0", "--agent-port",
            "0", "--nodes", "10000", "--port-file", portFile.c_str(), "--control", "none",
            "--trace", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // 0 means not known yet. A missing or still empty file fails the read and is tried again after
  // 20 ms, up to 180 seconds after the fork.
  uint16_t port = 0;
  while (port == 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(180)) {
    std::ifstream in(portFile);
    int value = 0;
    if (in >> value)
      port = uint16_t(value);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(port, 0);
  {
    auto admin = LoggedIn(port, "admin", "admin");
    CDatabaseMsg tables;
    ASSERT_TRUE(admin->Reload(tables));
    // At least and not exactly 10000, because the table also holds the administrators' nodes and
    // the templates.
    EXPECT_GE(tables.FindTableById(76)->GetRecordCount(), 10000);
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// The stand-in program started on 127.0.0.2 with its trace output in a file.
class ServerProgram {
 public:
  // The caller's arguments are put together before the fork and go at the end of the list. The
  // constructor returns once the port is known or after the wait has run out, so tests must check
  // that port is not 0 before they connect.
  explicit ServerProgram(std::vector<std::string> extra) {
    const std::string dir = zlmtest::MakeTempDir("zlmservertrace");
    const std::string portFile = dir + "/port";
    log = dir + "/trace.log";
    std::vector<std::string> args = {ZLMSERVER_PATH, "--address", "127.0.0.2", "--port", "0",
                                     "--port-file",  portFile,    "--control", "none"};
    args.insert(args.end(), extra.begin(), extra.end());
    m_child = ::fork();
    if (m_child == 0) {
      // The pointers refer to the strings in `args`, which live on until execv replaces the
      // process; the list must end in a null pointer. Redirecting stderr comes before execv,
      // because the open descriptor is carried over into the program.
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      FILE* out = std::freopen(log.c_str(), "w", stderr);
      (void)out;
      ::execv(ZLMSERVER_PATH, argv.data());
      ::_exit(127);
    }
    // 1500 tries 20 ms apart, about 30 seconds. On a timeout port simply stays 0.
    for (int i = 0; i < 1500 && port == 0; ++i) {
      std::ifstream in(portFile);
      int value = 0;
      if (in >> value)
        port = uint16_t(value);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Asks the program to end and waits for it, so no process outlives the test. The check for
  // m_child <= 0 matters after a failed fork: kill with -1 would signal every process the user may
  // signal.
  ~ServerProgram() {
    if (m_child <= 0) return;
    ::kill(m_child, SIGTERM);
    int status = 0;
    ::waitpid(m_child, &status, 0);
  }
  // Reads the file anew on each call, so a later call also sees what the running program has
  // written since.
  std::string Log() const {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string log;
  uint16_t port = 0;

 private:
  pid_t m_child = -1;
};

// Without XDG_RUNTIME_DIR the program makes its control socket in a folder of its own (mode
// 0700) below TMPDIR and prints where; a folder of that name that others may enter is not used.
// Control and Reset answer whether or not Run serves: in the caller's thread between Start
// and Run (they used to wait for a Run that had not begun and answer "ERR the server did not
// answer"), in the server thread while it serves, even from the first moment of its thread,
// and in the caller's thread again once Run has ended.
TEST(ZlmServerControl, AnswersBeforeWhileAndAfterRunServes) {
  ZlmServerOptions options = TestOptions();
  // Reset is refused by a server made without this option.
  options.resettable = true;
  CZlmServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  EXPECT_EQ(server.Control("loginresult 7"), "OK");
  EXPECT_TRUE(server.Reset());
  EXPECT_EQ(server.Control("sessions"), "OK");

  std::thread serving([&server] { server.Run(); });
  // The first rounds may run before the new thread has reached Run, the later ones while it
  // serves, so the loop also crosses the change from one to the other.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(server.Control("loginresult 7"), "OK");
    EXPECT_TRUE(server.Reset());
  }
  // Stop makes Run return, and join waits for that. Only then is it certain that the last two
  // calls are answered in this thread.
  server.Stop();
  serving.join();
  EXPECT_EQ(server.Control("sessions"), "OK");
  EXPECT_TRUE(server.Reset());
}

TEST(ZlmServerProgram, ControlSocketWithoutARuntimeFolder) {
  for (bool squatted : {false, true}) {
    SCOPED_TRACE(squatted ? "folder open to others" : "fresh");
    const std::string tmp = zlmtest::MakeTempDir("controltmp");
    // The folder name ends in the user id. The test creates it beforehand in the second round to
    // see the program turn to another one.
    const std::string own = tmp + "/zlmserver-" + std::to_string(::getuid());
    if (squatted) {
      ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
      // A separate chmod, because the mode given to mkdir is cut by the umask while chmod sets
      // 0755 exactly.
      ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    }
    const std::string out = tmp + "/stdout";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::unsetenv("XDG_RUNTIME_DIR");
      ::setenv("TMPDIR", tmp.c_str(), 1);
      if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
      ::execl(ZLMSERVER_PATH, ZLMSERVER_PATH, "--address", "127.0.0.2", "--port", "0",
              "--agent-port", "0", "--trace", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string path;
    // Up to 1500 looks at the redirected output, about 30 seconds. The prefix is 25 characters
    // long with its trailing space, so substr(25) leaves just the path.
    for (int i = 0; i < 1500 && path.empty(); ++i) {
      std::ifstream in(out);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("zlmserver control socket ", 0) == 0) path = line.substr(25);
      if (path.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string answer;
    struct stat folder {};
    if (!path.empty()) {
      const std::string dir = path.substr(0, path.rfind('/'));
      // The program's own folder is expected exactly when nobody else has made it. In the other
      // round the name must differ but still begin with the same prefix below TMPDIR.
      EXPECT_EQ(dir == own, !squatted) << dir;
      EXPECT_EQ(dir.rfind(tmp + "/zlmserver-", 0), 0u) << dir;
      // lstat does not follow links, so a symbolic link to a folder fails the directory check.
      // Mode and owner are those of the entry itself.
      ASSERT_EQ(::lstat(dir.c_str(), &folder), 0);
      EXPECT_TRUE(S_ISDIR(folder.st_mode));
      EXPECT_EQ(folder.st_mode & 0777, 0700u);
      EXPECT_EQ(folder.st_uid, ::getuid());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Copies at most one character less than the array holds; the last byte keeps its zero from
      // the initialisation, so the path is terminated even when cut.
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::write(fd, "port\n", 5) == 5) {
        char buffer[256];
        // The answer may come in pieces, so reading goes on until a newline, the end of the
        // connection or 250 waits of 20 ms, about five seconds.
        for (int i = 0; i < 250 && answer.find('\n') == std::string::npos; ++i) {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 20) <= 0) continue;
          const ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n <= 0) break;
          answer.append(buffer, size_t(n));
        }
      }
      if (fd >= 0) ::close(fd);
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked after the child has been stopped and reaped, so a run without the printed path
    // leaves no process behind.
    ASSERT_FALSE(path.empty()) << "no control socket printed";
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << answer;
  }
}

// The program reads its levels from HKLM SOFTWARE\RLX\Debug\user\ZLMServer\<module> at start
// and follows changes; --trace fixes every level instead.
TEST_F(ZlmServerTest, ProgramTraceLevelsFollowTheRegistry) {
  const std::string key = "SOFTWARE\\RLX\\Debug\\user\\ZLMServer";
  RegDeleteKeyTree(RegHive::LocalMachine, key);
  // Creates the module's key when needed and writes its level. A failed assertion leaves the
  // lambda but not the test.
  auto setLevel = [&](const char* module, uint32_t level) {
    CRegistryKey entry;
    ASSERT_TRUE(entry.Create(RegHive::LocalMachine, key + "\\" + module));
    ASSERT_TRUE(entry.WriteDword("DebugLevel", level));
  };
  setLevel("Network", 4);    // received messages are traced at 4
  setLevel("ZLMServer", 0);  // logins at 3
  {
    // Started after the levels are written, because they are read at the start. The same login is
    // traced by Network and kept silent by ZLMServer, so the missing line is due to the level and
    // not to a login that never arrived.
    ServerProgram program({});
    ASSERT_NE(program.port, 0);
    EXPECT_EQ(Console(program.port)->Login("admin", "admin"), 1);
    EXPECT_NE(program.Log().find(": message 8, "), std::string::npos) << program.Log();
    EXPECT_EQ(program.Log().find("admin logged in"), std::string::npos) << program.Log();

    setLevel("ZLMServer", 3);
    bool traced = false;
    // The line is written at a login, so each try logs in again, for up to 100 tries with 100 ms
    // between them. The takeover argument keeps the expected result at 1 even if the server still
    // counts the previous console as logged in.
    for (int i = 0; i < 100 && !traced; ++i) {
      EXPECT_EQ(Console(program.port)->Login("admin", "admin", true), 1);
      traced = program.Log().find("admin logged in") != std::string::npos;
      if (!traced) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(traced) << program.Log();
  }
  {
    // The registry still holds 4 for Network and 3 for ZLMServer here, so the silence in this log
    // comes from --trace 0.
    ServerProgram fixed({"--trace", "0"});
    ASSERT_NE(fixed.port, 0);
    EXPECT_EQ(Console(fixed.port)->Login("admin", "admin"), 1);
    EXPECT_EQ(fixed.Log().find(": message 8, "), std::string::npos) << fixed.Log();
    EXPECT_EQ(fixed.Log().find("logged in"), std::string::npos) << fixed.Log();
  }
  RegDeleteKeyTree(RegHive::LocalMachine, key);
}

}  // namespace
