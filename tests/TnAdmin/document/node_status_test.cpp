/*
 * Feeds CNodeStatus with distribution messages and endpoint status reports, then compares the
 * calls, bandwidth sums, change flags and tables it holds. Msg() builds one message, and
 * RunScenario() applies a list of them to one object, so later steps rest on the state left by
 * earlier ones. Messages drive the calls and the node word. Reports, filled by AddLine and
 * AddCable, drive the line and cable tables, which a data disconnect drops again. The last tests
 * turn state bits into names and into login text ids.
 */
#include "CNodeStatus.h"
#include "ConsoleStrings.h"
#include "messages/StatusTables.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With the defaults a message carries no event and no text. oldCallId matters in the renaming
// step, where call 8 becomes 9.
CDistributionStatusMsg Msg(uint32_t state, uint32_t node, int32_t callId, uint64_t event = 0,
                           const char* text = "", uint32_t type = CALL_TYPE_PBX,
                           int32_t oldCallId = 0) {
  CDistributionStatusMsg m;
  m.nodeNumber = "1001";
  m.stateWord = state;
  m.nodeWord = node;
  m.callId = callId;
  m.oldCallId = oldCallId;
  m.callEvent = event;
  m.text = text;
  m.callType = type;
  return m;
}

constexpr uint32_t kOn = TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE;
// Widened to 64 bits like callEvent, whose high word carries a second state.
constexpr uint64_t kTalk = TEL_STATE_TALKING;
constexpr uint64_t kRing = TEL_RINGING_STATE;

struct Step {
  const char* what;
  CDistributionStatusMsg message;
  // Expected afterwards.
  size_t pbxCalls, endpointCalls;
  // Outside multicast, the first sums the PBX calls and the second just those that are talking.
  int32_t pbxBandwidth, talkingBandwidth;
  int16_t talkingCalls;
  // The flags describe the last message and do not pile up: renaming a call gives 0 right after a
  // step that gave 0x10. Destroying a known call gives 0x8, an unknown one 0.
  uint32_t flags;
  // It is -1 until a message names a call. Call id 0, renaming a call and destroying the unknown
  // call 99 leave it as it was.
  int32_t lastCallId;
};

void RunScenario(CNodeStatus& status, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    // The steps share one object, so a failure can make later steps fail too; the first step named
    // in the trace is the one to look at.
    SCOPED_TRACE(s.what);
    status.ApplyDistributionStatus(s.message);
    EXPECT_EQ(status.GetPBXCalls().size(), s.pbxCalls);
    EXPECT_EQ(status.GetEndpointCalls().size(), s.endpointCalls);
    EXPECT_EQ(status.GetPBXBandwidth(), s.pbxBandwidth);
    EXPECT_EQ(status.GetTalkingBandwidth(), s.talkingBandwidth);
    EXPECT_EQ(status.GetTalkingCalls(), s.talkingCalls);
    EXPECT_EQ(status.GetChangeFlags(), s.flags);
    EXPECT_EQ(status.GetLastCallId(), s.lastCallId);
  }
}

