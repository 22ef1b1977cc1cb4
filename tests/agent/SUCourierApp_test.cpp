#include "SUCourierApp.h"
#include "SUCopy.h"
#include "SUTraceModules.h"

#include "AgentRunSupport.h"
#include "FtpStandIn.h"
#include "RegistryStore.h"
#include "TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using zlmtest::AgentStandIn;
using zlmtest::FindEvent;

// Guards g_trace. The agent can log from threads other than the test's, so each access takes this
// lock, including the clears inside test loops.
std::mutex g_traceLock;
std::string g_trace;

void Capture(const char* text) {
  std::lock_guard<std::mutex> guard(g_traceLock);
  g_trace += text;
}

// Returns a copy made under the lock, so a search through the result can't race with a line being
// appended.
std::string Trace() {
  std::lock_guard<std::mutex> guard(g_traceLock);
  return g_trace;
}

// A file that can't be opened yields an empty string, not an error. Callers therefore compare with
// expected content or assert that the result isn't empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A stand-in installer: a shell script that leaves its result where a real one would.
void WriteInstaller(const std::string& path, const std::string& body) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement.
  // That matters because Linux refuses to execute a file still open for writing. The single quotes
  // keep the backslashes of the key literal in the shell, and the body can use $REG and $KEY.
  std::ofstream(path) << "#!/bin/sh\nREG='" ZLMREG_PATH "'\nKEY='SOFTWARE\\tolvan\\UpdateStatus'\n"
                      << body << "\n";
  chmod(path.c_str(), 0755);
}

// Fixture that gives each test an empty agent configuration and a fresh share folder. After SetUp
// no server is configured, so a test that wants events reported calls PointAtServer first.
class AgentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path lies in a new folder where nothing creates the socket, so a run can't reach a real
    // listener through this variable.
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    SUInstallTraceModules();
    for (const char* module : {"SUCOURIER", "SUMAIN", "SUDLG", "SUZLM"}) dbg_SetLevel(module, 8);
    // The sink must be in place before the first run, because the trace is the only evidence in
    // tests without a server.
    dbg_SetOutputSink(Capture);
    {
      std::lock_guard<std::mutex> guard(g_traceLock);
      g_trace.clear();
    }
    // The server address can come from either hive, so both are cleared. A leftover in one of them
    // would make a test for a missing server contact one after all.
    RegDeleteKeyTree(RegHive::LocalMachine, SUCourierApp::kUpdateIpKey);
    RegDeleteKeyTree(RegHive::CurrentUser, SUCourierApp::kUpdateIpKey);
    RegDeleteKeyTree(RegHive::LocalMachine, SUCourierApp::kUpdateStatusKey);
    m_share = zlmtest::MakeTempDir("share");
    // Generous bounds, so a slow machine doesn't turn a normal run into a timeout. Tests that are
    // about a timeout shorten the one they need before running.
    m_waits.copyCompletion = std::chrono::milliseconds(60000);
    m_waits.install = std::chrono::milliseconds(60000);
    m_waits.step = std::chrono::milliseconds(50);
  }
  void TearDown() override { dbg_SetOutputSink(nullptr); }

  // Writes the address values that the agent looks up. The hive is a parameter so that a test can
  // place them under the current user alone. The client value is the same address as the server
  // text: 0x7F000002 is 127, 0, 0, 2.
  void PointAtServer(AgentStandIn& server, RegHive hive = RegHive::LocalMachine) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(hive, SUCourierApp::kUpdateIpKey));
    key.WriteString("Server", "127.0.0.2");
    key.WriteDword("Client", 0x7F000002);
    key.WriteDword("Port", server.AgentPort());
  }

  // One run of the agent with these arguments; returns the private copy's folder.
  std::string Run(std::vector<std::string> args, const SUWardenSettings* service = nullptr) {
    // The program name goes in before any pointer is taken, since inserting moves the strings and
    // would leave earlier pointers dangling.
    args.insert(args.begin(), "SUCourier");
    std::vector<char*> argv;
    // The pointers refer to the local copy of the arguments. The agent blanks its arguments after
    // parsing, and this way the caller's strings stay intact.
    for (std::string& arg : args) argv.push_back(arg.data());
    // Ends argv with a null as for a real main. The count passed below is args.size(), which
    // leaves this entry out.
    argv.push_back(nullptr);
    SUCourierApp app;
    app.SetWaits(m_waits);
    app.SetProgramPath("/opt/zlm/SUCourier");
    if (service) app.SetServiceSettings(*service);
    app.InitInstance(static_cast<int>(args.size()), argv.data());
    // The folder name has to be read before ExitInstance, after which the copy is cleaned up. It
    // is empty when the run made no copy, as in a hand-over to the service.
    const std::string folder = app.GetCopy() ? app.GetCopy()->GetTemporaryFolder() : "";
    app.ExitInstance();
    return folder;
  }

  std::string m_share;
  SUCourierWaits m_waits;
};

