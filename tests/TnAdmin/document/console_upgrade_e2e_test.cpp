// The console's self-upgrade against the stand-in server on 127.0.0.2: the control channel
// writes the administrator's AppUpgrade row; the console logs out, asks, and starts only the
// update agent installed for the test (a script that writes down its arguments).
#include "AdminDocFixture.h"

#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace admindoc;

// A scripted user whose program starts are real.
class StartingUser : public zlmtest::FakeUserInteraction {
 public:
  // The base class records the call in processes, then the program is really started. Recording
  // comes first, so a start that fails is listed as well.
  bool StartProcess(const std::vector<std::string>& argv, const std::string& folder) override {
    FakeUserInteraction::StartProcess(argv, folder);
    std::vector<char*> args;
    // posix_spawn() wants an array of non-const pointers ended by a null pointer. The strings
    // belong to argv, which outlives the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
      // posix_spawn() returns its error and needn't set errno. A missing program gives 2 here, the
      // number the failure message test expects in the box text.
      errno = rc;
      return false;
    }
    int status = 0;
    // Waits until the script has ended, so args.txt is complete when AgentArguments() reads it.
    waitpid(pid, &status, 0);
    return true;
  }
};

class ConsoleUpgradeE2E : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    // A fatal failure in the base class only leaves its own SetUp(), so it has to be checked here.
    if (HasFatalFailure()) return;
    folder = zlmtest::MakeTempDir("agent");
    agent = folder + "/SUCourier";
    // The script writes one argument per line, which keeps an argument with spaces distinguishable
    // from two arguments. The temporary stream closes the file at the end of the statement, before
    // it is made executable.
    std::ofstream(agent) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                         << folder << "/args.txt\"\n";
    ASSERT_EQ(chmod(agent.c_str(), 0700), 0);
    CAdminDoc::SetUpdateAgentPath(agent);
    CAdminDoc::SetApplicationCloser([this] { ++closed; });
  }
  void TearDown() override {
    // Both settings are static and outlast the fixture, and the closer captures this, so they are
    // cleared before the fixture goes.
    CAdminDoc::SetUpdateAgentPath({});
    CAdminDoc::SetApplicationCloser({});
    AdminDocServerTest::TearDown();
  }

  // A new document logged in to the stand-in; its first load is merged or refused by then.
  CKernelData* LogInNew() {
    CAdminDoc& doc = NewDoc();
    prompt.Answer(Login());
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    if (doc.GetServerCount() != 1) return nullptr;
    CKernelData* server = doc.GetServers().back();
    const size_t boxes = user.boxes.size();
    // A row that arrives with the first load can raise a box and log the server out, in which case
    // LoggedIn() would never hold. A new box therefore ends the wait too.
    if (!PumpUntil([&] { return LoggedIn(server) || user.boxes.size() > boxes; })) return nullptr;
    return server;
  }
  // Logged out means that the tables are gone and that no connection is up; the connection object
  // itself may remain.
  static bool Disconnected(const CKernelData* server) {
    return server->GetTables() == nullptr &&
           (server->GetConnection() == nullptr || !server->GetConnection()->IsConnected());
  }
  // Gives an empty list if the agent never ran, since the file doesn't exist then.
  std::vector<std::string> AgentArguments() {
    std::ifstream in(folder + "/args.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  bool UpdateKeyWritten() {
    CRegistryKey key;
    return key.Open(RegHive::CurrentUser, "SOFTWARE\\Tolvan\\UpdateIP");
  }

  StartingUser user;
  std::string folder;
  std::string agent;
  int closed = 0;
};

const char* const kQuestion =
    "A new version of ZLM Zudozerovozoz is available.\nPlease press OK to install it (this will "
    "close the application).\nPress Cancel to log out from this ZLM. ";

TEST_F(ConsoleUpgradeE2E, RowsThatAskNothingAreMergedAsUsual) {
  CKernelData* server = LogInNew();
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(LoggedIn(server));
  const struct {
    const char* control;
    const char* number;
    const char* runUrl;
  } cases[] = {
      // No update mode, another node's row, nothing to run.
      {"upgrade 9001 0 SUCourier -ins a -zlmu 1", "9001", "SUCourier -ins a -zlmu 1"},
      {"upgrade 2003 1 SUCourier -ins b -zlmu 1", "2003", "SUCourier -ins b -zlmu 1"},
      {"upgrade 9001 1", "9001", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    ASSERT_EQ(zlm->Control(c.control), "OK");
    // Waits for the new RunURL in the merged row, so the missing box below means something. In the
    // last case node 9001 still carries the text of the first one, so an empty RunURL proves a
    // fresh merge.
    ASSERT_TRUE(PumpUntil([&] {
      const uint8_t* row = server->FindRecord(c.number, 7);
      return row && CKernelData::RowText(server->GetTable(7), row, "RunURL") == c.runUrl;
    }));
    EXPECT_TRUE(LoggedIn(server));
  }
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_TRUE(user.processes.empty());
}

TEST_F(ConsoleUpgradeE2E, CancelLeavesTheServerLoggedOutAndTheRowUnmerged) {
  CKernelData* server = LogInNew();
  ASSERT_NE(server, nullptr);
  user.ScriptAnswers({IDCANCEL});
  ASSERT_EQ(zlm->Control("upgrade 9001 1 SUCourier -ins \"Setup 5.exe\" -zlmu 9001"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return !user.boxes.empty(); }));
  // The box shows the path of the installed agent in place of the name the server sent, with the
  // arguments as they came, quotes included.
  EXPECT_EQ(user.boxes[0].text, std::string(kQuestion) + "\n\nThe update will run:\n" + agent +
                                    " -ins \"Setup 5.exe\" -zlmu 9001");
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_OKCANCEL);
  EXPECT_TRUE(Disconnected(server));
  EXPECT_TRUE(user.processes.empty());
  // The server's address is written for the agent, so a cancelled update must leave no trace of
  // it.
  EXPECT_FALSE(UpdateKeyWritten());
  EXPECT_EQ(closed, 0);
  // The server stays in the document; the next login asks again with its first load.
  EXPECT_EQ(server->GetConnection() != nullptr, true);
}

