// The node-status data layer without widgets: tabs and members from the servers' rows, the
// row model, the cell texts, the writes in their order and the redraws per status change.

#include "CNodeStatusDB.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "NodeStatusFakes.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusNetMsg.h"
#include "messages/StatusTables.h"
#include "messages/CBitArray.h"

#include <gtest/gtest.h>

namespace {

using namespace nstest;

constexpr uint32_t kOn = TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE;

// One write as it left for a server.
struct Write {
  CKernelData* server;
  int16_t action;
  int16_t table;
  std::vector<std::string> rows;  // "parent/index/name-or-member"
  std::vector<int64_t> rights;    // Permission and Mask per member row
};

class NodeStatusDB : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    db = std::make_unique<CNodeStatusDB>(document, host);
    db->SetSender([this](CKernelData& server, CDatabaseMsg& set, int16_t action) {
      Write w{&server, action, 0, {}, {}};
      CBaseData* table = set.GetTable(0);
      w.table = table->GetTableId();
      for (int i = 0; i < table->GetRecordCount(); ++i) {
        table->SetCursor(i);
        int16_t index = 0;
        table->GetShort("TabIndex", index);
        const bool tabs = w.table == kDistributionTabsTableId;
        w.rows.push_back(table->GetText("ParentNumber") + "/" + std::to_string(index) + "/" +
                         table->GetText(tabs ? "Name" : "MemberNumber"));
        if (!tabs) {
          int64_t permission = 0, mask = 0;
          table->GetInt64("Permission", permission);
          table->GetInt64("Mask", mask);
          w.rights.push_back(permission);
          w.rights.push_back(mask);
        }
      }
      writes.push_back(w);
      const bool ok = failAt < 0 || int(writes.size()) - 1 != failAt;
      return ok;
    });
  }

  CKernelData& Add(std::unique_ptr<CKernelData> server) {
    servers.push_back(std::move(server));
    document.servers.push_back(servers.back().get());
    return *servers.back();
  }

  // Status texts of a view's rows, one "description | status" per row.
  std::vector<std::string> Rows(INodeStatusView* view) {
    std::vector<std::string> rows;
    for (long r = 0; r < db->GetRowCount(view); ++r)
      rows.push_back(db->GetCellText(view, r, NSC_DESCRIPTION) + " | " +
                     db->GetCellText(view, r, NSC_STATUS_TEXT));
    return rows;
  }

  FakeDocument document;
  FakeTabHost host;
  std::unique_ptr<CNodeStatusDB> db;
  std::vector<std::unique_ptr<CKernelData>> servers;
  std::vector<Write> writes;
  int failAt = -1;
};

// A status report of `node` with the tables given; every given table marked changed.
struct Report {
  CDatabaseMsg tables;
  CBitArray bits{uint16_t(3 * kStatusMaskBitsPerTable)};
  std::unique_ptr<CStatusNetMsg> message;
  explicit Report(const std::string& node) {
    message = std::make_unique<CStatusNetMsg>(&bits, &tables, 1, node);
  }
  CBaseData& Table(int16_t id) {
    CBaseData* table = tables.FindTableById(id);
    if (table == nullptr) table = tables.AddTable(NewStatusTable(id).release());
    CStatusChangeMask(&bits).SetTableChanged(id, true);
    return *table;
  }
  CBaseData& Conversation(uint8_t state, int32_t reason) {
    CBaseData& c = Table(STATUS_TABLE_CONVERSATIONS);
    c.AddRecord();
    c.SetLong("ConvID", 1);
    c.SetByte("F_CONV_STATE", state);
    c.SetLong("F_CONV_LAST_DICONNECT_REASON", reason);
    c.BuildKeys(true);
    return c;
  }
  void Line(int32_t id, const std::string& phone, uint8_t state, const std::string& remote = "") {
    CBaseData& l = Table(STATUS_TABLE_LINES);
    l.AddRecord();
    l.SetLong("LineID", id);
    l.SetText("F_LINES_PHONE", phone);
    l.SetByte("F_LINES_STATE", state);
    l.SetText("F_LINES_REMOTE_PHONE", remote);
    l.BuildKeys(true);
  }
};