TEST(NodeStatus, CallsAndSums) {
  CNodeStatus status;
  const uint32_t create = kOn | TEL_CREATE_NEW_CALL;
  // The sums worked through: call 7 at 384 and call 8 at 128 give 512, and raising 7 to 512 gives
  // 640. When 7 stops talking, the total stays 640 and the talking sum falls to 128. Destroying 9,
  // the renamed call 8, leaves 512 and 0. The call of type 5 enters neither list, although 0x4 is
  // set. The node disconnect empties the PBX list without setting 0x8.
  RunScenario(
      status,
      {
          {"connect", Msg(TEL_ONHOOK_STATE, kOn, 0), 0, 0, 0, 0, 0, 0x1, -1},
          {"create ringing call 7", Msg(TEL_OFFHOOK_STATE, create, 7, kRing, "from 2000"), 1, 0, 0,
           0, 0, 0x1 | 0x4, 7},
          {"duplicate create adds nothing, its event updates the call",
           Msg(TEL_OFFHOOK_STATE, create, 7, kRing), 1, 0, 0, 0, 0, 0x1 | 0x10, 7},
          {"call 7 bandwidth 384", Msg(0, 0, 7, kCallEventBandwidth, "384"), 1, 0, 384, 0, 0, 0x10,
           7},
          {"call 7 talking", Msg(0, 0, 7, kTalk, "talk"), 1, 0, 384, 384, 1, 0x10, 7},
          {"create talking call 8", Msg(0, create, 8, kTalk), 2, 0, 384, 384, 2, 0x5, 8},
          {"call 8 bandwidth 128", Msg(0, 0, 8, kCallEventBandwidth, "128"), 2, 0, 512, 512, 2,
           0x10, 8},
          {"call 7 bandwidth 512 while talking", Msg(0, 0, 7, kCallEventBandwidth, "512"), 2, 0,
           640, 640, 2, 0x10, 7},
          {"call 7 stops talking", Msg(0, 0, 7, kRing), 2, 0, 640, 128, 1, 0x10, 7},
          {"set id 8 -> 9", Msg(0, TEL_SET_CALL_ID, 9, 0, "", 0, 8), 2, 0, 640, 128, 1, 0, 7},
          {"create endpoint call 20", Msg(0, create, 20, 0, "", CALL_TYPE_ENDPOINT), 2, 1, 640, 128,
           1, 0x5, 20},
          {"create call of an unknown type", Msg(0, create, 21, 0, "", 5), 2, 1, 640, 128, 1, 0x5,
           21},
          {"destroy talking call 9", Msg(0, TEL_DESTROY_CALL, 9), 1, 1, 512, 0, 0, 0x8, 9},
          {"destroy unknown call", Msg(0, TEL_DESTROY_CALL, 99), 1, 1, 512, 0, 0, 0, 9},
          {"destroy endpoint call 20", Msg(0, TEL_DESTROY_CALL, 20), 1, 0, 512, 0, 0, 0x8, 20},
          {"create endpoint call 30", Msg(0, create, 30, 0, "", CALL_TYPE_ENDPOINT), 1, 1, 512, 0,
           0, 0x5, 30},
          {"node disconnects, data stays",
           Msg(TEL_ONHOOK_STATE, TEL_NODE_DISCONNECT_STATE | TEL_DATA_CONNECT_STATE, 0), 0, 1, 0, 0,
           0, 0x1, 30},
      });
  // Endpoint calls depend on the data connection, which stayed up, so call 30 outlives the node
  // disconnect. The last call id is still 30, which makes it the current call.
  const CCallStatus* call = status.FindCall(30);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->callType, CALL_TYPE_ENDPOINT);
  EXPECT_EQ(status.FindCurrentCall(), call);
  EXPECT_EQ(status.GetNodeWord(), TEL_NODE_DISCONNECT_STATE | TEL_DATA_CONNECT_STATE);
}

TEST(NodeStatus, CallRecordTakesTheEvents) {
  CNodeStatus status;
  // The call must exist first, because the events below name id 5 without the create bit.
  status.ApplyDistributionStatus(Msg(0, kOn | TEL_CREATE_NEW_CALL, 5, kRing, "ctl"));
  struct Case {
    uint64_t event;
    const char* text;
    uint32_t flag;
  };
  for (const Case& c : {Case{kCallEventAudioCodec, "G.711", CALL_CHANGED_AUDIO_CODEC},
                        Case{kCallEventVideoCodec, "H.263", CALL_CHANGED_VIDEO_CODEC},
                        Case{kCallEventVideoCodec2, "H.264", CALL_CHANGED_VIDEO_CODEC2},
                        Case{kCallEventBandwidth | (uint64_t(1) << 32), "x", CALL_CHANGED_STATE}}) {
    status.ApplyDistributionStatus(Msg(0, 0, 5, c.event, c.text));
    // Compared for equality: an event replaces the flags that the one before it left on the call.
    EXPECT_EQ(status.FindCall(5)->changeFlags, c.flag);
  }
  const CCallStatus& call = *status.FindCall(5);
  EXPECT_EQ(call.audioCodec, "G.711");
  EXPECT_EQ(call.videoCodec, "H.263");
  EXPECT_EQ(call.videoCodec2, "H.264");
  // A bandwidth low word with a high word is a state change.
  EXPECT_EQ(call.state, TEL_SET_BW_EVENT);
  EXPECT_EQ(call.secondState, 1u);
  // The text of a state change replaces the earlier "ctl", and the bandwidth stays at 0.
  EXPECT_EQ(call.controlText, "x");
  EXPECT_EQ(call.bandwidth, 0);
}

