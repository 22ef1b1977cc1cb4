/*
 * Drives the agent's server link against a scripted loopback peer, a running server steered by
 * control commands, and a port where nobody listens. The fixture collects trace lines in g_trace.
 * A typical test creates a link, sets its port after Ini, calls Login2Server and then judges the
 * outcome by the login result, the traced text and the events the server holds. Changes that
 * arrive later, such as a dropped connection, are awaited with WaitFor, which pumps the message
 * queue while it waits.
 */
#include "SUMessageQueue.h"
#include "SUTraceModules.h"
#include "SU_ZLM.h"
#include "SUlog.h"

#include "AgentPeer.h"
#include "LoopbackPeer.h"
#include "ServerDatabase.h"
#include "TestEnvironment.h"
#include "RunningServer.h"
#include "data/CDatabaseMsg.h"
#include "link/MsgHeader.h"
#include "messages/CRegisterReplyMsg.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Goes to Ini as the local address, in the place where other tests pass kChooseLocalAddress. The
// events are later expected to report this same address as appIp.
constexpr uint32_t kLoopback2 = 0x7F000002;  // 127.0.0.2, host order

// Guards g_trace, so that lines may be captured on one thread while a test searches them on
// another.
std::mutex g_traceLock;
std::vector<std::string> g_trace;

// Copies the text into a string, so nothing depends on the pointer after the call returns.
void Capture(const char* text) {
  std::lock_guard<std::mutex> guard(g_traceLock);
  g_trace.emplace_back(text);
}

// Searches all lines since SetUp cleared them and removes none, so an early line still satisfies a
// later check. The part must lie within one captured line.
bool Traced(const std::string& part) {
  std::lock_guard<std::mutex> guard(g_traceLock);
  for (const std::string& line : g_trace)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// Tests the condition before the deadline, so one that already holds succeeds even with a limit of
// zero. The condition runs on the calling thread, without g_traceLock held, and may therefore call
// Traced.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Pumps the queue for up to 10 ms per round. A plain sleep here would leave queued messages
    // undelivered, and the state being waited for might not change.
    SUMessageQueue::Instance().WaitAndPump(std::chrono::milliseconds(10));
  }
  return true;
}

using zlmtest::RunningServer;

// Port 0 leaves the choice of a free port to the system, so the real one is read from AgentPort()
// after the start. A test passes the same options to FindEndpoint and to the server, so that both
// work with the same nodes.
ZlmServerOptions Options() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.agentPort = 0;
  options.nodes = 12;
  return options;
}

// A uid of 0 means that no usable node was found.
struct DemoNode {
  int32_t uid = 0;
  std::string number;
};

// An ordinary endpoint of the demo database the stand-in generates from the options.
DemoNode FindEndpoint(const ZlmServerOptions& options) {
  // Generates a database of its own instead of asking the server. This works only because equal
  // options give equal nodes.
  CServerDatabase database;
  database.Generate(options);
  CBaseData* nodes = database.Tables().FindTableByName("NodeBase");
  DemoNode found;
  // A missing NodeBase table ends the loop at once and leaves uid at 0.
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    std::string description = nodes->GetText("Description");
    int64_t mask = 0;
    nodes->GetInt64("NodeTypeMask", mask);
    // Passes over template rows and rows whose mask is exactly 1. If the mask can't be read it
    // stays 0 and the row is still considered.
    if (description == "Template" || mask == 1) continue;
    nodes->GetLong("UniqueID", found.uid);
    found.number = nodes->GetText("Number");
    // Stops at the first positive uid. When no row has one, found keeps the values of the last row
    // considered, so callers must test for uid > 0.
    if (found.uid > 0) break;
  }
  return found;
}