TEST(NodeStatusTexts, CallAndLineStates) {
  RegisterConsoleStrings();
  struct Case {
    uint64_t state;
    int code;
    const char* text;
  } cases[] = {
      {TEL_ONHOOK_STATE, 1, "On Hook"},
      {TEL_OFFHOOK_STATE, 2, "Off Hook"},
      {TEL_DIALING_STATE, 4, "Dialing To Bob"},
      {TEL_RINGING_STATE, 3, "Ring From Bob"},
      {TEL_CAMP_STATE, 13, "Camping on Bob"},
      {TEL_INHOLD_STATE, 8, "On Hold By Bob"},
      {TEL_STATE_TALKING, 5, "Talking to Bob"},
      {TEL_WAIT_IDLE_STATE, 14, "Waiting for Idle"},
      {TEL_WAIT_QOS_STATE, 14, "Waiting for QoS acknowledge"},
      {TEL_WAIT_OLC_STATE, 14, "Waiting for channel establishment"},
      {TEL_WAIT_CLOSE_CHANNELS, 14, "Waiting for channels to close"},
      {TEL_ORIGIN_WAIT_TRAN_END, 14, "Origin waiting for transfer completion"},
      {TEL_DEST_WAIT_TRAN_END, 14, "Destination waiting for transfer completion"},
      // Combined bits and a second state word are not in the table.
      {TEL_STATE_TALKING | TEL_INHOLD_STATE, 10, ""},
      {(uint64_t(1) << 32) | TEL_STATE_TALKING, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NodeStatusText s = CallStateText(c.state, "Bob");
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.text, c.text);
  }
  struct LineCase {
    int state;
    const char* remote;
    int code;
    const char* text;
  } lines[] = {
      {1, "", 0, "Disconnected"},   {2, "", 1, "Idle"},
      {3, "", 14, "Checking"},      {4, "77", 4, "Dialing To 77"},
      {4, "", 4, "Dialing"},        {5, "77", 16, "Synchronizing with 77"},
      {5, "", 16, "Synchronizing"}, {6, "77", 5, "Synchronized with 77"},
      {6, "", 5, "Synchronized"},   {7, "", 2, "Offering"},
      {8, "", 3, "Ringback"},       {9, "", 10, ""},
  };
  for (const LineCase& c : lines) {
    SCOPED_TRACE(c.text);
    const NodeStatusText s = LineStateText(c.state, c.remote);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.text, c.text);
  }
  EXPECT_EQ(JoinInOut("A", "B"), "[in: A, out: B]");
  EXPECT_EQ(JoinInOut("G.711", "G.711"), "G.711");
}

// Node rows: a single-row phone in a call, a multi-call node with calls and lines, a
// conversation's disconnect reasons and the login, forward and multicast fallbacks.
TEST_F(NodeStatusDB, CellTextsOfNodeCallAndLineRows) {
  CKernelData& server = Add(MakeServer("127.0.0.2", "ZLM One",
                                       {{"2000", "Phone", 0x80, 1},
                                        {"2001", "Gateway", 0x200, 4},
                                        {"2002", "Desk", 0x200, 4},
                                        {"2003", "Desk 2", 0x200, 4},
                                        {"2004", "Zone", 0x1, 4}},
                                       {{"9001", 0, "Tab 1"}},
                                       {{"9001", 0, "2000"},
                                        {"9001", 0, "2001"},
                                        {"9001", 0, "2002"},
                                        {"9001", 0, "2003"},
                                        {"9001", 0, "2004"}}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(db->EntriesOf(tab).size(), 5u);

  // 2000: single row (MaxNumberOfCalls 1): its node row shows its first call.
  server.ApplyDistributionStatus(
      Status("2000", 0, kOn | TEL_CREATE_NEW_CALL, 7, TEL_STATE_TALKING, "Bob"), true);
  server.ApplyDistributionStatus(Status("2000", 0, 0, 7, kCallEventBandwidth, "64"), true);
  // 2001: two PBX calls and a line report.
  server.ApplyDistributionStatus(
      Status("2001", 0, kOn | TEL_CREATE_NEW_CALL, 1, TEL_RINGING_STATE, "Ann"), true);
  server.ApplyDistributionStatus(
      Status("2001", 0, kOn | TEL_CREATE_NEW_CALL, 2, TEL_STATE_TALKING, "Cy"), true);
  server.ApplyDistributionStatus(Status("2001", 0, 0, 2, kCallEventBandwidth, "128"), true);
  {
    Report report("2001");
    report.Line(3, "5551234", 6, "5550000");
    report.Line(4, "", 2);
    server.ApplyEndpointStatusReport(*report.message);
  }
  // 2002: a conversation that failed with reason 17; 2003: reason 99.
  {
    Report report("2002");
    report.Conversation(1, 17);
    server.ApplyEndpointStatusReport(*report.message);
  }
  {
    Report report("2003");
    report.Conversation(1, 99);
    server.ApplyEndpointStatusReport(*report.message);
  }

  ASSERT_EQ(db->GetRowCount(tab), 1 + (1 + 2 + 2) + 1 + 1 + 1);
  EXPECT_EQ(Rows(tab), (std::vector<std::string>{
                           "Phone | Talking to Bob",
                           "Gateway | Logged In",
                           "      Call #1 | Ring From Ann",
                           "      Call #2 | Talking to Cy",
                           "      Line #3 (5551234) | Synchronized with 5550000",
                           "      Line #4 | Idle",
                           "Desk | Call failed: remote user busy",
                           "Desk 2 | Call disconnect reason 99",
                           "Zone | ---",
                       }));
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_STATUS_IMAGE), "#HBMP52");
  EXPECT_EQ(db->GetCellText(tab, 6, NSC_STATUS_IMAGE), "#HBMP48");
  EXPECT_EQ(db->GetCellText(tab, 8, NSC_STATUS_IMAGE), "#HBMP57");
  // A single-row node's bandwidth is both directions; a node of two calls shows its total.
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_BANDWIDTH), "2*64");
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_BANDWIDTH), "128");
  EXPECT_EQ(db->GetCellText(tab, 3, NSC_BANDWIDTH), "2*128");
  EXPECT_EQ(db->GetCellText(tab, 2, NSC_BANDWIDTH), "---");
  // Expand marks only on nodes with sub-rows; sub-rows carry image 59.
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_EXPAND), "");
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_EXPAND), "#HBMP65");
  EXPECT_EQ(db->GetCellText(tab, 2, NSC_HEADER), "#HBMP59");
  // Hidden query cells.
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_OWNER_NUMBER), "-1");
  EXPECT_EQ(db->GetCellText(tab, 3, NSC_OWNER_NUMBER), "2001");
  EXPECT_EQ(db->GetCellText(tab, 3, NSC_ROW_KIND), "1:0");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_ROW_KIND), "-1:1");
  // A zone's Number is not shown, but it is there for the selection builder.
  EXPECT_EQ(db->GetCellText(tab, 8, NSC_NUMBER), "---");
  EXPECT_EQ(db->GetCellText(tab, 8, NSC_NUMBER, false), "2004");
  EXPECT_EQ(db->GetCellText(tab, 7, NSC_NUMBER), "2003");
  // Server cells on every row; nothing outside the model.
  EXPECT_EQ(db->GetCellText(tab, 4, NSC_SERVER_NAME), "ZLM One");
  EXPECT_EQ(db->GetCellText(tab, 4, NSC_SERVER_ADDRESS), "127.0.0.2");
  EXPECT_EQ(db->GetCellText(tab, 9, NSC_DESCRIPTION), "");
  EXPECT_EQ(db->GetCellText(tab, 0, 19), "");
  // Direction: empty without a conversation, "---" for one not in a call.
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_DIRECTION), "");
  EXPECT_EQ(db->GetCellText(tab, 6, NSC_DIRECTION), "---");

  // Collapsing keeps the node row only.
  db->ToggleExpand(tab, 1, 1);
  EXPECT_EQ(db->GetRowCount(tab), 5);
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_EXPAND), "#HBMP64");
  EXPECT_EQ(db->GetCellText(tab, 2, NSC_DESCRIPTION), "Desk");
}