TEST(NodeStatus, Multicast) {
  CNodeStatus master;
  // Without calls the master takes 768 from the text for both sums. Once call 3 exists they are
  // still 768, because the call's own bandwidth is held at 0 and adds nothing.
  RunScenario(master,
              {
                  {"master without calls shows the text",
                   Msg(TEL_ONHOOK_STATE, kOn | TEL_MULTICAST_MASTER, 0, 0, "768"), 0, 0, 768, 768,
                   0, 0x1 | 0x2, -1},
                  {"master call bandwidth forced to 0",
                   Msg(0, kOn | TEL_MULTICAST_MASTER | TEL_CREATE_NEW_CALL, 3, kTalk, "768"), 1, 0,
                   768, 768, 1, 0x1 | 0x4, 3},
              });
  EXPECT_EQ(master.FindCall(3)->bandwidth, 0);
  CNodeStatus slave;
  // The create and the bandwidth event arrive in one message, and the 384 reaches neither the call
  // nor the sums.
  RunScenario(slave, {
                         {"slave always 0",
                          Msg(TEL_ONHOOK_STATE, kOn | TEL_MULTICAST_SLAVE | TEL_CREATE_NEW_CALL, 4,
                              kCallEventBandwidth, "384"),
                          1, 0, 0, 0, 0, 0x1 | 0x2 | 0x4, 4},
                     });
  EXPECT_EQ(slave.FindCall(4)->bandwidth, 0);
}

// A report of node "1001" with the given tables; mask: every given table and all fields.
struct Report {
  // The message takes the addresses of bits and tables. Members are initialised in the order they
  // are declared, so both must stand before it.
  CDatabaseMsg tables;
  CBitArray bits{uint16_t(3 * kStatusMaskBitsPerTable)};
  CStatusNetMsg message;
  Report() : message(&bits, &tables, 1, "1001") {}
};

void AddLine(CDatabaseMsg& tables, int32_t id, const char* phone, uint8_t state) {
  CBaseData* lines = tables.FindTableById(STATUS_TABLE_LINES);
  // The table is made with the first row and reused for later ones; release() gives up the pointer
  // so that tables can take it over.
  if (lines == nullptr) lines = tables.AddTable(NewStatusTable(STATUS_TABLE_LINES).release());
  lines->AddRecord();
  lines->SetLong("LineID", id);
  lines->SetText("F_LINES_PHONE", phone);
  lines->SetByte("F_LINES_STATE", state);
  // Runs after the fields are set, so that the keys cover the new row.
  lines->BuildKeys(true);
}

void AddCable(CDatabaseMsg& tables, int32_t id, uint8_t state) {
  CBaseData* cables = tables.FindTableById(STATUS_TABLE_CABLES);
  if (cables == nullptr) cables = tables.AddTable(NewStatusTable(STATUS_TABLE_CABLES).release());
  cables->AddRecord();
  cables->SetLong("BRI_ID", id);
  cables->SetByte("F_CABLES_STATE", state);
  cables->BuildKeys(true);
}

uint8_t LineState(CNodeStatus& status, int32_t id) {
  const uint8_t* row = status.FindLine(id);
  // Byte 35 of a row is the line's state, so this depends on the record layout. 0xFF stands for a
  // missing line, and no line here uses it as a state.
  return row ? row[35] : 0xFF;
}

