// CKernelData and CNodeStatus fed by the stand-in server on 127.0.0.2: calls (24), status
// reports (76), hang-up requests (69) and announced tables, through CKernelConnection and the
// hand-over, with the requests sent under the console's session code.

#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "KernelDataStandIn.h"
#include "StandInDocument.h"
#include "TestEnvironment.h"
#include "ZlmServer.h"

#include "link/CServerDispInterface.h"
#include "link/ServerHandOver.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CRegisterReplyMsg.h"
#include "messages/CStatusNetMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "messages/StatusTables.h"
#include "net/CXRSockMgr.h"
#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What the node's status said right after one status message was applied.
struct Applied {
  uint8_t msgId;
  std::string node;
  uint32_t flags;
  int32_t lastCallId;
};

// Acts as the document with its status handlers: message 24 to the node and then, without the
// multicast bits, to its mirror node; message 76 to the node.
class Document : public zlmtest::StandInDocument {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  using StandInDocument::StandInDocument;
  void OnDistributionStatus(CServerConnection*, const uint8_t* message) {
    CDistributionStatusMsg status;
    if (!status.Parse(message, ReadWire<int32_t>(message + 5))) return;
    m_server.ApplyDistributionStatus(status, true);
    Record(24, status.nodeNumber);
    if (status.nodeWord & TEL_MULTICAST_MASTER) ++multicastStarts;
    if ((status.nodeWord & TEL_CREATE_NEW_CALL) && status.callType == 0 &&
        !(status.nodeWord & 0x838000))
      ++pbxStarts;
    if (status.nodeWord & 0x838000) return;
    const uint8_t* mirror = m_server.GetMirrorNode(status.nodeNumber);
    if (mirror == nullptr) return;
    status.nodeNumber = CKernelData::RowText(m_server.GetTable(kNodeBaseTableId), mirror, "Number");
    m_server.ApplyDistributionStatus(status, false);
    Record(24, status.nodeNumber);
  }
  void OnEndpointStatusReport(CServerConnection*, const uint8_t* message) {
    ++reports;
    CStatusNetMsg report;
    if (!report.Parse(message, ReadWire<int32_t>(message + 5))) return;
    m_server.ApplyEndpointStatusReport(report);
    Record(76, report.GetNodeName());
  }

  std::vector<Applied> applied;
  int multicastStarts = 0;
  int pbxStarts = 0;
  int reports = 0;

 private:
  void Record(uint8_t msgId, const std::string& node) {
    CNodeStatus& status = m_server.NodeStatusAt(node);
    applied.push_back({msgId, node, status.GetChangeFlags(), status.GetLastCallId()});
  }
};

BEGIN_SERVER_MESSAGE_MAP(Document, zlmtest::StandInDocument)
ON_SERVER_MESSAGE(24, Document::OnDistributionStatus)
ON_SERVER_MESSAGE(76, Document::OnEndpointStatusReport)
END_SERVER_MESSAGE_MAP(Document, zlmtest::StandInDocument)

class KernelDataLiveStatus : public ::testing::Test,
                             protected zlmtest::KernelDataStandIn<Document> {
 protected:
  virtual void Configure(ZlmServerOptions&) {}
  void SetUp() override {
    RegisterConsoleStrings();
    ZlmServerOptions options;
    options.nodes = 12;
    Configure(options);
    StartStandIn(options, "KDLIVE", "SOFTWARE\\Tolvan\\KernelDataLiveTest");
    LoginAndLoad(false);
  }
  void TearDown() override { StopStandIn(); }

  // Runs a control command and dispatches until `count` more status messages were applied.
  std::string Drive(const std::string& command, size_t count) {
    const size_t before = document->applied.size();
    std::string answer = zlm->Control(command);
    EXPECT_TRUE(PumpUntil([&] { return document->applied.size() >= before + count; })) << command;
    return answer;
  }
  int32_t CallId(const std::string& answer) {
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << answer;
    return answer.size() > 3 ? std::stoi(answer.substr(3)) : -1;
  }
  // The status messages applied from `from` on.
  std::vector<Applied> Since(size_t from) {
    return std::vector<Applied>(document->applied.begin() + long(from), document->applied.end());
  }

  int32_t UniqueIdOf(const std::string& number) {
    const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
    return row ? int32_t(CKernelData::RowInt(server.GetTable(kNodeBaseTableId), row, "UniqueID"))
               : -1;
  }
  int32_t ConversationField(const std::string& node, int32_t convId, const char* field) {
    CNodeStatus* status = server.FindNodeStatus(node);
    const uint8_t* row = status ? status->FindConversation(convId) : nullptr;
    if (row == nullptr) return -1;
    CBaseData* table = status->GetStatusTables()->FindTableById(STATUS_TABLE_CONVERSATIONS);
    return int32_t(CKernelData::RowInt(table, row, field));
  }
  int Rows(const std::string& node, int16_t tableId) {
    CNodeStatus* status = server.FindNodeStatus(node);
    CBaseData* table = status && status->GetStatusTables()
                           ? status->GetStatusTables()->FindTableById(tableId)
                           : nullptr;
    return table ? table->GetRecordCount() : -1;
  }
};