TEST_F(ConsoleUpgradeE2E, OkStartsTheInstalledAgentWithItsArguments) {
  CKernelData* server = LogInNew();
  ASSERT_NE(server, nullptr);
  user.ScriptAnswers({IDOK});
  // Update mode 2 asks just as mode 1 does, and the name may carry ".exe".
  ASSERT_EQ(zlm->Control("upgrade 9001 2 SUCourier.exe -ins \"\\\\share\\Setup 5.exe\" -icl "
                         "\"/s /v\" -zlmu 9001"),
            "OK");
  ASSERT_TRUE(PumpUntil([&] { return !user.processes.empty(); }));
  // The quotes are gone and have done their work: "/s /v" is a single argument, and the
  // backslashes of the share path are kept.
  EXPECT_EQ(user.processes[0], (std::vector<std::string>{agent, "-ins", "\\\\share\\Setup 5.exe",
                                                         "-icl", "/s /v", "-zlmu", "9001"}));
  EXPECT_EQ(AgentArguments(), (std::vector<std::string>{"-ins", "\\\\share\\Setup 5.exe", "-icl",
                                                        "/s /v", "-zlmu", "9001"}));
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::CurrentUser, "SOFTWARE\\tolvan\\UpdateIP"));
  std::string address;
  // Client is only checked for being there; its value isn't compared.
  uint32_t port = 0, client = 1;
  EXPECT_TRUE(key.ReadString("Server", address));
  EXPECT_EQ(address, "127.0.0.2");
  EXPECT_TRUE(key.ReadDword("Port", port));
  EXPECT_EQ(port, zlm->Port());
  EXPECT_TRUE(key.ReadDword("Client", client));
  EXPECT_TRUE(Disconnected(server));
  // The application is closed once, after the agent could be started.
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(user.boxes.size(), 1u);
}

TEST_F(ConsoleUpgradeE2E, AnAgentThatCannotStartIsReported) {
  // Replaces the path set in SetUp() with one in a folder that doesn't exist, so the start fails.
  CAdminDoc::SetUpdateAgentPath(folder + "/missing/SUCourier");
  // Written before the login, so the row arrives with the first load instead of as a later change.
  ASSERT_EQ(zlm->Control("upgrade 9001 1 SUCourier -ins a -zlmu 9001"), "OK");
  user.ScriptAnswers({IDOK});
  CKernelData* server = LogInNew();
  ASSERT_NE(server, nullptr);
  // The first box is the question, the second the failure.
  ASSERT_TRUE(PumpUntil([&] { return user.boxes.size() >= 2; }));
  EXPECT_EQ(user.boxes[1].text,
            "Failed to run the new version installation. (CreateProcess failure code 2)");
  // The console stays open when the agent didn't start, although the server has already been
  // logged out.
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(Disconnected(server));
}

// A server that can write upgrade rows must not run anything but the agent.
TEST_F(ConsoleUpgradeE2E, HostileCommandLinesAreRefusedAndNothingRuns) {
  // Several of the lines below would create this file if a shell ever ran them.
  const std::string marker = folder + "/owned";
  // Another program, a bare path, an unknown switch, a shell separator inside an argument, and
  // finally the agent's own file reached through a detour with "..". The last is refused too, so
  // it isn't enough that a path leads to the agent.
  const std::string cases[] = {
      "sh -c \"touch " + marker + "\"",
      "/tmp/x",
      "SUCourier -ins a -zlmu 9001 -evil " + marker,
      "SUCourier -ins a;touch " + marker + " -zlmu 9001",
      folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/SUCourier -ins a -zlmu 9001",
  };
  for (const std::string& line : cases) {
    SCOPED_TRACE(line);
    // Cleared per case, so exactly one box has to come from this command line.
    user.boxes.clear();
    ASSERT_EQ(zlm->Control("upgrade 9001 1 " + line), "OK");
    // A refused line leaves its server logged out, so each case needs a new document and login.
    CKernelData* server = LogInNew();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(user.boxes.size(), 1u);
    // rfind() with position 0 tests the beginning only; the rest of the text may vary.
    EXPECT_EQ(user.boxes[0].text.rfind("The ZLM 127.0.0.2 asked this console to run a command "
                                       "that is not the installed update agent",
                                       0),
              0u)
        << user.boxes[0].text;
    EXPECT_EQ(user.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(Disconnected(server));
  }
  // This list isn't cleared between the cases, so it speaks for all of them.
  EXPECT_TRUE(user.processes.empty());
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  EXPECT_FALSE(UpdateKeyWritten());
  EXPECT_EQ(closed, 0);
}

}  // namespace