TEST(NodeStatus, ReportsAccumulateByKey) {
  CNodeStatus status;
  EXPECT_EQ(status.FindLine(1), nullptr);
  {
    // The mask is left clear, yet both lines are taken: the status holds no tables at this point.
    // The report ends with its block, so the lookups after it must read data that the status keeps
    // itself.
    Report first;
    AddLine(first.tables, 1, "2001", 1);
    AddLine(first.tables, 2, "2002", 1);
    status.ApplyEndpointStatusReport(first.message);
  }
  EXPECT_EQ(status.GetChangeFlags(), NODE_STATUS_REPORT);
  EXPECT_EQ(LineState(status, 2), 1);
  EXPECT_EQ(status.FindBRILine(1), nullptr);
  {
    Report second;  // line 2 changed, line 3 new, line 1 unchanged, cables added
    AddLine(second.tables, 1, "2001", 1);
    AddLine(second.tables, 2, "2002", 4);
    AddLine(second.tables, 3, "2003", 2);
    AddCable(second.tables, 1, 3);
    // This writes into the bits that the message was built on, so it has to happen before the
    // report is applied.
    CStatusChangeMask mask(&second.bits);
    mask.SetTableChanged(STATUS_TABLE_LINES, true);
    mask.SetTableChanged(STATUS_TABLE_CABLES, true);
    mask.SetFieldChanged(STATUS_TABLE_LINES, 2, true);
    status.ApplyEndpointStatusReport(second.message);
  }
  // Rows are merged by LineID: 1 is kept, 2 replaced and 3 added. Appending would have given 2 + 3
  // = 5 rows.
  EXPECT_EQ(status.GetStatusTables()->FindTableById(STATUS_TABLE_LINES)->GetRecordCount(), 3);
  EXPECT_EQ(LineState(status, 2), 4);
  EXPECT_EQ(LineState(status, 3), 2);
  ASSERT_NE(status.FindBRILine(1), nullptr);
  // Byte 4 follows the four bytes of BRI_ID and holds the cable's state.
  EXPECT_EQ(status.FindBRILine(1)[4], 3);
  EXPECT_TRUE(status.GetChangeMask()->IsFieldChanged(STATUS_TABLE_LINES, 2));
  EXPECT_EQ(status.GetLastReport()->FindTableById(STATUS_TABLE_LINES)->GetRecordCount(), 3);
  {
    Report unflagged;  // the mask says nothing changed: the rows stay
    AddLine(unflagged.tables, 2, "2002", 9);
    status.ApplyEndpointStatusReport(unflagged.message);
  }
  EXPECT_EQ(LineState(status, 2), 4);

  // A copy is deep.
  CNodeStatus copy;
  copy = status;
  EXPECT_NE(copy.GetStatusTables(), status.GetStatusTables());
  EXPECT_EQ(LineState(copy, 3), 2);
}

TEST(NodeStatus, DataDisconnectDropsTheReports) {
  CNodeStatus status;
  // An endpoint call and a cable row are set up first, so that the empty results at the end prove
  // something was dropped.
  status.ApplyDistributionStatus(Msg(0, kOn | TEL_CREATE_NEW_CALL, 40, 0, "", CALL_TYPE_ENDPOINT));
  {
    Report report;
    AddCable(report.tables, 1, 3);
    status.ApplyEndpointStatusReport(report.message);
  }
  ASSERT_NE(status.GetStatusTables(), nullptr);
  // In CallsAndSums the data bit stays connected and the endpoint call survives. Here the data
  // side disconnects too, which removes call 40, the tables, the last report and the mask.
  status.ApplyDistributionStatus(
      Msg(TEL_ONHOOK_STATE, TEL_NODE_DISCONNECT_STATE | TEL_DATA_DISCONNECT_STATE, 0));
  EXPECT_EQ(status.GetStatusTables(), nullptr);
  EXPECT_EQ(status.GetLastReport(), nullptr);
  EXPECT_EQ(status.GetChangeMask(), nullptr);
  EXPECT_TRUE(status.GetEndpointCalls().empty());
  EXPECT_EQ(status.FindBRILine(1), nullptr);
}