// A conversation in a call: direction, bandwidth, codecs and the in/out pairs.
TEST_F(NodeStatusDB, ConversationCells) {
  CKernelData& server = Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "Desk", 0x200, 4}},
                                       {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  {
    Report report("2000");
    CBaseData& c = report.Conversation(2, 0);
    c.SetByte("F_CONV_DIRECTION", 2);
    c.SetLong("F_CONV_BANDWIDTH", 768000);
    c.SetText("F_CONV_AUDIO_CODEC_IN", "G.711");
    c.SetText("F_CONV_AUDIO_CODEC_OUT", "G.711");
    c.SetLong("F_CONV_AUDIO_BW_IN", 64000);
    c.SetLong("F_CONV_AUDIO_BW_OUT", 56000);
    c.SetText("F_CONV_VIDEO_CODEC_IN", "H.263");
    c.SetText("F_CONV_VIDEO_CODEC_OUT", "H.263");
    c.SetByte("F_CONV_T120_IN", 1);
    c.SetByte("F_CONV_T120_OUT", 2);
    c.SetLong("F_CONV_MLP_IN", -1);
    c.SetLong("F_CONV_MLP_OUT", -1);
    c.SetLong("F_CONV_HMLP_IN", 0);
    c.SetLong("F_CONV_HMLP_OUT", 6);
    c.SetLong("F_CONV_LSD_IN", 4);
    c.SetLong("F_CONV_LSD_OUT", 4);
    server.ApplyEndpointStatusReport(*report.message);
  }
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_STATUS_TEXT), "In Call");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_STATUS_IMAGE), "#HBMP52");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_DIRECTION), "Outgoing");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_BANDWIDTH), "768");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_AUDIO_CODEC),
            "[in: G.711 (64 kbps), out: G.711 (56 kbps)]");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_VIDEO_CODEC), "H.263");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_T120), "[in: Active, out: Inactive]");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_MLP), "Varying");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_HMLP), "[in: Off, out: 6]");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_LSD), "4");
  // Column 16 keeps a value the view already shows.
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_VIDEO_CODEC2, true, "H.239"), "H.239");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_VIDEO_CODEC2, true, "---"), "---");
}

TEST_F(NodeStatusDB, FallbackTextsAndMulticastSuffix) {
  CKernelData& server =
      Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}, {"2001", "B", 0x200, 4}},
                     {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}, {"9001", 0, "2001"}}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  server.ApplyDistributionStatus(Status("2000", 1, kOn | TEL_FOLLOWON_STATE, 0, 0, "3000"), true);
  server.ApplyDistributionStatus(Status("2001", 1, kOn | TEL_DND_STATE, 0), true);
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_STATUS_TEXT), "Unconditional Forward To 3000");
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_STATUS_IMAGE), "#HBMP56");
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_STATUS_TEXT), "Do not Disturb");
  server.ApplyDistributionStatus(Status("2001", 1, kOn | TEL_MULTICAST_MASTER, 0, 0, "384"), true);
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_STATUS_TEXT), "In multicast session");
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_STATUS_IMAGE), "#HBMP62");
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_BANDWIDTH), "384");
  // A conversation that failed still names the multicast session after it.
  Report report("2001");
  report.Conversation(1, 21);
  server.ApplyEndpointStatusReport(*report.message);
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_STATUS_TEXT),
            "Call failed: rejected by remote - In multicast session");
}

