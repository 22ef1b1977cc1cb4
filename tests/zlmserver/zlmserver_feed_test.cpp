#include "ServerDatabase.h"
#include "ServerMessages.h"
#include "ZlmServer.h"

#include "link/MsgHeader.h"
#include "messages/CRegisterMsg.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Login(const char* name, const char* password) {
  CTolvanRegisterMsg request(1, 0);
  request.SetLoginName(name);
  char scrambled[512] = {};
  const int16_t n = Scramble(password, scrambled, sizeof scrambled - 1, 'C');
  request.SetPassword(std::string(scrambled, size_t(n > 0 ? n : 0)));
  const uint8_t* built = request.BuildMessage(true, 1);
  return built ? Bytes(built, built + request.GetMessageLength()) : Bytes();
}

// A small server's options, and the same database generated here to build the stream from.
class ZlmServerFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    options.address = "127.0.0.2";
    options.port = 0;
    options.nodes = 2;
    same.Generate(options);
    ASSERT_TRUE(same.FindAdmin("admin", admin));
  }

  ZlmServerOptions options;
  CServerDatabase same;
  ZlmAdminAccount admin;
};

// The fuzz targets feed the server through ServeBytes: a stream of a login, a change set
// and a hang-up request must reach the handlers as it does over a socket.
TEST_F(ZlmServerFeed, BytesFedInMemoryReachTheHandlers) {
  CBaseData* nodes = same.Tables().FindTableByName("NodeBase");
  ASSERT_NE(nodes, nullptr);
  CDatabaseMsg changes;
  CBaseData* rows = changes.AddEmptyTableCopy(nodes);
  rows->AddRecord(nodes->GetRecord(0), nodes->GetKey(0));
  rows->SetCursor(0);
  rows->SetText("Description", "Fed");
  const uint8_t* built = changes.BuildWireMessage(DB_UPDATE, 1, true);
  ASSERT_NE(built, nullptr);
  Bytes change(built, built + changes.GetWireLength());
  WriteWire<int32_t>(change.data() + offsetof(MSG_HEADER, code), admin.uniqueId);
  CRemoteCallOnHookMsg hangUp;
  hangUp.SessionCode = admin.uniqueId;
  hangUp.AddCall(-1, -1);
  const uint8_t* request = hangUp.BuildMessage();
  ASSERT_NE(request, nullptr);

  Bytes stream = Login("admin", "admin");
  stream.insert(stream.end(), change.begin(), change.end());
  stream.insert(stream.end(), request, request + hangUp.GetMessageLength());

  CZlmServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  server.ServeBytes(stream.data(), stream.size());
  std::thread serving([&server] { server.Run(); });
  const std::string recorded = server.Control("recorded");
  const std::string sessions = server.Control("sessions");
  server.Stop();
  serving.join();
  EXPECT_NE(recorded.find("[change 2 " + admin.number + "]"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[hangup -1 -1]"), std::string::npos) << recorded;
  EXPECT_EQ(sessions, "OK");
}

// The agents' fuzz target feeds an agent's stream the same way and then resets the server,
// which drops what the session left: the events and their TraceLog rows, so that the next
// stream meets the server as it was (its event is numbered 1 again).
TEST_F(ZlmServerFeed, AgentStreamReachesTheAgentHandlersAndAResetForgetsItsEvents) {
  CBaseData* traceLog = same.Tables().FindTableByName("TraceLog");
  ASSERT_NE(traceLog, nullptr);

  CRegisterMsg login(int64_t(1) << 45);
  login.SetRemoteUniqueID(admin.uniqueId);
  const uint8_t* built = login.BuildMessage(true, 0);
  ASSERT_NE(built, nullptr);
  Bytes stream(built, built + login.GetMessageLength());
  stream[0] = 71;
  CDatabaseMsg holder;
  CBaseData& row = *holder.AddEmptyTableCopy(traceLog);
  row.AddRecord();
  row.SetCursor(0);
  row.SetShort("Severity", 2);
  row.SetLong("Code", 1204);
  row.SetText("Info", "a|b]");
  row.BuildKeys(true);
  const uint8_t* block = row.BuildDataBlock(76, true, false, false);
  ASSERT_NE(block, nullptr);
  stream.insert(stream.end(), block, block + row.GetWireBlockLength());

  options.resettable = true;
  CZlmServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  const std::string first = "OK 1 [1|1204|2||0x0|0|a\\|b\\]]";
  server.ServeBytes(stream.data(), stream.size(), true);
  EXPECT_EQ(server.Control("agentevents"), first);
  ASSERT_TRUE(server.Reset());
  EXPECT_EQ(server.Control("agentevents"), "OK 0");
  server.ServeBytes(stream.data(), stream.size(), true);
  EXPECT_EQ(server.Control("agentevents"), first);
  EXPECT_NE(server.Control("recorded").find("[agent event 1 " + admin.number + "]"),
            std::string::npos);
}

}  // namespace