// One installer script with the events it must and must not cause. The wait is per case so that a
// single one can run into its timeout.
struct InstallerCase {
  const char* name;
  const char* body;
  int installWaitMs;
  std::vector<std::string> expected;  // in this order
  std::vector<std::string> absent;
};

// In the errors case Error3 is missing, so Error4 must stay unread: reading stops at the first
// gap. The last case sleeps 3 seconds against a wait of 300 ms; its message still speaks of 20
// minutes because that text is fixed. It also expects the registry to be consulted after the
// timeout.
const InstallerCase kInstallerCases[] = {
    {"success",
     "\"$REG\" set HKLM \"$KEY\" Success string 1",
     60000,
     {"Software agent will now run install", "Install succeeded - congratulations!",
      "Software Agent is now shutting down"},
     {"Install failed"}},
    {"errors",
     "\"$REG\" set HKLM \"$KEY\" Success string 0\n"
     "\"$REG\" set HKLM \"$KEY\" Error1 string 'disk full'\n"
     "\"$REG\" set HKLM \"$KEY\" Error2 string 'rolled back'\n"
     "\"$REG\" set HKLM \"$KEY\" Error4 string 'never read'",
     60000,
     {"Install failed - error codes should follow.", "Install failure description: disk full",
      "Install failure description: rolled back", "Software Agent is now shutting down"},
     {"never read", "congratulations"}},
    {"no status",
     "exit 0",
     60000,
     {"SUCourierApp::LogInstallResults() - install probably failed (no registry status "
      "available)",
      "Software Agent is now shutting down"},
     {"congratulations"}},
    {"outlives the wait",
     "exec sleep 3",
     300,
     {"SUCourierApp::::RunInstall() - install probably failed (no news after waiting for 20 "
      "mins)",
      "SUCourierApp::LogInstallResults() - install probably failed (no registry status "
      "available)",
      "Software Agent is now shutting down"},
     {}},
};