// Which nodes show call rows: MaxNumberOfCalls against the multicast bits.
TEST_F(NodeStatusDB, SingleRowRule) {
  struct Case {
    int16_t maxCalls;
    uint32_t word;
    bool single;
  } cases[] = {
      {1, kOn, true},
      {1, kOn | TEL_MULTICAST_MASTER, false},
      {1, kOn | TEL_MULTICAST_SLAVE, true},
      {4, kOn, false},
      {4, kOn | TEL_MULTICAST_SLAVE, true},
      {4, kOn | TEL_MULTICAST_MASTER, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxCalls) + " " + std::to_string(c.word));
    FakeDocument doc;
    FakeTabHost tabs;
    CNodeStatusDB layer(doc, tabs);
    auto server = MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, c.maxCalls}},
                             {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}});
    doc.servers = {server.get()};
    layer.LoadAllServers();
    // Two calls: a single-row node still shows one row.
    server->ApplyDistributionStatus(
        Status("2000", 0, c.word | TEL_CREATE_NEW_CALL, 1, TEL_STATE_TALKING, "X"), true);
    server->ApplyDistributionStatus(
        Status("2000", 0, c.word | TEL_CREATE_NEW_CALL, 2, TEL_RINGING_STATE, "Y"), true);
    INodeStatusView* tab = tabs.Find("Tab 1");
    EXPECT_EQ(layer.GetRowCount(tab), c.single ? 1 : 3);
    EXPECT_EQ(layer.EntriesOf(tab)[0]->singleRow, c.single);
  }
}

// Tabs load from the administrator's rows only; members whose node is unknown show nothing;
// the same node in two tabs is one entry; unnamed tabs go but three stay.
TEST_F(NodeStatusDB, LoadingTabsAndMembers) {
  Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}, {"2001", "B", 0x200, 4}},
                 {{"9001", 0, "Lobby"},
                  {"9001", 1, "Tab 2"},
                  {"9002", 2, "Other admin"},
                  {"9001", 3, "Four"},
                  {"9001", 4, "Five"},
                  {"9001", 5, "Six"}},
                 {{"9001", 0, "2000"},
                  {"9001", 0, "7777"},
                  {"9001", 1, "2000"},
                  {"9001", 1, "2001"},
                  {"9002", 0, "2001"}}));
  db->LoadAllServers();
  EXPECT_EQ(document.prunes, 1);
  // "Tab 1" and "Tab 3" were stored by no server and go.
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"Tab 2", "Lobby", "Four", "Five", "Six"}));
  EXPECT_EQ(host.closed, (std::vector<std::string>{"Tab 3 dropped", "Tab 1 dropped"}));
  INodeStatusView* lobby = host.Find("Lobby");
  INodeStatusView* two = host.Find("Tab 2");
  ASSERT_EQ(db->EntriesOf(lobby).size(), 1u);
  ASSERT_EQ(db->EntriesOf(two).size(), 2u);
  EXPECT_EQ(db->EntriesOf(lobby)[0], db->EntriesOf(two)[0]);
  EXPECT_EQ(db->EntriesOf(lobby)[0]->references, 2);

  // A window with no stored tabs keeps its three.
  FakeDocument emptyDoc;
  FakeTabHost emptyHost;
  CNodeStatusDB empty(emptyDoc, emptyHost);
  auto bare = MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}}, {}, {});
  emptyDoc.servers = {bare.get()};
  empty.LoadAllServers();
  EXPECT_EQ(emptyHost.Names(), (std::vector<std::string>{"Tab 1", "Tab 2", "Tab 3"}));
}

// A new tab row takes the lowest index the server does not use.
TEST_F(NodeStatusDB, TabIndexChoice) {
  CKernelData& server = Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}},
                                       {{"9001", 0, "Tab 1"}, {"9001", 2, "Tab 3"}}, {}));
  db->LoadAllServers();
  RecordingView* fresh = static_cast<RecordingView*>(host.FindOrCreateTab("Lab"));
  EXPECT_EQ(db->GetTabIndex(fresh, server), -1);
  EXPECT_EQ(db->GetTabIndex(host.Find("Tab 3"), server), 2);
  ASSERT_TRUE(db->AddTab(fresh, server));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].action, DB_ADDNEW);
  EXPECT_EQ(writes[0].table, kDistributionTabsTableId);
  EXPECT_EQ(writes[0].rows, (std::vector<std::string>{"9001/1/Lab"}));
  // Nothing changes before the server sends the row back.
  EXPECT_EQ(db->GetTabIndex(fresh, server), -1);
  // A rename keeps the key and carries the new name; a deletion names the mapped index.
  ASSERT_TRUE(db->RenameTab(host.Find("Tab 3"), server, "Renamed"));
  EXPECT_EQ(writes[1].action, DB_UPDATE);
  EXPECT_EQ(writes[1].rows, (std::vector<std::string>{"9001/2/Renamed"}));
  ASSERT_TRUE(db->DeleteTab(host.Find("Tab 1"), server));
  EXPECT_EQ(writes[2].rows, (std::vector<std::string>{"9001/0/Tab 1"}));
}