TEST(NodeStatus, FollowOnTextAndBrokenMessage) {
  CNodeStatus status;
  status.ApplyDistributionStatus(Msg(0, kOn | TEL_FOLLOWON_STATE, 0, 0, "3000"));
  EXPECT_EQ(status.GetText(), "3000");
  // The same text without the follow-on bit clears the stored one.
  status.ApplyDistributionStatus(Msg(0, kOn, 0, 0, "3000"));
  EXPECT_EQ(status.GetText(), "");
  std::vector<uint8_t> bytes = Msg(0, kOn, 0).Build();
  // A message one byte short is refused, and the caller learns of it through the false result.
  EXPECT_FALSE(status.ApplyDistributionStatus(bytes.data(), bytes.size() - 1));
  EXPECT_TRUE(status.ApplyDistributionStatus(bytes.data(), bytes.size()));
}

TEST(NodeStateText, NamesInOrder) {
  EXPECT_STREQ(NodeStateText(0, 0), "");
  // The names come in a fixed order, whichever word they are from: the connection names of the
  // second word precede the talking state of the first, and the multicast name ends the list.
  EXPECT_STREQ(NodeStateText(TEL_STATE_TALKING | TEL_ONHOOK_STATE,
                             TEL_MULTICAST_FLOOR | TEL_DATA_CONNECT_STATE | TEL_NODE_CONNECT_STATE),
               "TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_ONHOOK_STATE | "
               "TEL_STATE_TALKING | TEL_MULTICAST_FLOOR");
  EXPECT_STREQ(NodeStateText(0x80000000, 0x700),
               "TEL_CREATE_NEW_CALL | TEL_SET_CALL_ID | TEL_DESTROY_CALL | TEL_SET_VIDEO_CODEC");
}

TEST(LoginStateText, WholeTable) {
  // The row is index / 8 and the column index % 8. A 0 means that the combination has no text id.
  const unsigned expected[8][8] = {
      {0, 0, 1150, 1150, 1151, 1151, 0, 0},
      {1150, 1150, 1150, 1150, 1151, 1150, 0, 0},
      {1151, 1151, 1188, 1151, 1151, 1151, 1188, 1188},
      {0, 0, 1150, 1150, 1151, 1150, 1150, 1150},
      {1150, 1150, 1150, 1150, 1187, 1187, 1150, 1150},
      {1150, 1150, 1150, 1150, 1187, 1187, 1150, 1150},
      {1188, 1188, 1188, 1188, 1151, 1151, 1188, 1188},
      {1150, 1150, 1150, 1150, 1187, 1187, 1187, 1150},
  };
  for (int index = 0; index < 64; ++index) {
    // The index is a set of flags: 1 is a, 32 is b, and 2 to 16 are the four connection bits.
    // Index 21 is 16 + 4 + 1, so row 2, column 5, which gives 1151. Contradictory pairs, such as
    // connect with disconnect, have entries as well.
    const bool a = index & 1;
    const bool b = index & 32;
    // TEL_DND_STATE is set in each word, which shows that a bit outside those four does not change
    // the answer.
    const uint32_t node = ((index & 2) ? TEL_NODE_DISCONNECT_STATE : 0) |
                          ((index & 4) ? TEL_NODE_CONNECT_STATE : 0) |
                          ((index & 8) ? TEL_DATA_DISCONNECT_STATE : 0) |
                          ((index & 16) ? TEL_DATA_CONNECT_STATE : 0) | TEL_DND_STATE;
    EXPECT_EQ(GetLoginStateTextId(a, b, node), expected[index / 8][index % 8]) << index;
  }
  // The strings are registered before the lookups below ask for them.
  RegisterConsoleStrings();
  CNodeStatus status;
  status.ApplyDistributionStatus(Msg(0, TEL_DATA_CONNECT_STATE | TEL_NODE_CONNECT_STATE, 0));
  EXPECT_EQ(LoadResString(GetLoginStateTextId(true, false, status)), "Logged In");  // index 21
  EXPECT_EQ(LoadResString(1150), "Not Logged In");
  EXPECT_EQ(LoadResString(1187), "Logged in to Gatekeeper");
  EXPECT_EQ(LoadResString(1188), "Logged in to Management Server");
}

}  // namespace