TEST_F(AgentRunTest, ShareRunsReportTheInstallersResult) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server);
  const int32_t uid = AgentStandIn::EndpointUid();
  // SetUp ran once, before this loop, and nothing here clears the status key between cases. The
  // case without a status therefore also requires that a run does not report the values the errors
  // case left in the registry.
  for (const InstallerCase& c : kInstallerCases) {
    SCOPED_TRACE(c.name);
    server.Control("clear");
    // Marks where this run's events begin; everything before it is cut off below, so an earlier
    // case can't satisfy an expectation.
    const size_t before = server.Events().size();
    WriteInstaller(m_share + "/setup.sh", c.body);
    m_waits.install = std::chrono::milliseconds(c.installWaitMs);
    const std::string folder = Run({"-ins", m_share + "/setup.sh", "-icl",
                                    "-o 'a b' c\\ d \"e\\\"f\"", "-zlmu", std::to_string(uid)});
    // Shutdown is the last event of a run, so once it has arrived the earlier ones can be examined
    // without further waiting.
    ASSERT_TRUE(
        server.WaitForEvent("Software Agent is now shutting down", std::chrono::seconds(60)));
    std::vector<std::string> texts = server.EventTexts();
    texts.erase(texts.begin(), texts.begin() + static_cast<long>(before));
    int at = 0;
    for (const std::string& text : c.expected) {
      const int found = FindEvent(texts, text, at);
      EXPECT_GE(found, at) << text;
      // The next search starts behind this hit, which enforces the order: a hit at index 2 makes
      // the next search begin at 3. After a miss the position stays, so the remaining texts are
      // still checked.
      if (found >= 0) at = found + 1;
    }
    for (const std::string& text : c.absent) EXPECT_EQ(FindEvent(texts, text), -1) << text;
    // The copy and its folder are gone.
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
    // The run event names the copy's digest.
    const int run = FindEvent(texts, "Software agent will now run install");
    ASSERT_GE(run, 0);
    EXPECT_NE(texts[size_t(run)].find(", sha256="), std::string::npos);
  }
}

TEST_F(AgentRunTest, InstallerArgumentsAreShellWords) {
  // The script prints each argument followed by a bar, which makes word boundaries visible: "a b|"
  // is one word, "a|b|" would be two.
  WriteInstaller(m_share + "/setup.sh", "printf '%s|' \"$@\" > '" + m_share +
                                            "/args'\n\"$REG\" set HKLM \"$KEY\" Success string 1");
  Run({"-ins", m_share + "/setup.sh", "-icl", "-o 'a b' c\\ d \"e\\\"f $HOME\" `x`", "-zlmu", "1"});
  // Quotes and backslashes are resolved, but $HOME and the backquoted x arrive literally, so the
  // argument text is split like shell words without being expanded by a shell.
  EXPECT_EQ(ReadFile(m_share + "/args"), "-o|a b|c d|e\"f $HOME|`x`|");
  // Without a server the events stay in the trace.
  EXPECT_NE(Trace().find("can not find update ip key - will not contact zlm"), std::string::npos);
  EXPECT_NE(Trace().find("Install succeeded - congratulations!"), std::string::npos);
}

// The installer gets 0 to 2 of the agent's descriptors and nothing else, close-on-exec or not.
TEST_F(AgentRunTest, InstallerGetsNoDescriptorOfTheAgents) {
  // dup2 leaves close-on-exec off on the new descriptor, so it would survive into the installer
  // unless the agent closes it. The high number keeps it apart from descriptors that the run opens
  // itself.
  const int leaked = dup2(open("/dev/null", O_RDONLY), 251);
  ASSERT_EQ(leaked, 251);
  WriteInstaller(m_share + "/setup.sh", "ls /proc/$$/fd > '" + m_share +
                                            "/fds'\n\"$REG\" set HKLM \"$KEY\" Success string 1");
  Run({"-ins", m_share + "/setup.sh", "-zlmu", "1"});
  close(leaked);
  const std::string fds = ReadFile(m_share + "/fds");
  // Without this check an installer that never ran would pass, since the loop below would have
  // nothing to compare.
  ASSERT_FALSE(fds.empty());
  std::istringstream list(fds);
  for (std::string fd; list >> fd;) EXPECT_NE(fd, "251");
}