// Member rows carry the rights constant; members already shown are not written again; an
// empty set is not sent.
TEST_F(NodeStatusDB, MemberRowsAndTheirRights) {
  EXPECT_EQ(kDistributionMemberRights, int64_t(0x01FF878787878787LL));
  CKernelData& server =
      Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}, {"2001", "B", 0x200, 4}},
                     {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_TRUE(db->SetTabMembers(tab, {"2000", "2001"}, server, DB_ADDNEW));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].table, kDistributionGroupsTableId);
  EXPECT_EQ(writes[0].rows, (std::vector<std::string>{"9001/0/2001"}));
  EXPECT_EQ(writes[0].rights, (std::vector<int64_t>{0x01FF878787878787LL, 0x01FF878787878787LL}));
  EXPECT_TRUE(db->SetTabMembers(tab, {"2000"}, server, DB_ADDNEW));
  EXPECT_EQ(writes.size(), 1u);
  ASSERT_TRUE(db->SetTabMembers(tab, {"2000"}, server, DB_DELETE));
  EXPECT_EQ(writes[1].action, DB_DELETE);
  EXPECT_EQ(writes[1].rows, (std::vector<std::string>{"9001/0/2000"}));
}

// Nodes of two servers: the server without the tab gets its tab row first; a server whose
// tab row fails is skipped and the others still get their members; then the tabs reload.
TEST_F(NodeStatusDB, AddingNodesWritesTheTabFirstAndSkipsAFailedServer) {
  CKernelData& one =
      Add(MakeServer("127.0.0.2", "One", {{"2000", "A", 0x200, 4}}, {{"9001", 0, "Tab 1"}}, {}));
  CKernelData& two =
      Add(MakeServer("127.0.0.3", "Two", {{"3000", "C", 0x200, 4}}, {{"9001", 0, "Stored"}}, {}));
  CKernelData& three = Add(MakeServer("127.0.0.4", "Three", {{"4000", "D", 0x200, 4}}, {}, {}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_TRUE(db->AddNodes(tab, {{&one, "2000"}, {&two, "3000"}}));
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].server, &one);
  EXPECT_EQ(writes[0].table, kDistributionGroupsTableId);
  EXPECT_EQ(writes[1].server, &two);
  EXPECT_EQ(writes[1].table, kDistributionTabsTableId);
  EXPECT_EQ(writes[1].rows, (std::vector<std::string>{"9001/1/Tab 1"}));
  EXPECT_EQ(writes[2].server, &two);
  EXPECT_EQ(writes[2].table, kDistributionGroupsTableId);
  // Before the server sends the tab row back, its members go under the index it was given.
  EXPECT_EQ(writes[2].rows, (std::vector<std::string>{"9001/1/3000"}));
  EXPECT_TRUE(host.reloads.empty());

  // The tab row of `two` fails: its members are not written, `three` still gets its own.
  writes.clear();
  failAt = 0;
  EXPECT_FALSE(db->AddNodes(tab, {{&two, "3000"}, {&three, "4000"}}));
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].server, &two);
  EXPECT_EQ(writes[0].table, kDistributionTabsTableId);
  EXPECT_EQ(writes[1].server, &three);
  EXPECT_EQ(writes[1].table, kDistributionTabsTableId);
  EXPECT_EQ(writes[2].server, &three);
  EXPECT_EQ(writes[2].table, kDistributionGroupsTableId);
  EXPECT_EQ(host.reloads, (std::vector<std::string>{"Tab 1"}));
  // The refresh dropped every server's tabs until the reload.
  EXPECT_EQ(db->FindServer(one), nullptr);
}

TEST_F(NodeStatusDB, RemovingNodesStopsAtTheFirstFailure) {
  CKernelData& one = Add(MakeServer("127.0.0.2", "One", {{"2000", "A", 0x200, 4}},
                                    {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}}));
  CKernelData& two = Add(MakeServer("127.0.0.3", "Two", {{"3000", "C", 0x200, 4}},
                                    {{"9001", 0, "Tab 1"}}, {{"9001", 0, "3000"}}));
  CKernelData& three = Add(MakeServer("127.0.0.4", "Three", {{"4000", "D", 0x200, 4}},
                                      {{"9001", 0, "Tab 1"}}, {{"9001", 0, "4000"}}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_EQ(db->EntriesOf(tab).size(), 3u);
  failAt = 1;
  EXPECT_FALSE(db->RemoveNodes(tab, {{&one, "2000"}, {&two, "3000"}, {&three, "4000"}}));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].server, &one);
  EXPECT_EQ(writes[0].action, DB_DELETE);
  EXPECT_EQ(writes[1].server, &two);
  EXPECT_EQ(host.reloads, (std::vector<std::string>{"Tab 1"}));
}

