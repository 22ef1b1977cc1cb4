// The status messages of the stand-in's calls: node words of a registered, data-connected
// node with the call commands, and reports that carry all of the node's status tables.

#include "ServerCalls.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusChangeMask.h"
#include "messages/CStatusNetMsg.h"
#include "messages/StatusTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Expected24 {
  const char* node;
  uint32_t stateWord;
  uint32_t nodeWord;
  uint64_t event;
  uint32_t callType;
  const char* text;
};

void Check24(const CServerCalls::Message& bytes, const Expected24& want, int32_t callId) {
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes[0], 24);
  CDistributionStatusMsg status;
  ASSERT_TRUE(status.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(status.nodeNumber, want.node);
  EXPECT_EQ(status.stateWord, want.stateWord);
  EXPECT_EQ(status.nodeWord, want.nodeWord);
  EXPECT_EQ(status.callEvent, want.event);
  EXPECT_EQ(status.callType, want.callType);
  EXPECT_EQ(status.text, want.text);
  EXPECT_EQ(status.callId, callId);
}

TEST(ServerCalls, CallMessagesCarryTheDataConnectedNodeWord) {
  CServerCalls calls;
  CServerCalls::Messages out;
  // Every call gets its bandwidth event, in Kbps (what a console shows), an endpoint call
  // too; the report keeps bits per second.
  const int32_t endpoint = calls.Start("2000", 1, 768000, "2001", out);
  ASSERT_EQ(out.size(), 3u);
  Check24(out[0], {"2000", 0x400, 0x40101, 0x400, 1, "2001"}, endpoint);
  Check24(out[1], {"2000", 0x400, 0x40001, kCallEventBandwidth, 1, "768"}, endpoint);
  EXPECT_EQ(out[2][0], 76);

  out.clear();
  const int32_t pbx = calls.Start("2008", 0, 64000, "", out);
  ASSERT_EQ(out.size(), 2u);
  Check24(out[0], {"2008", 0x400, 0x40101, 0x400, 0, ""}, pbx);
  Check24(out[1], {"2008", 0x400, 0x40001, kCallEventBandwidth, 0, "64"}, pbx);

  out.clear();
  const int32_t master = calls.StartMulticast("2001", {"2002"}, 384000, out);
  ASSERT_EQ(out.size(), 2u);
  Check24(out[0], {"2001", 0x400, 0x48101, 0x400, 0, "384"}, master);
  Check24(out[1], {"2002", 0x400, 0x50101, 0x400, 0, "2001"}, master + 1);

  // The master's end ends the session: master ended (0x20000), plain again, slave ended.
  out.clear();
  EXPECT_EQ(calls.End("2001", master, out), 2);
  ASSERT_EQ(out.size(), 3u);
  Check24(out[0], {"2001", 0x1, 0x60401, 0, 0, ""}, master);
  Check24(out[1], {"2001", 0x1, 0x40001, 0, 0, ""}, master);
  Check24(out[2], {"2002", 0x1, 0x40401, 0, 0, ""}, master + 1);
  EXPECT_EQ(calls.CallsOf("2002"), nullptr);

  // A node with a call left stays talking; the ended endpoint call's row is reported.
  out.clear();
  calls.Start("2000", 1, 768000, "", out);
  out.clear();
  EXPECT_EQ(calls.End("2000", endpoint, out), 1);
  ASSERT_EQ(out.size(), 2u);
  Check24(out[0], {"2000", 0x400, 0x40401, 0, 1, ""}, endpoint);
  CStatusNetMsg report;
  ASSERT_TRUE(report.Parse(out[1].data(), out[1].size()));
  CStatusChangeMask mask(report.GetMask());
  EXPECT_TRUE(mask.IsTableChanged(STATUS_TABLE_CONVERSATIONS));
  for (int f = 0; f < 24; ++f)
    EXPECT_EQ(mask.IsFieldChanged(STATUS_TABLE_CONVERSATIONS, f), f == 1 || f == 3 || f == 4) << f;
  CBaseData* conversations = report.GetTables()->FindTableById(STATUS_TABLE_CONVERSATIONS);
  ASSERT_NE(conversations, nullptr);
  ASSERT_EQ(conversations->GetRecordCount(), 2);  // the ended call's row and the second call's
  conversations->SetCursor(0);
  uint8_t state = 9;
  int32_t reason = 0;
  conversations->GetByte("F_CONV_STATE", state);
  conversations->GetLong("F_CONV_LAST_DICONNECT_REASON", reason);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(reason, 16);

  out.clear();
  EXPECT_EQ(calls.End("2000", -1, out), 1);
  EXPECT_EQ(calls.EndAll(out), 1);  // the PBX call
  EXPECT_TRUE(calls.Calls().empty());
}

// A report holds every status table of the node, with the caller's mask.
TEST(ServerCalls, ReportsCarryEveryTableAndTheChosenMask) {
  struct Case {
    const char* mask;
    bool tableChanged;
    std::vector<int> fields;
  };
  const Case cases[] = {
      {"", true, {1}},  // the fields given, on a row that exists
      {"all", true, {0, 1, 2, 3}},
      {"none", false, {}},
      {"table", true, {}},
      {"F_LINES_REMOTE_PHONE,0", true, {0, 3}},
  };
  CServerCalls calls;
  CServerCalls::Message bytes;
  std::string error;
  ASSERT_TRUE(calls.Report("7100", "cables", 1, {{"F_CABLES_STATE", "1"}}, "", bytes, error));
  ASSERT_TRUE(calls.Report("7100", "2", 5, {}, "", bytes, error));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    ASSERT_TRUE(
        calls.Report("7100", "lines", 5, {{"F_LINES_PHONE", "5551000"}}, c.mask, bytes, error))
        << error;
    CStatusNetMsg report;
    ASSERT_TRUE(report.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(report.GetNodeName(), "7100");
    ASSERT_EQ(report.GetTables()->GetTableCount(), 2);
    CStatusChangeMask mask(report.GetMask());
    EXPECT_EQ(mask.GetTableCount(), 3);
    EXPECT_FALSE(mask.IsTableChanged(STATUS_TABLE_CABLES));
    EXPECT_EQ(mask.IsTableChanged(STATUS_TABLE_LINES), c.tableChanged);
    for (int f = 0; f < 4; ++f)
      EXPECT_EQ(mask.IsFieldChanged(STATUS_TABLE_LINES, f),
                std::find(c.fields.begin(), c.fields.end(), f) != c.fields.end())
          << f;
  }
  EXPECT_FALSE(calls.Report("7100", "lines", 5, {{"LineID", "6"}}, "", bytes, error));
  EXPECT_EQ(error, "no field LineID in Lines");
  EXPECT_FALSE(calls.Report("7100", "lines", 5, {{"F_LINES_STATE", "up"}}, "", bytes, error));
  EXPECT_EQ(error, "not a number: F_LINES_STATE=up");
  EXPECT_FALSE(calls.Report("7100", "lines", 5, {}, "F_CABLES_STATE", bytes, error));
  EXPECT_EQ(error, "no field F_CABLES_STATE in Lines");
}

}  // namespace