// Endpoints 2000 and 2003 share the bandwidth group 6300, their mirror node.
TEST_F(KernelDataLiveStatus, EndpointCallsReportsAndHangUps) {
  const uint32_t connected = TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE;
  ASSERT_NE(server.GetMirrorNode("2000"), nullptr);
  ASSERT_EQ(CKernelData::RowText(server.GetTable(kNodeBaseTableId), server.GetMirrorNode("2000"),
                                 "Number"),
            "6300");

  // A call: added on the node and on its mirror (0x04 with the state change 0x01), given its
  // bandwidth on both (0x10), then the node's first report (0x20) gives it its status tables.
  size_t mark = document->applied.size();
  const int32_t a = CallId(Drive("call 2000", 5));
  std::vector<Applied> seen = Since(mark);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].node, "2000");
  EXPECT_EQ(seen[0].flags, NODE_CHANGED_STATE | NODE_CALL_ADDED);
  EXPECT_EQ(seen[0].lastCallId, a);
  EXPECT_EQ(seen[1].node, "6300");
  EXPECT_EQ(seen[1].flags, NODE_CHANGED_STATE | NODE_CALL_ADDED);
  EXPECT_EQ(seen[2].node, "2000");
  EXPECT_EQ(seen[2].flags, NODE_CHANGED_STATE | NODE_CALL_UPDATED);
  EXPECT_EQ(seen[3].node, "6300");
  EXPECT_EQ(seen[4].msgId, 76);
  EXPECT_EQ(seen[4].flags, NODE_STATUS_REPORT);
  CNodeStatus* node = server.FindNodeStatus("2000");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetNodeWord(), connected);
  EXPECT_EQ(node->GetStateWord(), uint32_t(TEL_STATE_TALKING));
  ASSERT_EQ(node->GetEndpointCalls().size(), 1u);
  EXPECT_EQ(node->GetEndpointCalls()[0].state, uint32_t(TEL_STATE_TALKING));
  EXPECT_EQ(node->GetEndpointCalls()[0].bandwidth, 768);  // Kbps
  EXPECT_EQ(Rows("2000", STATUS_TABLE_CONVERSATIONS), 1);
  EXPECT_EQ(ConversationField("2000", 1, "F_CONV_BANDWIDTH"), 768000);

  // A second call on the node: its report merges a new row by key into the kept tables.
  const int32_t b = CallId(Drive("call 2000", 5));
  EXPECT_EQ(node->GetEndpointCalls().size(), 2u);
  EXPECT_EQ(Rows("2000", STATUS_TABLE_CONVERSATIONS), 2);
  EXPECT_EQ(ConversationField("2000", 2, "F_CONV_BANDWIDTH"), 768000);
  // A report of one changed field updates that row only.
  Drive("push76 2000 conversations 1 F_CONV_BANDWIDTH=512000", 1);
  EXPECT_EQ(node->GetChangeFlags(), NODE_STATUS_REPORT);
  EXPECT_EQ(Rows("2000", STATUS_TABLE_CONVERSATIONS), 2);
  EXPECT_EQ(ConversationField("2000", 1, "F_CONV_BANDWIDTH"), 512000);
  EXPECT_EQ(ConversationField("2000", 2, "F_CONV_BANDWIDTH"), 768000);
  ASSERT_NE(node->GetChangeMask(), nullptr);
  EXPECT_TRUE(node->GetChangeMask()->IsFieldChanged(STATUS_TABLE_CONVERSATIONS, 4));
  EXPECT_FALSE(node->GetChangeMask()->IsFieldChanged(STATUS_TABLE_CONVERSATIONS, 1));

  // The mirror is updated by the calls of both of its nodes.
  const int32_t c = CallId(Drive("call 2003", 5));
  CNodeStatus* mirror = server.FindNodeStatus("6300");
  ASSERT_NE(mirror, nullptr);
  ASSERT_EQ(mirror->GetEndpointCalls().size(), 3u);
  EXPECT_EQ(mirror->GetEndpointCalls()[2].callId, c);
  // Endpoint calls are counted on the nodes and on their mirror.
  EXPECT_EQ(server.GetEndpointCalls(), 6);

  // Hang-up of one call by its id: destroyed on the node and its mirror (0x08); the report
  // that follows is merged into the kept row.
  mark = document->applied.size();
  ASSERT_TRUE(server.SendHangUp({{UniqueIdOf("2000"), a}}));
  ASSERT_TRUE(PumpUntil([&] { return document->applied.size() >= mark + 3; }));
  seen = Since(mark);
  EXPECT_EQ(seen[0].node, "2000");
  EXPECT_EQ(seen[0].flags, NODE_CHANGED_STATE | NODE_CALL_REMOVED);
  EXPECT_EQ(seen[0].lastCallId, a);
  EXPECT_EQ(seen[1].node, "6300");
  EXPECT_EQ(seen[1].flags, NODE_CHANGED_STATE | NODE_CALL_REMOVED);
  EXPECT_EQ(seen[2].msgId, 76);
  ASSERT_EQ(node->GetEndpointCalls().size(), 1u);
  EXPECT_EQ(node->GetEndpointCalls()[0].callId, b);
  EXPECT_EQ(ConversationField("2000", 1, "F_CONV_STATE"), 0);
  EXPECT_EQ(ConversationField("2000", 1, "F_CONV_LAST_DICONNECT_REASON"), 16);
  EXPECT_EQ(Rows("2000", STATUS_TABLE_CONVERSATIONS), 2);
  EXPECT_EQ(mirror->GetEndpointCalls().size(), 2u);

  // Hang-up of every call of the node (call id -1).
  mark = document->applied.size();
  ASSERT_TRUE(server.SendHangUp({{UniqueIdOf("2000"), -1}}));
  ASSERT_TRUE(PumpUntil([&] { return document->applied.size() >= mark + 3; }));
  EXPECT_TRUE(node->GetEndpointCalls().empty());
  EXPECT_EQ(node->GetStateWord(), uint32_t(TEL_ONHOOK_STATE));
  EXPECT_EQ(node->GetLastCallId(), b);
  ASSERT_EQ(mirror->GetEndpointCalls().size(), 1u);
  EXPECT_EQ(mirror->GetEndpointCalls()[0].callId, c);
  EXPECT_EQ(server.GetEndpointCalls(), 2);
  EXPECT_EQ(zlm->Control("calls"), "OK 2003:" + std::to_string(c) + ":endpoint");
}