// Echoes of the writes: rows of tables 36 and 35 sent back by the server add, rename and
// remove tabs and members.
TEST_F(NodeStatusDB, EchoesOfTabAndMemberRows) {
  CKernelData& server =
      Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}, {"2001", "B", 0x200, 4}},
                     {{"9001", 0, "Tab 1"}}, {}));
  db->LoadAllServers();
  RecordingView* view = host.Find("Tab 1");
  auto echo = [&](int16_t action, auto fill) {
    CDatabaseMsg msg;
    fill(msg);
    ASSERT_TRUE(kdtest::Deliver(server, msg, action));
    db->OnHint(view, HINT_DB_AFTER, &server);
  };
  echo(DB_ADDNEW, [](CDatabaseMsg& m) {
    AddTabs(m, {{"9001", 1, "Lab"}, {"9002", 2, "Not mine"}});
  });
  RecordingView* lab = host.Find("Lab");
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(host.Find("Not mine"), nullptr);
  EXPECT_EQ(db->GetTabIndex(lab, server), 1);

  echo(DB_ADDNEW, [](CDatabaseMsg& m) {
    AddMembers(m, {{"9001", 1, "2000"}, {"9001", 1, "2001"}, {"9001", 0, "2001"}});
  });
  EXPECT_EQ(db->EntriesOf(lab).size(), 2u);
  EXPECT_EQ(db->EntriesOf(view).size(), 1u);

  echo(DB_DELETE, [](CDatabaseMsg& m) { AddMembers(m, {{"9001", 1, "2001"}}); });
  ASSERT_EQ(db->EntriesOf(lab).size(), 1u);
  EXPECT_EQ(db->EntriesOf(lab)[0]->number, "2000");
  // Still in "Tab 1".
  EXPECT_EQ(db->EntriesOf(view).size(), 1u);

  // A rename arrives as an update under the old key.
  echo(DB_UPDATE, [](CDatabaseMsg& m) {
    CBaseData* t = AddTabs(m, {{"9001", 1, "Lab"}});
    t->SetCursor(0);
    t->SetText("Name", "Workshop");
  });
  EXPECT_EQ(lab->name, "Workshop");
  EXPECT_EQ(db->GetTabIndex(lab, server), 1);

  echo(DB_DELETE, [](CDatabaseMsg& m) { AddTabs(m, {{"9001", 1, "Workshop"}}); });
  EXPECT_EQ(db->GetTabIndex(lab, server), -1);
  EXPECT_EQ(host.closed.back(), "Workshop kept");
  EXPECT_EQ(host.GetTabCount(), 3);
}

// Two servers whose host names agree in their first 16 characters: each entry keeps its own
// server, so selections and tab removal reach the right one.
TEST_F(NodeStatusDB, LongHostNamesKeepServersApart) {
  const std::string east = "zlm-primary-site.east.example.test";
  const std::string west = "zlm-primary-site.west.example.test";
  ASSERT_EQ(east.substr(0, 16), west.substr(0, 16));
  CKernelData& a = Add(MakeServer(east, "East", {{"2000", "A", 0x200, 4}}, {{"9001", 0, "Tab 1"}},
                                  {{"9001", 0, "2000"}}));
  CKernelData& b = Add(MakeServer(west, "West", {{"2000", "B", 0x200, 4}}, {{"9001", 0, "Tab 1"}},
                                  {{"9001", 0, "2000"}}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_EQ(db->GetRowCount(tab), 2);
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_SERVER_ADDRESS), east);
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_SERVER_ADDRESS), west);
  CNodeSelection selection;
  ASSERT_TRUE(db->AddRowToSelection(tab, 0, selection));
  ASSERT_TRUE(db->AddRowToSelection(tab, 1, selection));
  ASSERT_EQ(selection.GetCount(), 2);
  EXPECT_EQ(selection.GetServer(0), &a);
  EXPECT_EQ(selection.GetServer(1), &b);
  EXPECT_EQ(selection.GetKey(1), "2000");

  // West drops the tab: only West's row goes.
  CDatabaseMsg msg;
  AddTabs(msg, {{"9001", 0, "Tab 1"}});
  ASSERT_TRUE(kdtest::Deliver(b, msg, DB_DELETE));
  db->OnHint(tab, HINT_DB_AFTER, &b);
  ASSERT_EQ(db->GetRowCount(tab), 1);
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_DESCRIPTION), "A");
  EXPECT_EQ(db->EntriesOf(tab)[0]->server, &a);
  EXPECT_EQ(db->GetTabIndex(tab, a), 0);
}

