#include "SUCommandLine.h"
#include "SUCourierApp.h"
#include "SUWardenSettings.h"

#include "TestEnvironment.h"
#include "WardenTestSupport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zlmtest;

// Tests with users of their own: the service and the agent as an unprivileged user, reached
// by another one.
class WardenUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "making users and switching to them needs root";
    if (!std::filesystem::exists(PAM_MATRIX_MODULE))
      GTEST_SKIP() << "pam_matrix (libpam-wrapper) is not installed";
    ASSERT_TRUE(m_owner.made && m_other.made) << "useradd failed";
    ASSERT_FALSE(m_root.path.empty());
    // The agent where only root may change it; the owner's files in a folder of its own.
    m_agent = m_root.path + "/SUCourier";
    m_home = m_root.path + "/owner";
    for (const char* folder : {"", "/out", "/registry", "/pam"})
      std::filesystem::create_directories(m_home + folder);
    std::ofstream(m_agent) << "#!/bin/sh\nid -u > '" << m_home
                           << "/out/uid'\nprintf '%s|' \"$@\" > '" << m_home << "/out/args'\n";
    chmod(m_agent.c_str(), 0755);
    std::ofstream(m_home + "/pam/passdb") << m_owner.name << ":Own3r-Pass:suwarden\n";
    std::ofstream pam(m_home + "/pam/suwarden");
    for (const char* type : {"auth", "account", "session"})
      pam << type << " required " << PAM_MATRIX_MODULE << " passdb=" << m_home << "/pam/passdb\n";
    pam.close();
    const std::string key = SUWardenSettings::kKey;
    SetValue(key, "Pipe", "string", m_home + "/run/simple");
    SetValue(key, "PamFolder", "string", m_home + "/pam");
    SetValue(key, "EventFile", "string", m_home + "/events");
    SetValue(key, "Agent", "string", m_agent);
    SetValue(key, "PipeOwner", "dword", std::to_string(m_owner.uid));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home))
      chown(entry.path().c_str(), m_owner.uid, m_owner.gid);
    chown(m_home.c_str(), m_owner.uid, m_owner.gid);
  }

  // A value in the owner's registry, written by the registry tool.
  void SetValue(const std::string& key, const std::string& name, const std::string& type,
                const std::string& value) {
    ChildOptions options;
    options.set = {"ZLM_REGISTRY_ROOT=" + m_home + "/registry"};
    ChildProgram tool({ZLMREG_PATH, "set", "HKLM", key, name, type, value}, options);
    ASSERT_EQ(tool.Wait(std::chrono::seconds(60)), 0) << name;
  }
  std::vector<std::string> OwnerEnvironment() const {
    return {"ZLM_REGISTRY_ROOT=" + m_home + "/registry",
            "HOME=/",
            "DISPLAY=",
            "QT_QPA_PLATFORM=",
            "WAYLAND_DISPLAY=",
            "ZLM_FW_AGENT_SOCKET=" + m_home + "/no-firewall.sock"};
  }
  // A request of the other user's, naming the owner.
  std::string Request(const std::string& password) const {
    SUCommandLine options;
    options.Set("-ins", "setup.sh");
    options.Set("-zlmu", "42");
    options.Set("-u", m_owner.name);
    options.Set("-p", SUCommandLine::Scramble(password));
    options.Set("-imp", m_agent);
    return options.Join("*") + std::string(1, '\0');
  }
  // Sends as the other user; its errno (0 when sent).
  int SendAsOther(const std::string& bytes) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(m_other.gid) != 0 || setuid(m_other.uid) != 0)
        _exit(126);
      _exit(SendRequest(m_home + "/run/simple", bytes));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Events() const { return ReadText(m_home + "/events"); }

  TestUser m_owner;
  TestUser m_other;
  RootOnlyFolder m_root;
  std::string m_agent;
  std::string m_home;
};