// Sets up tracing for the link tests and offers helpers to create a link and read back the
// server's events. The trace sink and the log's server link are shared by the whole process, so
// both are reset after each test.
class AgentLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path lies in a new directory where the fixture creates no socket. The final 1 replaces a
    // value inherited from the environment.
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    SUInstallTraceModules();
    // Many checks look for trace lines, so all four modules are raised to level 8 before a link
    // exists.
    for (const char* module : {"SUCOURIER", "SUMAIN", "SUDLG", "SUZLM"}) dbg_SetLevel(module, 8);
    dbg_SetOutputSink(Capture);
    std::lock_guard<std::mutex> guard(g_traceLock);
    // Cleared after the sink is installed, so that lines traced during setup don't count for the
    // test.
    g_trace.clear();
  }
  // A test's link is destroyed with its body, before this runs. Clearing the pointer keeps later
  // log lines from being forwarded to a link that is gone.
  void TearDown() override {
    SUlog::SetServerLink(nullptr);
    dbg_SetOutputSink(nullptr);
  }

  // Ini comes first and SetPort then replaces the port, both before any login. Callers create the
  // link after the server, so it is destroyed before the server is.
  std::unique_ptr<SU_ZLM> Link(RunningServer& server, int32_t nodeId) {
    auto link = std::make_unique<SU_ZLM>();
    link->Ini(nodeId, "127.0.0.2", kLoopback2, 5);
    link->SetPort(server->AgentPort());
    return link;
  }

  // Fetches the server's full list on each call, so counts add up from the server's start.
  std::vector<ZlmAgentEvent> Events(RunningServer& server) {
    return ParseAgentEvents(server->Control("agentevents"));
  }
  // Returns once at least count events are there. A test that needs an exact number must check it
  // afterwards.
  bool WaitForEvents(RunningServer& server, size_t count) {
    return WaitFor([&] { return Events(server).size() >= count; }, std::chrono::seconds(60));
  }
};

// The peer thread records the login request and answers with a rejection, while the link logs in
// on the test thread. The request is read only after the join, so it needs no lock.
TEST_F(AgentLinkTest, LoginRequestBytes) {
  zlmtest::LoopbackPeer peer;
  std::vector<uint8_t> request;
  std::thread server([&] {
    // If nothing connects, the thread ends with an empty request. The size check after the join
    // then fails before any byte is indexed.
    if (!peer.Accept()) return;
    auto message = peer.ReadMessage();
    if (!message) return;
    request = *message;
    CRegisterReplyMsg reply(1);
    // Reply code 9 has to come out as a rejection with reason 3, traced as an invalid user or
    // password.
    reply.SetResult(9);
    const uint8_t* built = reply.BuildMessage(true, 0);
    std::vector<uint8_t> bytes(built, built + reply.GetMessageLength());
    // Echoes the AckNumber of the request, so that the reply belongs to the login that is waiting
    // for it.
    bytes[29] = request[29];
    peer.Send(bytes);
    peer.ReadMessage(2000);  // nothing more comes: no data request after a rejection
  });
  {
    // The link lives only in this block and is gone before the join, so the peer thread isn't
    // joined while the connection is still held here.
    SU_ZLM link;
    link.Ini(4711, "127.0.0.2", kLoopback2, 5);
    link.SetPort(peer.Port());
    link.Login2Server();
    EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_REJECTED);
    EXPECT_EQ(link.GetLoginResult().reason, 3);
    EXPECT_EQ(link.GetNodeType(), int64_t(0x0000200000000000LL));
  }
  server.join();
  // 42 bytes before the block, 88 of block header and 14 of record make 144. The furthest read
  // below ends at 42 + 98 = 140, so the check covers all the indexing.
  ASSERT_GE(request.size(), 42u + 88u + 14u);
  EXPECT_EQ(request[0], 71);                                           // msg_id
  EXPECT_EQ(ReadWire<int32_t>(&request[5]), int32_t(request.size()));  // Length
  EXPECT_EQ(ReadWire<int32_t>(&request[17]), 4711);                    // lRemoteUniqueID
  EXPECT_EQ(request[29], 1);                                           // AckNumber
  EXPECT_EQ(ReadWire<uint32_t>(&request[30]), kDatabaseTag);
  EXPECT_EQ(ReadWire<int16_t>(&request[38]), 1);  // one block
  EXPECT_EQ(ReadWire<int16_t>(&request[40]), 2);  // action 2
  // The block starts directly after the 42 bytes checked above. The offsets below count from here.
  const uint8_t* block = &request[42];
  EXPECT_EQ(block[0], 18);
  EXPECT_EQ(ReadWire<int32_t>(block + 38), 10000);  // table id
  EXPECT_EQ(ReadWire<int32_t>(block + 43), 14);     // record length 8 + 2 + 4
  EXPECT_EQ(ReadWire<uint16_t>(block + 51), 1);     // one record
  EXPECT_EQ(ReadWire<uint16_t>(block + 53), 3);     // three fields
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 55)), "RegisterBaseData");
  // The record follows the 88-byte block header: eight bytes at 88, two at 96 and the last four at
  // 98.
  EXPECT_EQ(ReadWire<int64_t>(block + 88), int64_t(0x0000200000000000LL));  // NodeType
  EXPECT_EQ(ReadWire<int16_t>(block + 96), 10000);                          // MessageType
  EXPECT_TRUE(Traced("Login rejected, Invalid user or password"));
  // A rejected login makes no data request.
  EXPECT_TRUE(Traced("Failed to retrieve data"));
}