// The errors on the way to the installer, each logged and none with a crash or a hang.
TEST_F(AgentRunTest, ACopyThatNeverCompletesIsNotInstalled) {
  // Says it is done, then never ends: its completion event stays clear.
  class StuckCopy : public SUCopy {
   public:
    bool Copy() override {
      // Reporting completion while Copy is still running separates the two signals: the agent sees
      // the done state but then waits for a completion that doesn't come.
      ReportProgress(kCopyDone, 0);
      while (!IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return true;
    }
  };
  // Only this wait is shortened, so the run gives up after 200 ms. The copy's loop ends only on
  // cancellation, so the test also depends on the agent cancelling the copy after giving up.
  m_waits.copyCompletion = std::chrono::milliseconds(200);
  std::vector<std::string> args = {"SUCourier", "-ins", m_share + "/setup.sh", "-zlmu", "1"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  SUCourierApp app;
  app.SetWaits(m_waits);
  // Replaces the real copy, so the installer path on the command line needn't exist. Run has no
  // way to set a factory, hence the arguments are built by hand here.
  app.SetCopyFactory([](const SUCommandLine&) { return std::make_unique<StuckCopy>(); });
  app.InitInstance(static_cast<int>(argv.size()), argv.data());
  app.ExitInstance();
  EXPECT_NE(Trace().find("SUCourierApp::RunInstall copy timed out!"), std::string::npos);
  EXPECT_EQ(Trace().find("start process+waiting"), std::string::npos);
  EXPECT_NE(Trace().find("Software Agent is now shutting down"), std::string::npos);
}

TEST_F(AgentRunTest, AnInstallerThatCannotStartIsReported) {
  std::ofstream(m_share + "/setup.bin") << "not a program\n";
  Run({"-ins", m_share + "/setup.bin", "-zlmu", "1"});
  // Error 8 is ENOEXEC on Linux: the file has neither a script line nor a program header that the
  // kernel accepts.
  EXPECT_NE(Trace().find("SUCourierApp::RunInstall createprocess failed error 8"),
            std::string::npos);
  EXPECT_EQ(Trace().find("LogInstallResults"), std::string::npos);  // no result is read
  EXPECT_NE(Trace().find("Software Agent is now shutting down"), std::string::npos);
}

TEST_F(AgentRunTest, WithoutAServerValueTheRunGoesOnUnreported) {
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, SUCourierApp::kUpdateIpKey));
    // The key exists but lacks the address, which takes a different branch, with a different
    // message, from a missing key.
    key.WriteDword("Client", 0x7F000002);  // a key, but no "Server"
  }
  WriteInstaller(m_share + "/setup.sh", "\"$REG\" set HKLM \"$KEY\" Success string 1");
  Run({"-ins", m_share + "/setup.sh", "-zlmu", "1"});
  EXPECT_NE(Trace().find("SUCourierApp::InitZlm() - can not find zlm ip value - will not contact "
                         "zlm"),
            std::string::npos);
  EXPECT_EQ(Trace().find("SU_ZLM::Login2Server"), std::string::npos);
  EXPECT_NE(Trace().find("Install succeeded - congratulations!"), std::string::npos);
}

// The node's id is taken whole and within 32 bits, or the server is not contacted (the
// install goes on) and the log names the option.
TEST_F(AgentRunTest, AGarbledNodeIdIsNotReportedToTheServer) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server);
  WriteInstaller(m_share + "/setup.sh", "\"$REG\" set HKLM \"$KEY\" Success string 1");
  // Each value is one that a lenient parser might accept: trailing letters, nothing at all, a
  // leading blank, one more than the 32-bit maximum of 2147483647, and a hexadecimal prefix.
  for (const char* id : {"12abc", "", " 5", "2147483648", "0x10"}) {
    SCOPED_TRACE(std::string("'") + id + "'");
    {
      // Cleared for each value, since otherwise the success line of an earlier run would satisfy
      // the checks for this one.
      std::lock_guard<std::mutex> guard(g_traceLock);
      g_trace.clear();
    }
    Run({"-ins", m_share + "/setup.sh", "-zlmu", id});
    EXPECT_NE(Trace().find(std::string("SUCourierApp::InitZlm() - -zlmu: \"") + id +
                           "\" is not a number from -2147483648 to 2147483647 - will not "
                           "contact zlm"),
              std::string::npos)
        << Trace();
    EXPECT_EQ(Trace().find("SU_ZLM::Login2Server"), std::string::npos);
    EXPECT_NE(Trace().find("Install succeeded - congratulations!"), std::string::npos);
  }
  // Confirms from the server's side, over all the runs, what the trace says about each: no agent
  // session was opened.
  EXPECT_EQ(server.Control("sessions").find("agent"), std::string::npos);
}

