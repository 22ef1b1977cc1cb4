// The stand-in's answer to a remote call initiation (message 64): recorded in every case; a
// level-1 administrator is refused with 43 and a text, since the call bypasses the bandwidth
// limits; otherwise both parties that name nodes start talking to each other.
#include "StandInFixture.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CRemoteCallInitiation.h"
#include "net/CXRSockMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <thread>

namespace {

using Message = ZlmConsole::Message;
using zlmtest::RunningServer;

class CallInitiationTest : public StandInTest {
 protected:
  static Message Request(int32_t session, const std::string& a, const std::string& b) {
    CRemoteCallInitiation request;
    RemoteCallDescription call;
    call.callName = "Weekly";
    call.nodeA = a;
    call.nodeB = b;
    call.bandwidth = 384000;
    call.initiator = a;
    call.ignoreBandwidthLimits = true;
    request.AddCall(call);
    request.SetEncryption(true);
    request.SessionId = session;
    const uint8_t* built = request.BuildMessage(true, true);
    return built ? Message(built, built + request.GetMessageLength()) : Message();
  }

  std::set<std::string> Calls() {
    std::string answer = (*server)->Control("calls");
    std::set<std::string> calls;
    std::istringstream in(answer.substr(answer.rfind("OK", 0) == 0 ? 2 : 0));
    for (std::string word; in >> word;) calls.insert(word.substr(0, word.find(':')));
    return calls;
  }
};

TEST_F(CallInitiationTest, AnAdministratorAboveLevelOneStartsTheCall) {
  for (const char* name : {"admin", "viewer"}) {
    SCOPED_TRACE(name);
    auto console = LoggedIn(name);
    ASSERT_TRUE(console->SendNoWait(Request(console->session, "2006", "2007")));
    // Each party's call starts talking to the other.
    // Each party's call starts talking to the other (its first message names the remote
    // party; a bandwidth event follows).
    const std::set<std::string> expected = {"2006>2007", "2007>2006"};
    std::set<std::string> talking;
    for (int i = 0;
         i < 20 && !std::includes(talking.begin(), talking.end(), expected.begin(), expected.end());
         ++i) {
      std::optional<Message> status = console->Take([](const Message& m) { return m[0] == 24; });
      ASSERT_TRUE(status);
      CDistributionStatusMsg parsed;
      ASSERT_TRUE(parsed.Parse(status->data(), status->size()));
      talking.insert(parsed.nodeNumber + ">" + parsed.text);
    }
    EXPECT_TRUE(std::includes(talking.begin(), talking.end(), expected.begin(), expected.end()));
    EXPECT_EQ(Calls(), (std::set<std::string>{"2006", "2007"}));
    EXPECT_TRUE(Recorded("[call request 2006 2007 384000 ignore=1 encryption=1 by "));
    // One call: ending one end ends both.
    ASSERT_EQ((*server)->Control("hangup 2006"), "OK 2");
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ((*server)->Control("clear"), "OK");
  }
}

TEST_F(CallInitiationTest, RefusedBelowLevelTwoAndIgnoredUnderAnotherCode) {
  auto guest = LoggedIn("guest");
  ASSERT_TRUE(guest->SendNoWait(Request(guest->session, "2006", "2007")));
  std::optional<Message> reply = guest->Take(ZlmConsole::Id(43));
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->data() + kMsgHeaderSize)),
            "Administrator guest has no permission to initiate calls (level 1)");
  EXPECT_TRUE(Recorded("[call request refused: Administrator guest"));
  EXPECT_TRUE(Calls().empty());

  auto admin = LoggedIn("admin");
  ASSERT_TRUE(admin->SendNoWait(Request(admin->session + 1, "2006", "2007")));
  EXPECT_TRUE(Recorded("[call request with code " + std::to_string(admin->session + 1) + "]"));
  // A party outside the zone: only the node's side starts.
  ASSERT_TRUE(admin->SendNoWait(Request(admin->session, "9+5550100", "2008")));
  EXPECT_TRUE(Recorded("[call request 9+5550100 2008 "));
  for (int i = 0; i < 500 && Calls().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Calls(), (std::set<std::string>{"2008"}));
}

}  // namespace