// Follows one link from login through forwarding to a lost connection. The order matters:
// forwarding needs the accepted login, and the last part relies on exactly twelve rows being
// stored before the drop.
TEST_F(AgentLinkTest, LoginRetrievesDataAndEventsBecomeRows) {
  ZlmServerOptions options = Options();
  DemoNode node = FindEndpoint(options);
  ASSERT_GT(node.uid, 0);
  RunningServer server(options);
  ASSERT_TRUE(server.started) << server.error;
  auto link = Link(server, node.uid);
  // The count covers the whole process, so it also shows that earlier tests left no link behind.
  EXPECT_EQ(WinQRMAdmin::GetLinkCount(), 1);
  link->Login2Server();
  ASSERT_EQ(link->GetLoginResult().result, QRM_LOGIN_ACCEPTED);
  EXPECT_EQ(link->GetLoginResult().uid, node.uid);
  EXPECT_TRUE(Traced("Data retrieved successfully"));
  // The blank at the end closes the number, so uid 12 would not match a line about uid 123.
  EXPECT_TRUE(Traced("Login accepted, UID:" + std::to_string(node.uid) + " "));
  EXPECT_EQ(link->GetNodeNumber(), node.number);
  EXPECT_NE(link->GetCache().FindTable("TraceLog"), nullptr);
  EXPECT_NE(link->GetCache().FindTable("NodeBase"), nullptr);
  // The link's own login-outcome event (20001) never reaches the server.
  EXPECT_TRUE(Events(*&server).empty());

  SUlog::SetServerLink(link.get());
  SUlog app(SU_TRACE_MAIN);
  // Forwarding is still off here, so this line yields no row. The code-0 line below yields none
  // either, and the twelve rows start with the AddEvent calls.
  app.Log(1, 20002, "before forwarding is on");
  app.ForwardOn();
  app.Log(1, 0, "a code-0 line is only traced");
  // 254 characters still fit into one row. With 255 the text is split after 200, leaving 55 for a
  // row that starts with "(Continued) ".
  link->AddEvent(4, 20003, std::string(254, 'a'));
  link->AddEvent(2, 20003, std::string(200, 'b') + std::string(55, 'c'));
  // 600 characters give three rows of 200, the second and third with the prefix in addition to
  // their 200.
  link->AddEvent(1, 20004, std::string(200, 'x') + std::string(200, 'y') + std::string(200, 'z'));
  app.Log(1, 20005, "error");
  app.Log(2, 20005, "warning %d", 7);
  app.Log(3, 20005, "info");
  // The 509 characters kept split into 200, 200 and 109, and the blank and line feed end the last
  // row. Rows so far: 1 + 2 + 3 + 3 + 3 = 12.
  app.Log(3, 20005, "%s", std::string(600, 'w').c_str());  // cut to 509 before it is sent
  ASSERT_TRUE(WaitForEvents(server, 12));
  std::vector<ZlmAgentEvent> events = Events(server);
  // The wait accepts more than twelve rows, so the exact number is checked before the indexing
  // below.
  ASSERT_EQ(events.size(), 12u);
  const std::vector<std::string> infos = {std::string(254, 'a'),
                                          std::string(200, 'b'),
                                          "(Continued) " + std::string(55, 'c'),
                                          std::string(200, 'x'),
                                          "(Continued) " + std::string(200, 'y'),
                                          "(Continued) " + std::string(200, 'z'),
                                          "error \n",
                                          "warning 7 \n",
                                          "info \n",
                                          std::string(200, 'w'),
                                          "(Continued) " + std::string(200, 'w'),
                                          "(Continued) " + std::string(109, 'w') + " \n"};
  // Levels 1, 2 and 3 of the log give severities 4, 2 and 1.
  const std::vector<int16_t> severities = {4, 2, 2, 1, 1, 1, 4, 2, 1, 1, 1, 1};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].info, infos[i]) << i;
    // The rows of a split message share its severity, as the three rows of the level-3 text do
    // with 1.
    EXPECT_EQ(events[i].severity, severities[i]) << i;
    EXPECT_EQ(events[i].appIp, "127.0.0.2");
    EXPECT_EQ(events[i].appType, int64_t(1) << 45);
    EXPECT_EQ(events[i].uniqueId, -1);
    // Only the distance to the first index is checked: the rows must be numbered without gaps in
    // the order they were sent.
    EXPECT_EQ(events[i].traceIndex, events[0].traceIndex + int32_t(i));
  }
  EXPECT_EQ(events[0].code, 20003);
  EXPECT_EQ(events[3].code, 20004);
  EXPECT_TRUE(Traced("Sent request to add an event to the system log"));

  // A dropped connection resets the login: later events are refused.
  server->Control("drop all");
  // The link learns of the drop only later, so the test pumps until the result has changed.
  ASSERT_TRUE(WaitFor([&] { return link->GetLoginResult().result == QRM_LOGIN_NO_ANSWER; },
                      std::chrono::seconds(60)));
  link->AddEvent(4, 20003, "after the drop");
  EXPECT_TRUE(Traced("Failed to add an event to the system log!"));
  // The refusal happens in the link, so the server still holds the twelve rows from before.
  EXPECT_EQ(Events(server).size(), 12u);
}