// Without the option the agent still reports, as node 0.
TEST_F(AgentRunTest, WithoutANodeIdTheAgentLogsInAsNodeZero) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server);
  WriteInstaller(m_share + "/setup.sh", "\"$REG\" set HKLM \"$KEY\" Success string 1");
  Run({"-ins", m_share + "/setup.sh"});
  // This prefix begins the message for a rejected id, so its absence shows that a missing option
  // isn't treated like an empty one.
  EXPECT_EQ(Trace().find("-zlmu:"), std::string::npos) << Trace();
  EXPECT_NE(Trace().find("SU_ZLM::Ini NodeID=0,"), std::string::npos) << Trace();
  EXPECT_NE(Trace().find("Install succeeded - congratulations!"), std::string::npos);
}

// Table of the splitting rules. Adjacent quoted and plain pieces join into one word, and a pair of
// empty quotes makes an empty word while blanks make none. Inside double quotes a backslash is
// dropped before $ but kept before q. Characters such as ; and | are ordinary text. An open quote
// or a trailing backslash makes the split fail.
TEST(SplitShellWords, Table) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> words;
  } cases[] = {
      {"", true, {}},
      {"   ", true, {}},
      {"/s /v", true, {"/s", "/v"}},
      {"a  'b c'  \"d e\"", true, {"a", "b c", "d e"}},
      {"x'y'\"z\"", true, {"xyz"}},
      {"''", true, {""}},
      {"a\\ b", true, {"a b"}},
      {"\"\\$HOME \\q\"", true, {"$HOME \\q"}},
      {"; rm -rf / | cat", true, {";", "rm", "-rf", "/", "|", "cat"}},
      {"'open", false, {}},
      {"\"open", false, {}},
      {"trailing\\", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(SUCourierApp::SplitShellWords(c.text, words), c.ok) << c.text;
    // The word list is compared only after success; what it holds after a failure isn't part of
    // the contract tested here.
    if (c.ok) EXPECT_EQ(words, c.words) << c.text;
  }
}

TEST_F(AgentRunTest, FtpRunDownloadsAndInstalls) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server, RegHive::CurrentUser);  // only under HKEY_CURRENT_USER: used
  zlmtest::FtpStandIn ftp(zlmtest::MakeTempDir("ftp"), FTP_STANDIN_SCRIPT, "agent", "Ftp-Secr3t");
  ASSERT_TRUE(ftp.IsRunning());
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(RegHive::CurrentUser, SUCourierApp::kUpdateIpKey));
    key.WriteDword("FtpPort", ftp.Port());
  }
  WriteInstaller(ftp.Root() + "/setup.sh", "\"$REG\" set HKLM \"$KEY\" Success string 1");
  const std::string scrambled = SUCommandLine::Scramble("Ftp-Secr3t");
  const int32_t uid = AgentStandIn::EndpointUid();
  const std::string folder = Run({"-ins", "setup.sh", "-zlmu", std::to_string(uid), "-fip",
                                  "127.0.0.2", "-fu", "agent", "-fp", scrambled});
  ASSERT_TRUE(server.WaitForEvent("Software Agent is now shutting down", std::chrono::seconds(60)));
  const std::vector<std::string> texts = server.EventTexts();
  const int run = FindEvent(texts, "Software agent will now run install");
  const int ok = FindEvent(texts, "Install succeeded - congratulations!");
  const int end = FindEvent(texts, "Software Agent is now shutting down");
  EXPECT_GE(run, 0);
  // Strict comparisons fix the sequence run, success, shutdown. A missing success event gives -1
  // and fails here too.
  EXPECT_GT(ok, run);
  EXPECT_GT(end, ok);
  EXPECT_FALSE(std::filesystem::exists(folder));
  // The FTP address and user are traced, the password never, plain or scrambled.
  EXPECT_NE(Trace().find("FTP address=127.0.0.2 user=agent"), std::string::npos);
  for (const std::string& secret : {std::string("Ftp-Secr3t"), scrambled}) {
    EXPECT_EQ(Trace().find(secret), std::string::npos);
    EXPECT_EQ(server.Control("agentevents").find(secret), std::string::npos);
  }
}