// A phone's PBX call counts into the talking totals; a multicast session into the multicast
// totals and not into the talking ones.
TEST_F(KernelDataLiveStatus, PbxAndMulticastTotals) {
  // 2008 is a phone (mirror 6310): its call is created talking, then given its bandwidth.
  const int32_t pbx = CallId(Drive("call 2008 pbx 64000", 4));
  CNodeStatus* phone = server.FindNodeStatus("2008");
  ASSERT_NE(phone, nullptr);
  ASSERT_EQ(phone->GetPBXCalls().size(), 1u);
  EXPECT_EQ(phone->GetPBXCalls()[0].callId, pbx);
  EXPECT_EQ(phone->GetPBXBandwidth(), 64);
  EXPECT_EQ(phone->GetTalkingBandwidth(), 64);
  EXPECT_EQ(phone->GetTalkingCalls(), 1);
  EXPECT_EQ(server.GetTalkingCalls(), 1);
  EXPECT_EQ(server.GetTalkingBandwidth(), 64);

  // Master 2001 with slaves 2002 and 2004: no mirror updates for multicast nodes.
  const size_t mark = document->applied.size();
  Drive("multicast 384000 2001 2002 2004", 3);
  ASSERT_EQ(Since(mark).size(), 3u);
  CNodeStatus* master = server.FindNodeStatus("2001");
  CNodeStatus* slave = server.FindNodeStatus("2002");
  ASSERT_TRUE(master && slave);
  EXPECT_EQ(master->GetPBXBandwidth(), 384);
  EXPECT_TRUE(master->GetChangeFlags() & NODE_CHANGED_MULTICAST_BANDWIDTH);
  EXPECT_EQ(slave->GetPBXBandwidth(), 0);
  EXPECT_TRUE(slave->GetChangeFlags() & NODE_CHANGED_MULTICAST_BANDWIDTH);
  EXPECT_EQ(server.GetMulticastMasters(), 1);
  EXPECT_EQ(server.GetMulticastBandwidth(), 384);
  EXPECT_EQ(server.GetTalkingCalls(), 1);

  // The master's hang-up ends the session: the master's end and its return to a plain node
  // (this one with the mirror), then each slave's call with the mirror.
  Drive("hangup 2001", 7);
  EXPECT_EQ(server.GetMulticastMasters(), 0);
  EXPECT_EQ(server.GetMulticastBandwidth(), 0);
  EXPECT_TRUE(master->GetPBXCalls().empty());
  EXPECT_TRUE(slave->GetPBXCalls().empty());
  EXPECT_EQ(zlm->Control("calls"), "OK 2008:" + std::to_string(pbx) + ":pbx");

  Drive("hangup 2008", 2);
  EXPECT_EQ(server.GetTalkingCalls(), 0);
  EXPECT_EQ(server.GetTalkingBandwidth(), 0);
  EXPECT_EQ(phone->GetPBXBandwidth(), 0);
}

