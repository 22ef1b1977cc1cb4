#include "SUCommandLine.h"
#include "SUCourierApp.h"
#include "SUTraceModules.h"
#include "SUWardenSettings.h"

#include "AgentRunSupport.h"
#include "FtpStandIn.h"
#include "RegistryStore.h"
#include "TestEnvironment.h"
#include "WardenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zlmtest;

// One update as it happens on a machine: the first agent hands over to the service in the
// foreground, which logs the user on through PAM and starts the built agent as that user.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starting the agent as a logged-on user needs root";
    if (!std::filesystem::exists(PAM_MATRIX_MODULE))
      GTEST_SKIP() << "pam_matrix (libpam-wrapper) is not installed";
    // Nothing creates this socket in the fresh folder, so no one answers there.
    setenv("ZLM_FW_AGENT_SOCKET", (MakeTempDir("fw") + "/none.sock").c_str(), 1);
    m_dir = MakeTempDir("e2e");
    const std::string pam = m_dir + "/pam.d";
    std::filesystem::create_directories(pam);
    std::filesystem::create_directories(m_dir + "/payload");
    // A line of the password file is user, password and PAM service. The service name must match
    // the name of the file written next, which is the PAM configuration for suwarden.
    std::ofstream(pam + "/passdb") << CurrentUserName() << ":Us3r-Pass:suwarden\n";
    std::ofstream file(pam + "/suwarden");
    for (const char* type : {"auth", "account", "session"})
      file << type << " required " << PAM_MATRIX_MODULE << " passdb=" << pam << "/passdb\n";
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, SUWardenSettings::kKey));
    key.WriteString("Pipe", m_dir + "/run/simple");
    key.WriteString("PamFolder", pam);
    key.WriteString("EventFile", m_dir + "/events");
    // The service starts only an agent that root alone can change, wherever the tree is.
    ASSERT_FALSE(m_agentFolder.path.empty());
    m_agent = m_agentFolder.path + "/SUCourier";
    std::filesystem::copy_file(SUCOURIER_PATH, m_agent);
    // The owner alone may write the program. A group-writable copy would be refused by the
    // service.
    chmod(m_agent.c_str(), 0755);
    key.WriteString("Agent", m_agent);
    key.WriteDword("PipeOwner", geteuid());
  }
  void TearDown() override {
    RegDeleteKeyTree(RegHive::LocalMachine, SUWardenSettings::kKey);
    RegDeleteKeyTree(RegHive::LocalMachine, SUCourierApp::kUpdateIpKey);
  }

  void PointAt(AgentStandIn& server, FtpStandIn& ftp) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, SUCourierApp::kUpdateIpKey));
    key.WriteString("Server", "127.0.0.2");
    key.WriteDword("Client", 0x7F000002);
    key.WriteDword("Port", server.AgentPort());
    key.WriteDword("FtpPort", ftp.Port());
  }

  // The script leaves a marker in the payload folder and then runs the lines in result. Those
  // lines can use $REG for the zlmreg tool and $KEY for the status key, which is how an installer
  // reports success or its errors.
  void WriteInstaller(const std::string& path, const std::string& result) {
    std::ofstream(path) << "#!/bin/sh\necho installed > '" << m_dir << "/payload/app'\n"
                        << "REG='" ZLMREG_PATH "'\nKEY='SOFTWARE\\tolvan\\UpdateStatus'\n"
                        << result << "\n";
  }

  // The first agent, as a user would start it.
  int RunFirstAgent(int32_t uid, const std::string& password) {
    // The scrambled texts are kept for the search at the end of the test. Each run appends two, so
    // the password of this run is the last but one and the FTP password is the last: entries 0 and
    // 1 in the first run, 2 and 3 in the second.
    m_scrambled.push_back(SUCommandLine::Scramble(password));
    m_scrambled.push_back(SUCommandLine::Scramble("Ftp-Secr3t"));
    ChildProgram agent({m_agent, "-ins", "setup.sh", "-zlmu", std::to_string(uid), "-u",
                        CurrentUserName(), "-p", m_scrambled[m_scrambled.size() - 2], "-d", "WORK",
                        "-fip", "127.0.0.2", "-fu", "agent", "-fp", m_scrambled.back()});
    // This is the exit code of the first agent alone. What the second one does shows in the
    // server's events and the service's event file.
    return agent.Wait(std::chrono::seconds(60));
  }

  RootOnlyFolder m_agentFolder;
  std::string m_agent;  // the agent as the service knows it, which hands over to itself
  std::string m_dir;
  std::vector<std::string> m_scrambled;
};