TEST_F(AgentRunTest, MissingRemoteFileInstallsNothing) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server);
  zlmtest::FtpStandIn ftp(zlmtest::MakeTempDir("ftp"), FTP_STANDIN_SCRIPT, "agent", "pw");
  ASSERT_TRUE(ftp.IsRunning());
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(RegHive::LocalMachine, SUCourierApp::kUpdateIpKey));
    key.WriteDword("FtpPort", ftp.Port());
  }
  Run({"-ins", "absent.sh", "-zlmu", std::to_string(AgentStandIn::EndpointUid()), "-fip",
       "127.0.0.2", "-fu", "agent", "-fp", SUCommandLine::Scramble("pw")});
  ASSERT_TRUE(server.WaitForEvent("Software Agent is now shutting down", std::chrono::seconds(60)));
  const std::vector<std::string> texts = server.EventTexts();
  // The server must receive both the general failure and its specific cause, so that someone
  // reading only the events can tell why nothing was installed.
  EXPECT_GE(FindEvent(texts, "Copy failed exiting without installing"), 0);
  EXPECT_GE(FindEvent(texts, "Copy error details: Can not find file on FTP server"), 0);
  EXPECT_EQ(FindEvent(texts, "will now run install"), -1);
}

TEST_F(AgentRunTest, NoInstallFileMeansNoLogin) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server);
  // Missing, empty, and refused because an argument holds the separator.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-zlmu", "5"}, std::vector<std::string>{"-ins", "", "-zlmu", "5"},
        std::vector<std::string>{"-icl", "a*b", "-ins", "x", "-zlmu", "5"}}) {
    {
      std::lock_guard<std::mutex> guard(g_traceLock);
      g_trace.clear();
    }
    Run(args);
    EXPECT_NE(Trace().find("Attempt to run agent without install file parameter"),
              std::string::npos);
    EXPECT_EQ(Trace().find("SU_ZLM::Login2Server"), std::string::npos);
  }
  EXPECT_EQ(server.Control("sessions").find("agent"), std::string::npos);
  EXPECT_EQ(Trace().find("SU_ZLM::Login2Server"), std::string::npos);
}