// Status reports of the ISDN cables and lines tables, with the caller's mask.
TEST_F(KernelDataLiveStatus, ReportsOfEveryStatusTable) {
  Drive("push76 7100 cables 1 F_CABLES_STATE=1", 1);
  Drive("push76 7100 cables 2 F_CABLES_STATE=1", 1);
  EXPECT_EQ(Rows("7100", STATUS_TABLE_CABLES), 2);
  Drive("push76 7100 lines 7 F_LINES_PHONE=5551000 F_LINES_STATE=2", 1);
  CNodeStatus* gateway = server.FindNodeStatus("7100");
  ASSERT_NE(gateway, nullptr);
  EXPECT_EQ(Rows("7100", STATUS_TABLE_LINES), 1);
  ASSERT_NE(gateway->FindLine(7), nullptr);
  // A report whose mask leaves the table unchanged is not merged.
  Drive("push76 7100 cables 1 F_CABLES_STATE=0 mask=none", 1);
  CBaseData* cables = gateway->GetStatusTables()->FindTableById(STATUS_TABLE_CABLES);
  EXPECT_EQ(CKernelData::RowInt(cables, gateway->FindBRILine(1), "F_CABLES_STATE"), 1);
  Drive("push76 7100 cables 1 mask=F_CABLES_STATE", 1);
  EXPECT_EQ(CKernelData::RowInt(cables, gateway->FindBRILine(1), "F_CABLES_STATE"), 0);
  EXPECT_EQ(zlm->Control("push76 7100 cables 1 F_LINES_STATE=1"),
            "ERR no field F_LINES_STATE in ISDNCables");
  EXPECT_EQ(zlm->Control("call 99999"), "ERR no node 99999");
  EXPECT_EQ(zlm->Control("push76 7100 trunks 1"),
            "ERR no status table trunks (conversations, cables, lines or 0 to 2)");
}