// The service in debug mode run by one user: another user reaches its socket but starts
// nothing without that user's password.
TEST_F(WardenUsersTest, DebugModeRunByAUserTakesNoRequestWithoutItsLogon) {
  ChildProgram warden({SUWARDEN_PATH, "-debug"}, m_owner.As(OwnerEnvironment()));
  ASSERT_TRUE(warden.WaitForOutput("Debugging Tolvan ZLMSU Service.", std::chrono::seconds(60)))
      << warden.Output();
  const std::string socketPath = m_home + "/run/simple";
  ASSERT_TRUE(
      WaitUntil([&] { return std::filesystem::exists(socketPath); }, std::chrono::seconds(60)));
  // The service's rules: a folder of its user's that nobody else may write, a socket every
  // local user may connect to; and no core file, nor another process of the user, reads it.
  struct stat st {};
  ASSERT_EQ(lstat((m_home + "/run").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, m_owner.uid);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_uid, m_owner.uid);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_EQ(ProcOwner(warden.Pid()), 0u);

  // Without the owner's password: the logon's failure, with PAM's result and text.
  ASSERT_EQ(SendAsOther(Request("guessed")), 0);
  ASSERT_TRUE(WaitUntil([&] { return Events().find("In LogonUser") != std::string::npos; },
                        std::chrono::seconds(60)))
      << Events();
  EXPECT_NE(Events().find("ERROR\tTolvan ZLMSU Service error: 7\tIn LogonUser (Authentication "
                          "failure)"),
            std::string::npos)
      << Events();
  ASSERT_TRUE(
      WaitUntil([&] { return std::filesystem::exists(socketPath); }, std::chrono::seconds(60)));
  EXPECT_FALSE(std::filesystem::exists(m_home + "/out/args"));

  // With it: the agent runs as the owner.
  ASSERT_EQ(SendAsOther(Request("Own3r-Pass")), 0);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_home + "/out/args"); },
                        std::chrono::seconds(60)))
      << Events();
  EXPECT_TRUE(
      WaitUntil([&] { return ReadText(m_home + "/out/uid") == std::to_string(m_owner.uid) + "\n"; },
                std::chrono::seconds(60)));
  warden.Signal(SIGINT);
  EXPECT_EQ(warden.Wait(std::chrono::seconds(60)), 0);
}

// The agent as a user: its arguments blanked, and no core file while it holds a password.
TEST_F(WardenUsersTest, AgentHoldingAPasswordIsNotDumpableAndShowsNoArguments) {
  // A server that takes the connection and never answers keeps the agent in its login wait.
  const int mute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
  ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(mute, 8), 0);
  socklen_t length = sizeof address;
  getsockname(mute, reinterpret_cast<sockaddr*>(&address), &length);
  SetValue(SUCourierApp::kUpdateIpKey, "Server", "string", "127.0.0.2");
  SetValue(SUCourierApp::kUpdateIpKey, "Port", "dword", std::to_string(ntohs(address.sin_port)));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home + "/registry"))
    chown(entry.path().c_str(), m_owner.uid, m_owner.gid);

  const std::string scrambled = SUCommandLine::Scramble("Ftp-Secr3t");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool dumpable;
  } cases[] = {
      {"FTP password", {"-fip", "127.0.0.2", "-fu", "agent", "-fp", scrambled}, false},
      {"no password", {"-fip", "127.0.0.2", "-fu", "agent"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {SUCOURIER_PATH, "-ins", "setup.sh", "-zlmu", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProgram agent(args, m_owner.As(OwnerEnvironment()));
    ASSERT_TRUE(WaitUntil(
        [&] {
          // The agent itself (not the child before its exec), its arguments read.
          const std::string line = ProcCommandLine(agent.Pid());
          return line.rfind(std::string(SUCOURIER_PATH) + "|", 0) == 0 &&
                 line.find("-zlmu") == std::string::npos;
        },
        std::chrono::seconds(60)));
    const std::string line = ProcCommandLine(agent.Pid());
    EXPECT_EQ(line.find(scrambled), std::string::npos) << line;
    EXPECT_EQ(line.find("127.0.0.2"), std::string::npos) << line;
    const uid_t expected = c.dumpable ? m_owner.uid : 0;
    EXPECT_TRUE(
        WaitUntil([&] { return ProcOwner(agent.Pid()) == expected; }, std::chrono::seconds(60)))
        << ProcOwner(agent.Pid());
    EXPECT_EQ(ProcOwner(agent.Pid()), expected);
  }
  close(mute);
}

}  // namespace