// A state message from the server can withdraw a login that was accepted. The link turns to
// rejected without another Login2Server, and writing a row then returns false.
TEST_F(AgentLinkTest, LoginStateMessage) {
  ZlmServerOptions options = Options();
  DemoNode node = FindEndpoint(options);
  RunningServer server(options);
  ASSERT_TRUE(server.started) << server.error;
  auto link = Link(server, node.uid);
  link->Login2Server();
  ASSERT_EQ(link->GetLoginResult().result, QRM_LOGIN_ACCEPTED);
  EXPECT_EQ(server->Control("agentstate 1 3 " + std::to_string(node.uid)), "OK 1");
  // The message reaches the link on its own time, so the change is awaited, not checked at once.
  ASSERT_TRUE(WaitFor([&] { return link->GetLoginResult().result == QRM_LOGIN_REJECTED; },
                      std::chrono::seconds(60)));
  EXPECT_EQ(link->GetLoginResult().reason, 3);
  EXPECT_FALSE(link->WriteTraceLog(4, 20003, "refused", -1));
}

TEST_F(AgentLinkTest, UnknownNodeAndSecondLogin) {
  ZlmServerOptions options = Options();
  DemoNode node = FindEndpoint(options);
  RunningServer server(options);
  ASSERT_TRUE(server.started) << server.error;
  {
    // This link ends with the block, so it is not among the two counted at the end of the test.
    auto unknown = Link(server, 999999);
    unknown->Login2Server();
    EXPECT_EQ(unknown->GetLoginResult().result, QRM_LOGIN_REJECTED);
    EXPECT_EQ(unknown->GetLoginResult().reason, 3);
  }
  auto first = Link(server, node.uid);
  first->Login2Server();
  ASSERT_EQ(first->GetLoginResult().result, QRM_LOGIN_ACCEPTED);
  // The first link must stay alive here, because its open session is the reason for the refusal.
  // Reason 6 comes with the address of the holder as text.
  auto second = Link(server, node.uid);
  second->Login2Server();
  EXPECT_EQ(second->GetLoginResult().result, QRM_LOGIN_REJECTED);
  EXPECT_EQ(second->GetLoginResult().reason, 6);
  EXPECT_EQ(second->GetLoginResult().text, "127.0.0.2");
  EXPECT_TRUE(
      Traced("Login rejected, User already logged on in 127.0.0.2. Check the \"Force "
             "Login\" checkbox to force login from here."));
  // The rejected link still counts: the number follows the link objects, not the logins.
  EXPECT_EQ(WinQRMAdmin::GetLinkCount(), 2);
}

