// A reset server answers as a fresh one: the fuzz targets keep one server for every input
// and rely on it.
#include "RawClient.h"
#include "RunningServer.h"
#include "TestEnvironment.h"
#include "ZlmConsole.h"

#include "net/CXRSockMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Message = ZlmConsole::Message;
using zlmtest::RunningServer;

ZlmServerOptions Options(const std::string& file = "") {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 12;
  options.databaseFile = file;
  options.resettable = true;
  // Live mode left on would show in the probe's calls at once.
  options.liveIntervalMs = 5;
  return options;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// A change set of the NodeBase row with that Number, with a new Number and Description
// (an unchanged Number: an update of that row).
void NodeRow(CDatabaseMsg& from, const std::string& number, const std::string& newNumber,
             CDatabaseMsg& changes) {
  CBaseData* nodes = from.FindTableById(76);
  ASSERT_NE(nodes, nullptr);
  CBaseData* table = changes.AddEmptyTableCopy(nodes);
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") != number) continue;
    table->AddRecord(nodes->GetRecord(i), nodes->GetKey(i));
    table->MoveFirst();
    table->SetText("Description", "Changed " + number);
    if (newNumber != number) {
      table->SetText("Number", newNumber);
      table->SetLong("UniqueID", -1);
      table->BuildKeys(false);
    }
    return;
  }
  FAIL() << "no node " << number;
}

class ZlmServerResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    manager = std::make_unique<CXRSockMgr>(0, "ZLMSERVERRESETTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\ZlmServerResetTest");
  }

  // What a console and the control channel see of a server: a login, the reload, a new node
  // (its UniqueID the next free one), its broadcast, and the server's lists.
  std::vector<std::string> Probe(RunningServer& server) {
    std::vector<std::string> seen;
    ZlmConsole console(manager.get(), server.Port());
    EXPECT_TRUE(console.Connect());
    seen.push_back("login " + std::to_string(console.Login("admin", "admin")) + " " +
                   std::to_string(console.session));
    std::optional<Message> reload = console.ReloadMessage();
    EXPECT_TRUE(reload.has_value());
    if (!reload) return seen;
    seen.emplace_back(reload->begin(), reload->end());
    CDatabaseMsg tables;
    EXPECT_TRUE(tables.ParseWireMessage(reload->data(), reload->size()));
    CDatabaseMsg create;
    NodeRow(tables, "DeskTop", "4000", create);
    const Message ack = console.SendChanges(create, DB_CREATENEW);
    seen.emplace_back(ack.begin(), ack.end());
    std::optional<Message> added =
        console.Take([](const Message& m) { return ZlmConsole::IsDatabase(m, DB_ADDNEW); }, 30000);
    EXPECT_TRUE(added.has_value());
    if (added) seen.emplace_back(added->begin(), added->end());
    for (const char* command : {"sessions", "recorded", "calls", "agentevents"})
      seen.push_back(server.Control(command));
    return seen;
  }

  std::unique_ptr<CXRSockMgr> manager;
};

TEST_F(ZlmServerResetTest, AResetServerAnswersAsAFreshOne) {
  const std::string file = zlmtest::MakeTempDir("reset") + "/zlm.db";
  RunningServer used(Options(file));
  ASSERT_TRUE(used.started) << used.error;
  const std::vector<uint8_t> started = FileBytes(file);
  ASSERT_FALSE(started.empty());

  // Everything a server keeps changes: its tables and file (the probe's own node among
  // them), the next UniqueID, the session numbers, the calls, the recorded requests, the
  // agents' script and every scripted answer and setting; and a viewer stays logged in on a
  // bare connection. (Two fresh servers differ: each scrambles its passwords afresh.)
  const std::vector<std::string> whenFresh = Probe(used);
  RawClient viewer(used.Port());
  ASSERT_TRUE(viewer.Connected());
  ASSERT_TRUE(viewer.Send(zlmtest::ConsoleLoginRequest("viewer", "viewer")));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (used.Control("sessions").find("viewer") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(used.Control("sessions").find("viewer"), std::string::npos);
  for (const char* command :
       {"update NodeBase 2000 Description=Renamed", "call 2000", "order broadcast", "loginresult 7",
        "refuse Nope", "delay 60000", "agentlogin 9", "live on"})
    EXPECT_EQ(used.Control(command).substr(0, 2), "OK") << command;
  EXPECT_NE(FileBytes(file), started);

  ASSERT_TRUE(used.Reset());
  EXPECT_TRUE(viewer.WaitClosed());
  EXPECT_EQ(used.Control("sessions"), "OK");
  EXPECT_EQ(FileBytes(file), started);
  EXPECT_EQ(Probe(used), whenFresh);
  // And again, after the probe's own changes alone.
  ASSERT_TRUE(used.Reset());
  EXPECT_EQ(Probe(used), whenFresh);

  // Reset keeps a copy of the database: only a server made for it is reset.
  ZlmServerOptions plain = Options();
  plain.resettable = false;
  RunningServer unresettable(plain);
  ASSERT_TRUE(unresettable.started) << unresettable.error;
  EXPECT_FALSE(unresettable.Reset());
}

}  // namespace