// Deleted nodes leave at the next row count; renamed nodes keep their entry; a removed
// server takes its entries and clipboard items along.
TEST_F(NodeStatusDB, NodeChangesAndServerRemoval) {
  CKernelData& server =
      Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}, {"2001", "B", 0x200, 4}},
                     {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}, {"9001", 0, "2001"}}));
  db->LoadAllServers();
  RecordingView* tab = host.Find("Tab 1");
  document.clipboard = std::make_unique<CNodeSelection>();
  document.clipboard->Add(ItemType(0x200), "2000", &server);
  document.clipboard->Add(ItemType(0x200), "2001", &server);

  {
    CDatabaseMsg msg;
    CBaseData* nodes = AddNodes(msg, {{"2001", "B", 0x200, 4}});
    nodes->SetCursor(0);
    nodes->SetText("Number", "2101");
    nodes->SetText("Description", "B renamed");
    ASSERT_TRUE(kdtest::Deliver(server, msg, DB_UPDATE));
    db->OnHint(tab, HINT_DB_AFTER, &server);
  }
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_NUMBER), "2101");
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_DESCRIPTION), "B renamed");
  EXPECT_EQ(document.clipboard->GetKey(1), "2101");

  {
    CDatabaseMsg msg;
    AddNodes(msg, {{"2000", "A", 0x200, 4}});
    ASSERT_TRUE(kdtest::Deliver(server, msg, DB_DELETE));
    db->OnHint(tab, HINT_DB_AFTER, &server);
  }
  EXPECT_EQ(document.clipboard->GetCount(), 1);
  tab->calls.clear();
  EXPECT_EQ(db->GetRowCount(tab), 1);
  EXPECT_EQ(tab->calls, (std::vector<std::string>{"gone 0 1"}));
  EXPECT_EQ(db->GetCellText(tab, 0, NSC_DESCRIPTION), "B renamed");

  db->OnHint(tab, HINT_SERVER_DISCONNECTED, &server);
  EXPECT_EQ(db->GetRowCount(tab), 0);
  EXPECT_EQ(db->FindServer(server), nullptr);
  EXPECT_EQ(document.clipboard, nullptr);
  // The tab stays open (its layout with it) until the server is back.
  EXPECT_NE(host.Find("Tab 1"), nullptr);
}

// Each change flag redraws only what it names.
TEST_F(NodeStatusDB, RedrawsPerChangeFlag) {
  CKernelData& server = Add(MakeServer(
      "127.0.0.2", "ZLM",
      {{"1000", "Before", 0x200, 4}, {"2000", "Phone", 0x80, 1}, {"3000", "Gateway", 0x200, 4}},
      {{"9001", 0, "Tab 1"}}, {{"9001", 0, "1000"}, {"9001", 0, "2000"}, {"9001", 0, "3000"}}));
  db->LoadAllServers();
  RecordingView* tab = host.Find("Tab 1");
  auto status = [&](const CDistributionStatusMsg& m) {
    server.ApplyDistributionStatus(m, true);
    tab->calls.clear();
    db->OnHint(tab, HINT_DISTRIBUTION_STATUS, &server);
    return tab->calls;
  };
  using V = std::vector<std::string>;
  ASSERT_EQ(db->GetRowCount(tab), 3);

  // State only (0x1): the node row.
  EXPECT_EQ(status(Status("2000", 1, kOn, 0)), V{"row 1"});
  // A call added to a single-row node (0x1 | 0x4): its row and its bandwidth.
  EXPECT_EQ(status(Status("2000", 0, kOn | TEL_CREATE_NEW_CALL, 5, TEL_RINGING_STATE, "Bob")),
            (V{"row 1", "cell 1 9"}));
  // Its current call changes state (0x10, call bit 0x1): the node row, as the call's row.
  EXPECT_EQ(status(Status("2000", 0, 0, 5, TEL_STATE_TALKING, "Bob")), V{"row 1"});
  EXPECT_EQ(db->GetCellText(tab, 1, NSC_STATUS_TEXT), "Talking to Bob");
  // Bandwidth of the call of a single-row node: the node row's column 9 only.
  EXPECT_EQ(status(Status("2000", 0, 0, 5, kCallEventBandwidth, "64")), V{"cell 1 9"});
  // Codecs: their columns on the call's row.
  EXPECT_EQ(status(Status("2000", 0, 0, 5, kCallEventAudioCodec, "G.711")), V{"cell 1 10"});
  EXPECT_EQ(status(Status("2000", 0, 0, 5, kCallEventVideoCodec, "H.261")), V{"cell 1 11"});

  // A call added to a multi-call node: a full refresh.
  EXPECT_EQ(status(Status("3000", 0, kOn | TEL_CREATE_NEW_CALL, 8, TEL_RINGING_STATE, "Ann")),
            V{"all"});
  ASSERT_EQ(db->GetRowCount(tab), 4);
  // Its call's bandwidth: node row and call row, column 9.
  EXPECT_EQ(status(Status("3000", 0, 0, 8, kCallEventBandwidth, "128")),
            (V{"cell 2 9", "cell 3 9"}));
  EXPECT_EQ(status(Status("3000", 0, 0, 8, TEL_STATE_TALKING, "Ann")), V{"row 3"});
  // Collapsed, a multi-call node's call changes draw nothing.
  db->ToggleExpand(tab, 2, 1);
  EXPECT_EQ(status(Status("3000", 0, 0, 8, TEL_INHOLD_STATE, "Ann")), V{});
  db->ToggleExpand(tab, 2, 2);
  // Multicast bandwidth (0x2) with a state change.
  EXPECT_EQ(status(Status("1000", 1, kOn | TEL_MULTICAST_MASTER, 0, 0, "384")),
            (V{"row 0", "cell 0 9"}));
  // A node this tab does not hold draws nothing.
  EXPECT_EQ(status(Status("9999", 1, kOn, 0)), V{});

  // Status reports: conversations redraw the status cells; one changed line its row.
  auto report = [&](Report& r) {
    server.ApplyEndpointStatusReport(*r.message);
    tab->calls.clear();
    db->OnHint(tab, HINT_ENDPOINT_STATUS, &server);
    return tab->calls;
  };
  {
    Report r("3000");
    r.Conversation(2, 0);
    EXPECT_EQ(report(r), V{"status 2"});
  }
  {
    Report r("3000");
    r.Line(1, "100", 2);
    // A new line adds a row past the entry's cached rows: a full refresh.
    EXPECT_EQ(report(r), V{"all"});
    ASSERT_EQ(db->GetRowCount(tab), 5);
  }
  {
    Report r("3000");
    r.Line(1, "100", 6, "200");
    EXPECT_EQ(report(r), V{"sub 4"});
  }
  {
    Report r("3000");
    r.Line(1, "100", 2);
    r.Line(2, "101", 2);
    EXPECT_EQ(report(r), V{"all"});
  }
}

}  // namespace