// The dialog's cancel command during the copy: the copy's failure path, no install.
TEST_F(AgentRunTest, CancelDuringTheCopyInstallsNothing) {
  // Asks for cancellation at every poll, so the copy is stopped at the first opportunity. It is
  // declared before the app, which is given its address, and so outlives it.
  struct Cancelling : ISUCourierProgress {
    bool CancelRequested() override { return true; }
    int shown = 0;
    void Show() override { ++shown; }
  } progress;
  // The script leaves a file behind, which gives proof independent of the log that the installer
  // didn't run.
  WriteInstaller(m_share + "/setup.sh", "touch '" + m_share + "/ran'");
  std::vector<std::string> args = {"SUCourier", "-ins", m_share + "/setup.sh", "-zlmu", "1"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  SUCourierApp app;
  app.SetProgress(&progress);
  app.InitInstance(static_cast<int>(argv.size()), argv.data());
  app.ExitInstance();
  EXPECT_EQ(progress.shown, 1);
  EXPECT_NE(Trace().find("Copy failed exiting without installing"), std::string::npos);
  EXPECT_NE(Trace().find("Software Agent is now shutting down"), std::string::npos);
  EXPECT_EQ(Trace().find("will now run install"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(m_share + "/ran"));
  // The arguments are blanked once parsed.
  EXPECT_EQ(std::string(argv[2]), "");
}

// A listener in place of the service: what arrives, and whom the agent believes.
class PipeListener {
 public:
  explicit PipeListener(const std::string& path) : m_path(path) {
    // A sequenced-packet socket keeps message boundaries, so one recv returns exactly one message
    // and the test can tell a single send from several.
    m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most the field size less one. The structure was zeroed, so the path stays
    // terminated although copy adds no null.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // A socket file left at this path would make bind fail with "address in use".
    unlink(path.c_str());
    EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(m_fd, 1), 0);
  }
  ~PipeListener() {
    close(m_fd);
    unlink(m_path.c_str());
  }
  // Whether a connection is waiting to be taken (without waiting for one).
  bool Pending() {
    pollfd waiting{m_fd, POLLIN, 0};
    // With a zero timeout poll returns at once. A listening socket counts as readable when a
    // connection is queued, and the connection stays in the queue.
    return poll(&waiting, 1, 0) == 1;
  }
  // The one message of the next connection ("" when none came within the bound).
  std::string Receive() {
    timeval limit{5, 0};
    // On Linux the receive timeout of a listening socket also bounds accept, so a test in which
    // nobody connects ends after 5 seconds instead of hanging.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return "";
    // The accepted socket needs its own limit, for a peer that connects but sends nothing.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[2048];
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    close(client);
    // Built with an explicit length, so null bytes in the message are kept. A closed connection
    // (0) and a timeout (-1) both give an empty string.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }

 private:
  std::string m_path;
  int m_fd = -1;
};

TEST_F(AgentRunTest, HandOverSendsTheJoinedListToTheService) {
  AgentStandIn server;
  ASSERT_TRUE(server.started);
  PointAtServer(server);
  SUWardenSettings service;
  service.pipePath = zlmtest::MakeTempDir("pipe") + "/simple";
  // The agent compares the listener's owner with this uid. The listener runs in this process, so
  // the effective uid is the one that matches.
  service.pipeOwner = geteuid();
  const std::string password = SUCommandLine::Scramble("Us3r-Pass");
  const std::string uid = std::to_string(AgentStandIn::EndpointUid());
  std::string received;
  {
    // The listener is bound before the run starts, so the agent's connection is queued even if the
    // reader thread hasn't reached accept yet.
    PipeListener listener(service.pipePath);
    std::thread reader([&] { received = listener.Receive(); });
    const std::string folder = Run(
        {"-ins", m_share + "/setup.sh", "-zlmu", uid, "-u", "alice", "-p", password, "-d", "WORK"},
        &service);
    // The join must come before received is read, since the reader thread writes it without a
    // lock.
    reader.join();
    EXPECT_TRUE(folder.empty());  // no copy is made
  }
  // Each option is sent as name*"value"* in name order, not in command-line order: -ins was given
  // first but follows -d and -imp. The agent adds -imp itself, with its own program path. The
  // password stays scrambled.
  const std::string expected = "-d*\"WORK\"*-imp*\"/opt/zlm/SUCourier\"*-ins*\"" + m_share +
                               "/setup.sh\"*-p*\"" + password + "\"*-u*\"alice\"*-zlmu*\"" + uid +
                               "\"*";
  // The terminating null is part of the message, so the receiver gets a complete C string.
  EXPECT_EQ(received, expected + std::string(1, '\0'));
  ASSERT_TRUE(server.WaitForEvent("Software agent will now impersonate", std::chrono::seconds(60)));
  const std::vector<std::string> texts = server.EventTexts();
  const int details = FindEvent(texts, "send impersonation details to service parmaters are");
  EXPECT_GE(details, 0);
  // The hand-over details are logged as an event, so both forms of the password are searched for
  // in the events and in the trace.
  for (const std::string& secret : {std::string("Us3r-Pass"), password}) {
    EXPECT_EQ(server.Control("agentevents").find(secret), std::string::npos);
    EXPECT_EQ(Trace().find(secret), std::string::npos);
  }

  // No listener: the open fails.
  Run({"-ins", "x", "-zlmu", uid, "-u", "alice", "-p", password, "-d", "WORK"}, &service);
  EXPECT_TRUE(server.WaitForEvent("SUCourierApp::Send2Service Could not open pipe error",
                                  std::chrono::seconds(60)));

  // A listener of another uid gets nothing.
  service.pipeOwner = geteuid() + 1;
  {
    PipeListener listener(service.pipePath);
    std::thread reader([&] { received = listener.Receive(); });
    Run({"-ins", "x", "-zlmu", uid, "-u", "alice", "-p", password, "-d", "WORK"}, &service);
    reader.join();
  }
  // The variable still held the first message before this run, so an empty value shows that the
  // reader finished and got no data.
  EXPECT_EQ(received, "");
  EXPECT_NE(Trace().find("pipe listener is not the service"), std::string::npos);

  // A list longer than one message is not sent at all, cut or whole.
  service.pipeOwner = geteuid();
  {
    PipeListener listener(service.pipePath);
    Run({"-ins", std::string(1100, 'a'), "-zlmu", uid, "-u", "alice", "-p", password, "-d", "WORK"},
        &service);
    // Nobody accepts here, so even a connection opened and dropped would still be queued. An empty
    // queue shows that the length is checked before connecting.
    EXPECT_FALSE(listener.Pending());
  }
  EXPECT_NE(Trace().find("SUCourierApp::Send2Service option list too long"), std::string::npos);
}

// The install service hands the FTP password over on a descriptor: the agent reads it once,
// closes it, and leaves nothing of it in its environment.
TEST_F(AgentRunTest, PasswordsComeFromTheServicesDescriptor) {
  zlmtest::FtpStandIn ftp(zlmtest::MakeTempDir("ftp"), FTP_STANDIN_SCRIPT, "agent", "Ftp-Secr3t");
  ASSERT_TRUE(ftp.IsRunning());
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, SUCourierApp::kUpdateIpKey));
    // Only the port is written. Without a server value the run reports nothing, and the outcome is
    // read from the trace.
    key.WriteDword("FtpPort", ftp.Port());
  }
  WriteInstaller(ftp.Root() + "/setup.sh", "\"$REG\" set HKLM \"$KEY\" Success string 1");
  // Uses the same name*"value"* form as the list sent to the service, but holds just the password
  // option.
  const std::string secrets = "-fp*\"" + SUCommandLine::Scramble("Ftp-Secr3t") + "\"*";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], secrets.data(), secrets.size()), ssize_t(secrets.size()));
  // Closing the write end lets the reader see the end of the data after the secrets. The text is
  // short enough for the pipe's buffer, so writing it before anyone reads doesn't block.
  close(pipeEnds[1]);
  // The number must match the one put in the environment variable below. With the original read
  // end closed, this is the only descriptor for the pipe, so the final check covers it completely.
  const int fd = dup2(pipeEnds[0], 40);
  close(pipeEnds[0]);
  setenv(SUWardenSettings::kSecretsVariable, "40", 1);
  // No -fp is given, so the download can succeed only if the password was taken from the
  // descriptor.
  Run({"-ins", "setup.sh", "-zlmu", "1", "-fip", "127.0.0.2", "-fu", "agent", "-imp",
       "/opt/zlm/SUCourier"});
  EXPECT_NE(Trace().find("Install succeeded - congratulations!"), std::string::npos);
  EXPECT_EQ(std::getenv(SUWardenSettings::kSecretsVariable), nullptr);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
}

}  // namespace