// Uses a bare socket, because a link that isn't logged in would refuse the event itself and the
// server's own check would never be reached.
TEST_F(AgentLinkTest, EventsFromAConnectionNotLoggedInAreRefused) {
  RunningServer server(Options());
  ASSERT_TRUE(server.started) << server.error;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server->AgentPort());
  inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<uint8_t> bytes = zlmtest::MakeMessage(1);  // keep-alive
  std::vector<uint8_t> event = zlmtest::MakeMessage(31, 76, 0, std::vector<uint8_t>(400, 1));
  bytes.insert(bytes.end(), event.begin(), event.end());
  // Both messages go out in one send, so the server has to separate them. MSG_NOSIGNAL turns a
  // closed peer into an error return; a SIGPIPE would end the test program.
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  EXPECT_TRUE(WaitFor(
      [&] {
        // The server handles the bytes on its own time, so its record is polled until the refusal
        // shows up.
        return server->Control("recorded").find("agent event refused: not logged in") !=
               std::string::npos;
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(server->Control("agentevents"), "OK 0");
  EXPECT_NE(server->Control("sessions").find(":-@"), std::string::npos);  // open, not logged in
  ::close(fd);
}

// Pairs the control command that scripts the server's reply with the login result and the trace it
// must lead to. "%UID" in the text stands for the node's uid, known only at run time.
struct ReplyCase {
  const char* script;
  int32_t result;
  const char* text;
};

class AgentReplyCodes : public AgentLinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AgentReplyCodes, TracesTheOutcome) {
  const ReplyCase& c = GetParam();
  ZlmServerOptions options = Options();
  DemoNode node = FindEndpoint(options);
  RunningServer server(options);
  ASSERT_TRUE(server.started) << server.error;
  // The reply has to be scripted before the login, since Login2Server gets its answer within the
  // call.
  EXPECT_EQ(server->Control(c.script), "OK");
  auto link = Link(server, node.uid);
  link->Login2Server();
  EXPECT_EQ(link->GetLoginResult().result, c.result);
  std::string text = c.text;
  // Replaces the four characters of "%UID". Texts without the mark are used as they are.
  size_t uid = text.find("%UID");
  if (uid != std::string::npos) text.replace(uid, 4, std::to_string(node.uid));
  EXPECT_TRUE(Traced(text)) << text;
  // Covers result 2 as well: its text says accepted, but a newer version brings neither data nor
  // the right to add events.
  if (c.result != QRM_LOGIN_ACCEPTED) {
    // Holds if the data request failed, or if the login was never traced as OK in the first place.
    EXPECT_TRUE(Traced("Failed to retrieve data") || !Traced("Management Server login OK"));
    EXPECT_EQ(link->GetCache().FindTable("TraceLog"), nullptr);
    link->AddEvent(4, 20003, "refused");
    EXPECT_TRUE(ParseAgentEvents(server->Control("agentevents")).empty());
  }
}

// Several reply codes share one result. Codes 4, 5, 6 and 13 all end as 3, unknown, while code 2
// splits into two texts by its second number: 3 is too old, 0 too recent.
INSTANTIATE_TEST_SUITE_P(
    Codes, AgentReplyCodes,
    ::testing::Values(
        ReplyCase{"agentlogin 1", 0, "Login accepted, UID:%UID "},
        ReplyCase{"agentlogin 1 1", 2,
                  "Login accepted, UID:%UID. There is a newer version available "},
        ReplyCase{"agentlogin 2 3", 1, "Login rejected, App version not compliant (too old)"},
        ReplyCase{"agentlogin 2 0", 1, "Login rejected, App version not compliant (too recent)"},
        ReplyCase{"agentlogin 3 0 10.1.2.3", 1,
                  "Login rejected, User already logged on in 10.1.2.3."},
        ReplyCase{"agentlogin 4", 3, "Login reply unknown 3"},
        ReplyCase{"agentlogin 5", 3, "Login reply unknown 3"},
        ReplyCase{"agentlogin 6", 3, "Login reply unknown 3"},
        ReplyCase{"agentlogin 13", 3, "Login reply unknown 3"},
        ReplyCase{"agentlogin 8", 1, "Login rejected, waiting for administrator approval"},
        ReplyCase{"agentlogin 9", 1, "Login rejected, Invalid user or password"},
        ReplyCase{"agentlogin 12", 1, "Login rejected, Invalid user or password"},
        ReplyCase{"agentlogin 7", 1, "Login rejected, unknown reason 8"}));

// Checks that the data request fails and that the cache stays without tables, although the login
// text for this reply says accepted.
TEST_F(AgentLinkTest, NewerVersionGetsNoData) {
  ZlmServerOptions options = Options();
  DemoNode node = FindEndpoint(options);
  RunningServer server(options);
  ASSERT_TRUE(server.started) << server.error;
  server->Control("agentlogin 1 1");
  auto link = Link(server, node.uid);
  link->Login2Server();
  EXPECT_TRUE(Traced("Failed to retrieve data"));
  EXPECT_EQ(link->GetCache().FindTable("TraceLog"), nullptr);
}

TEST_F(AgentLinkTest, NoServerMeansNoLogin) {
  // Holding the port bound keeps other processes from listening on it, so the connection attempt
  // can't succeed by chance.
  zlmtest::LoopbackPeer closed(false);  // bound, never listening
  SU_ZLM link;
  link.Ini(1, "127.0.0.2", kLoopback2, 1);
  link.SetPort(closed.Port());
  link.Login2Server();
  EXPECT_TRUE(Traced("Management Server connection failed to start!"));
  EXPECT_TRUE(Traced("Login reply unknown 3"));
}

}  // namespace
