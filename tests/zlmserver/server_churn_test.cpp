// The stand-in's calls between two nodes and its status changes at a steady rate: both ends
// of one call talk to each other and end together with the cause given; "churn" sends the
// asked number of follow-on changes to a logged-in console, the nodes in turn.

#include "StandInFixture.h"
#include "ServerCalls.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusNetMsg.h"
#include "messages/StatusTables.h"
#include "net/CXRSockMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using Message = CServerCalls::Message;

CDistributionStatusMsg Parse24(const Message& bytes) {
  CDistributionStatusMsg status;
  EXPECT_TRUE(!bytes.empty() && bytes[0] == 24 && status.Parse(bytes.data(), bytes.size()));
  return status;
}

// The first conversation row of a report: its state and last disconnect reason.
std::pair<int, int32_t> Conversation(const Message& bytes) {
  CStatusNetMsg report;
  EXPECT_TRUE(!bytes.empty() && bytes[0] == 76 && report.Parse(bytes.data(), bytes.size()));
  CBaseData* rows =
      report.GetTables() ? report.GetTables()->FindTableById(STATUS_TABLE_CONVERSATIONS) : nullptr;
  if (rows == nullptr || rows->GetRecordCount() == 0) return {-1, -1};
  rows->SetCursor(0);
  uint8_t state = 0;
  int32_t reason = 0;
  rows->GetByte("F_CONV_STATE", state);
  rows->GetLong("F_CONV_LAST_DICONNECT_REASON", reason);
  return {state, reason};
}

TEST(ServerCalls, ACallBetweenTwoNodesEndsOnBothWithItsCause) {
  CServerCalls calls;
  CServerCalls::Messages out;
  const auto [a, b] = calls.StartPair("2006", "2007", 0, 64000, out);
  ASSERT_NE(a, b);
  // Each end: a new talking call naming the other end, then its bandwidth.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(Parse24(out[0]).nodeNumber, "2006");
  EXPECT_EQ(Parse24(out[0]).text, "2007");
  EXPECT_EQ(Parse24(out[0]).callId, a);
  EXPECT_EQ(Parse24(out[2]).nodeNumber, "2007");
  EXPECT_EQ(Parse24(out[2]).text, "2006");
  EXPECT_EQ(Parse24(out[2]).callId, b);

  // Hanging up the called end ends the caller's too; each reports the cause.
  out.clear();
  EXPECT_EQ(calls.End("2007", -1, out, 41), 2);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(Parse24(out[0]).nodeNumber, "2007");
  EXPECT_EQ(Parse24(out[0]).nodeWord, CServerCalls::kConnectedNode | TEL_DESTROY_CALL);
  EXPECT_EQ(Conversation(out[1]), (std::pair<int, int32_t>{1, 41}));
  EXPECT_EQ(Parse24(out[2]).nodeNumber, "2006");
  EXPECT_EQ(Parse24(out[2]).callId, a);
  EXPECT_EQ(Conversation(out[3]), (std::pair<int, int32_t>{1, 41}));
  EXPECT_TRUE(calls.Calls().empty());

  // Without a cause a PBX call reports nothing more and an endpoint call normal clearing.
  out.clear();
  calls.StartPair("2006", "2007", 1, 768000, out);
  out.clear();
  EXPECT_EQ(calls.End("2006", -1, out), 2);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(Conversation(out[1]), (std::pair<int, int32_t>{0, 16}));
  EXPECT_EQ(Conversation(out[3]), (std::pair<int, int32_t>{0, 16}));
}

class StandInControl : public StandInTest {
 protected:
};

TEST_F(StandInControl, ChurnSendsTheChangesItWasAskedForInTurn) {
  ZlmConsole console(manager.get(), server->Port());
  ASSERT_TRUE(console.Connect());
  ASSERT_EQ(console.Login("admin", "admin"), 1);

  struct Refused {
    const char* line;
    const char* answer;
  } refused[] = {
      {"churn 100 1", "ERR churn <per second>"},
      {"churn 0 1 2000", "ERR churn: rate and seconds must be above 0"},
      {"churn 100 0 2000", "ERR churn: rate and seconds must be above 0"},
      {"churn 2000000 1 2000", "ERR churn: at most 1000000 a second for a day"},
      {"churn 100 1 1999", "ERR no node 1999"},
      {"churn 100 1 90000-90010", "ERR no node in 90000-90010"},
  };
  for (const Refused& r : refused)
    EXPECT_EQ(server->Control(r.line).rfind(r.answer, 0), 0u) << r.line;

  // 40 changes a second for half a second: 20 changes over 2000, 2001, 2002 and 2005.
  ASSERT_EQ(server->Control("churn 40 0.5 2000-2002 2005"), "OK 20 4");
  const char* order[] = {"2000", "2001", "2002", "2005"};
  for (int seq = 1; seq <= 20; ++seq) {
    std::optional<Message> next = console.Take(ZlmConsole::Id(24));
    ASSERT_TRUE(next.has_value()) << seq;
    const CDistributionStatusMsg status = Parse24(*next);
    EXPECT_EQ(status.nodeNumber, order[(seq - 1) % 4]);
    EXPECT_EQ(status.stateWord, uint32_t(TEL_ONHOOK_STATE));
    EXPECT_EQ(status.nodeWord, CServerCalls::kConnectedNode | TEL_FOLLOWON_STATE);
    EXPECT_EQ(status.text, std::to_string(seq));
  }
  EXPECT_FALSE(console.Take(ZlmConsole::Id(24), 300).has_value());
  EXPECT_EQ(server->Control("churn stop"), "OK 20");  // what the last churn sent

  // A pair call through the control line; hang-up's cause must be a number of 0 or more.
  const std::string pair = server->Control("call 2006 to 2007 pbx");
  ASSERT_EQ(pair.rfind("OK ", 0), 0u) << pair;
  EXPECT_EQ(server->Control("call 2006 to 2006"), "ERR a node does not call itself");
  EXPECT_EQ(server->Control("call 2006 to 1999"), "ERR no node 1999");
  EXPECT_EQ(server->Control("hangup 2006 cause=-2"), "ERR cause must be 0 or more");
  EXPECT_EQ(server->Control("hangup 2006 cause=41"), "OK 2");
  EXPECT_EQ(server->Control("calls"), "OK");
}

}  // namespace