namespace {

using namespace nstest;

// The same node in two tabs is one entry: collapsing it in one collapses it in the other,
// which redraws and hides its empty columns again.
TEST_F(NodeStatusDB, CollapsingASharedEntryReachesEveryTab) {
  CKernelData& server = Add(MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}},
                                       {{"9001", 0, "Tab 1"}, {"9001", 1, "Tab 2"}},
                                       {{"9001", 0, "2000"}, {"9001", 1, "2000"}}));
  db->LoadAllServers();
  RecordingView* one = host.Find("Tab 1");
  RecordingView* two = host.Find("Tab 2");
  server.ApplyDistributionStatus(
      Status("2000", 0, kOn | TEL_CREATE_NEW_CALL, 1, TEL_STATE_TALKING, "X"), true);
  db->OnHint(one, HINT_DISTRIBUTION_STATUS, &server);
  ASSERT_EQ(db->GetRowCount(one), 2);
  ASSERT_EQ(db->GetRowCount(two), 2);
  one->calls.clear();
  two->calls.clear();
  db->ToggleExpand(one, 0, 0);
  EXPECT_EQ(db->GetRowCount(one), 1);
  EXPECT_EQ(db->GetRowCount(two), 1);
  EXPECT_EQ(one->calls, (std::vector<std::string>{"all"}));
  EXPECT_EQ(two->calls, (std::vector<std::string>{"all", "autohide"}));
  // Collapsing a collapsed entry or a call row does nothing.
  db->ToggleExpand(one, 0, 1);
  db->ToggleExpand(two, 1, 0);
  EXPECT_EQ(db->GetRowCount(two), 1);

  // A node that disconnects with fewer lines than rows it shows: a full refresh.
  db->ToggleExpand(one, 0, 2);
  {
    Report r("2000");
    r.Line(1, "100", 2);
    server.ApplyEndpointStatusReport(*r.message);
  }
  db->OnHint(one, HINT_ENDPOINT_STATUS, &server);
  ASSERT_EQ(db->GetRowCount(one), 3);
  one->calls.clear();
  server.ApplyDistributionStatus(Status("2000", 0, TEL_NODE_DISCONNECT_STATE | TEL_DESTROY_CALL, 1),
                                 true);
  db->OnHint(one, HINT_DISTRIBUTION_STATUS, &server);
  EXPECT_EQ(one->calls, (std::vector<std::string>{"all"}));
  EXPECT_EQ(db->GetRowCount(one), 1);  // the disconnect dropped its lines
}

// Renaming and removing a tab write to every server that stores it; a failure reloads.
TEST_F(NodeStatusDB, RenameAndDeleteReachEveryServerThatStoresTheTab) {
  CKernelData& one = Add(MakeServer("127.0.0.2", "One", {}, {{"9001", 0, "Tab 1"}}, {}));
  Add(MakeServer("127.0.0.3", "Two", {}, {{"9001", 4, "Other"}}, {}));
  CKernelData& three = Add(MakeServer("127.0.0.4", "Three", {}, {{"9001", 2, "Tab 1"}}, {}));
  db->LoadAllServers();
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_TRUE(db->RenameTabOnServers(tab, "Lobby"));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].server, &one);
  EXPECT_EQ(writes[0].rows, (std::vector<std::string>{"9001/0/Lobby"}));
  EXPECT_EQ(writes[1].server, &three);
  EXPECT_EQ(writes[1].rows, (std::vector<std::string>{"9001/2/Lobby"}));
  writes.clear();
  failAt = 0;
  EXPECT_FALSE(db->DeleteTabOnServers(tab));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].action, DB_DELETE);
  EXPECT_EQ(host.reloads, (std::vector<std::string>{"Tab 1"}));
  // The reload brings the stored state back.
  db->LoadAllServers();
  EXPECT_EQ(db->GetTabIndex(tab, three), 2);
  EXPECT_EQ(db->GetServerCount(tab), 2);
}

}  // namespace