// Tables announced by the server: refreshed, dropped, and added for another console, which
// a console waiting for its own first load does not apply.
TEST_F(KernelDataLiveStatus, RefreshDestroyAndAnotherConsolesAdd) {
  // The demo's two named groups and its seven number-plan rows.
  constexpr int kDemoGroups = 9;
  ASSERT_EQ(server.GetTable(kGroupsTableId)->GetRecordCount(), kDemoGroups);
  size_t mark = document->databaseMessages.size();
  EXPECT_EQ(zlm->Control("announce refresh Groups Sales"), "OK 1");
  ASSERT_TRUE(PumpUntil([&] { return document->databaseMessages.size() > mark; }));
  EXPECT_EQ(server.GetTable(kGroupsTableId)->GetRecordCount(), 1);
  std::string number;
  EXPECT_TRUE(server.GetGroupNumber("Sales", number));
  EXPECT_FALSE(server.GetGroupNumber("Engineering", number));

  mark = document->databaseMessages.size();
  EXPECT_EQ(zlm->Control("announce destroy Groups"), "OK 0");
  ASSERT_TRUE(PumpUntil([&] { return document->databaseMessages.size() > mark; }));
  EXPECT_EQ(server.GetTable(kGroupsTableId), nullptr);

  // While this console waits for its reload (held back by the server), another console's
  // add arrives first and is dropped; then the reload is applied.
  const int32_t other = UniqueIdOf("9002");
  ASSERT_NE(other, server.GetSessionCode());
  ASSERT_EQ(zlm->Control("delay 1000"), "OK");
  mark = document->databaseMessages.size();
  ASSERT_TRUE(server.SendReloadRequest());
  EXPECT_EQ(zlm->Control("announce add Groups Sales remote=" + std::to_string(other)), "OK 1");
  ASSERT_TRUE(PumpUntil([&] { return !server.IsFirstLoadPending(); }));
  ASSERT_EQ(document->databaseMessages.size(), mark + 2);
  EXPECT_FALSE(document->databaseMessages[mark]);
  EXPECT_TRUE(document->databaseMessages[mark + 1]);
  ASSERT_NE(server.GetTable(kGroupsTableId), nullptr);
  EXPECT_EQ(server.GetTable(kGroupsTableId)->GetRecordCount(), kDemoGroups);

  // Once loaded, another console's add is applied like any other.
  mark = document->databaseMessages.size();
  zlm->Control("announce destroy Groups");
  EXPECT_EQ(zlm->Control("announce add Groups Engineering remote=" + std::to_string(other)),
            "OK 1");
  ASSERT_TRUE(PumpUntil([&] { return document->databaseMessages.size() >= mark + 2; }));
  EXPECT_TRUE(document->databaseMessages[mark + 1]);
  ASSERT_NE(server.GetTable(kGroupsTableId), nullptr);
  EXPECT_EQ(server.GetTable(kGroupsTableId)->GetRecordCount(), 1);
  EXPECT_TRUE(server.GetGroupNumber("Engineering", number));
}

// Live mode: a repeatable run of calls, PBX calls, multicast sessions and hang-ups; once every
// call is hung up, the console's totals are back to zero.
class KernelDataLiveMode : public KernelDataLiveStatus {
 protected:
  void Configure(ZlmServerOptions& options) override {
    options.liveIntervalMs = 1;
    options.liveSeed = 7;
  }
};

TEST_F(KernelDataLiveMode, TotalsBalanceOnceEveryCallIsHungUp) {
  ASSERT_EQ(zlm->Control("live on"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return document->applied.size() >= 600; }));
  ASSERT_EQ(zlm->Control("live off"), "OK");
  EXPECT_GT(document->multicastStarts, 0);
  EXPECT_GT(document->pbxStarts, 0);
  EXPECT_GT(document->reports, 0);

  ASSERT_TRUE(server.SendHangUp({{-1, -1}}));
  std::string calls;
  for (int i = 0; i < 500 && (calls = zlm->Control("calls")) != "OK"; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(calls, "OK");
  // A report of its own marks the end of what the server sent.
  ASSERT_EQ(zlm->Control("push76 marker cables 1"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return document->applied.back().node == "marker"; }));

  EXPECT_EQ(server.GetTalkingCalls(), 0);
  EXPECT_EQ(server.GetTalkingBandwidth(), 0);
  EXPECT_EQ(server.GetMulticastMasters(), 0);
  EXPECT_EQ(server.GetMulticastBandwidth(), 0);
  EXPECT_EQ(server.GetEndpointCalls(), 0);
  for (const Applied& a : document->applied) {
    CNodeStatus* status = server.FindNodeStatus(a.node);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->GetPBXCalls().empty()) << a.node;
    EXPECT_TRUE(status->GetEndpointCalls().empty()) << a.node;
    EXPECT_EQ(status->GetPBXBandwidth(), 0) << a.node;
  }
}

TEST(KernelDataRequests, NothingIsSentWithoutAConnectionOrACall) {
  CKernelData server;
  server.SetSessionCode(1001);
  EXPECT_FALSE(server.SendReloadRequest());
  EXPECT_FALSE(server.IsFirstLoadPending());
  EXPECT_FALSE(server.SendHangUp({{1001, 1}}));
  CXRSockMgr manager(0, "KDREQ", E_APP_ID_TNADMIN);
  server.SetConnection(std::make_unique<CAdminKernelConnection>("127.0.0.2", &manager));
  EXPECT_FALSE(server.SendHangUp({}));
}

}  // namespace