TEST_F(EndToEndTest, HandOverLogonDownloadInstallReport) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  FtpStandIn ftp(MakeTempDir("ftp"), FTP_STANDIN_SCRIPT, "agent", "Ftp-Secr3t");
  ASSERT_TRUE(ftp.IsRunning());
  PointAt(server, ftp);
  ChildProgram warden({SUWARDEN_PATH, "-debug"});
  // Being started is not yet being ready. The test waits for the service's output and then for the
  // pipe to exist, because a request sent earlier would find nobody listening.
  ASSERT_TRUE(warden.WaitForOutput("Debugging Tolvan ZLMSU Service.", std::chrono::seconds(60)));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_dir + "/run/simple"); },
                        std::chrono::seconds(60)));
  const int32_t uid = AgentStandIn::EndpointUid();

  // A good run: both instances report.
  WriteInstaller(ftp.Root() + "/setup.sh", "\"$REG\" set HKLM \"$KEY\" Success string 1");
  // Exit code 0 means the request was handed over. The install may still be running in the second
  // agent, hence the waits for events that follow.
  EXPECT_EQ(RunFirstAgent(uid, "Us3r-Pass"), 0);
  ASSERT_TRUE(
      server.WaitForEvent("Install succeeded - congratulations!", std::chrono::seconds(60)));
  ASSERT_TRUE(server.WaitForEvent("Software Agent is now shutting down", std::chrono::seconds(60)));
  std::vector<std::string> texts = server.EventTexts();
  const int handOver = FindEvent(texts, "Software agent will now impersonate");
  const int run = FindEvent(texts, "Software agent will now run install");
  EXPECT_GE(handOver, 0);
  // The indices are positions in the order of arrival, so this checks that the hand-over was
  // reported before the install began. A missing event gives -1, which the check on handOver
  // catches.
  EXPECT_GT(run, handOver);
  EXPECT_EQ(ReadText(m_dir + "/payload/app"), "installed\n");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ReadText(m_dir + "/events").find("StartInteractiveClientProcess succeded") !=
               std::string::npos;
      },
      std::chrono::seconds(60)));

  // A wrong password: the logon's error event, no second agent.
  const size_t before = server.Events().size();
  // The first agent still ends with 0, since it does not learn the result of the logon. The
  // failure appears in the service's event file.
  EXPECT_EQ(RunFirstAgent(uid, "wrong-pass"), 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return ReadText(m_dir + "/events").find("StartInteractiveClientProcess failed.") !=
               std::string::npos;
      },
      std::chrono::seconds(60)));
  // The events name PAM's result and its text.
  const std::string events = ReadText(m_dir + "/events");
  // The two lines must follow each other directly: first the step that failed with PAM's code and
  // text, then the failure of the whole start.
  EXPECT_NE(
      events.find("ERROR\tTolvan ZLMSU Service error: 7\tIn LogonUser (Authentication failure)\n"
                  "ERROR\tTolvan ZLMSU Service error: 7\tStartInteractiveClientProcess failed.\n"),
      std::string::npos)
      << events;
  texts = server.EventTexts();
  EXPECT_EQ(FindEvent(texts, "Software agent will now run install", static_cast<int>(before)), -1);

  // A failing installer: its descriptions reach the server.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_dir + "/run/simple"); },
                        std::chrono::seconds(60)));
  // The pipe is back, so the earlier request is finished and the script can be replaced. This
  // installer writes Success 0 and a description under Error1, which the agent must pass on to the
  // server.
  WriteInstaller(ftp.Root() + "/setup.sh",
                 "\"$REG\" set HKLM \"$KEY\" Success string 0\n"
                 "\"$REG\" set HKLM \"$KEY\" Error1 string 'no disk space'");
  EXPECT_EQ(RunFirstAgent(uid, "Us3r-Pass"), 0);
  ASSERT_TRUE(
      server.WaitForEvent("Install failure description: no disk space", std::chrono::seconds(60)));

  // No password in the server's rows, plain or scrambled.
  const std::string rows = server.Control("agentevents");
  for (const char* secret : {"Us3r-Pass", "wrong-pass", "Ftp-Secr3t"})
    EXPECT_EQ(rows.find(secret), std::string::npos) << secret;
  for (const std::string& secret : m_scrambled) EXPECT_EQ(rows.find(secret), std::string::npos);
  // An interrupt is the normal end of a -debug run, so the service must exit with 0.
  warden.Signal(SIGINT);
  EXPECT_EQ(warden.Wait(std::chrono::seconds(60)), 0);
}

}  // namespace
