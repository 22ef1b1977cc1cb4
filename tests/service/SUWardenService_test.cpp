/*
 * Tests the service from its command line down to the agent it starts. Some tests run the built
 * program as a child process, which takes its settings from the registry; others run
 * SUWardenService on a thread of the test, with a scripted logon. Shell scripts stand in for
 * systemctl and for the agent and write down how they were called, so the checks mostly compare
 * files. The pipe's path doubles as a signal: it exists while the service listens and is gone
 * while a request is served, so tests wait for it to return before they look at results. The last
 * tests call SUWardenRequest directly.
 */
#include "SUCommandLine.h"
#include "SUWardenRequest.h"
#include "SUWardenService.h"

#include "RegistryStore.h"
#include "TestEnvironment.h"
#include "WardenTestSupport.h"
#include "trace/DebugTrace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace zlmtest;

// The service traces from its own thread while the test reads, so g_trace is touched under this
// lock.
std::mutex g_traceLock;
std::string g_trace;

void Capture(const char* text) {
  std::lock_guard<std::mutex> guard(g_traceLock);
  g_trace += text;
}

// Returns a copy, so a caller can search it without holding the lock while the service goes on
// tracing.
std::string Trace() {
  std::lock_guard<std::mutex> guard(g_traceLock);
  return g_trace;
}

DBG_MODULE_ENTRY g_modules[] = {
    {"SUWARDEN", 0},
    {"SUIMP", 0},
    {"SUMAIN", 0},
    {"LAST", 0},
};

class WardenTest : public ::testing::Test {
 protected:
  // Points every setting at a fresh folder, so a test has its own pipe, event file and unit files
  // and leaves the system's alone. The agent sits in a folder of its own, because the service
  // refuses a program below a folder that others may write.
  void SetUp() override {
    dbg_SetModuleTable(g_modules);
    for (const char* module : {"SUWARDEN", "SUIMP", "SUMAIN"}) dbg_SetLevel(module, 8);
    dbg_SetOutputSink(Capture);
    {
      // The text is global and outlives a test. Without this, the search for secrets or messages
      // would also see the lines of earlier tests.
      std::lock_guard<std::mutex> guard(g_traceLock);
      g_trace.clear();
    }
    m_dir = MakeTempDir("warden");
    m_settings.pipePath = m_dir + "/run/simple";
    m_settings.unitFolder = m_dir + "/units";
    m_settings.pamFolder = m_dir + "/pam.d";
    m_settings.eventFile = m_dir + "/events";
    m_settings.systemctl = m_dir + "/systemctl";
    // The agent lives where only root may change it, from "/" down.
    m_settings.agentProgram = m_agentFolder.path + "/SUCourier";
    std::filesystem::create_directories(m_settings.unitFolder);
    std::filesystem::create_directories(m_settings.pamFolder);
    std::filesystem::create_directories(m_dir + "/out");
    // The manager is scripted: it logs what it was asked.
    std::ofstream(m_settings.systemctl) << "#!/bin/sh\necho \"$@\" >> '" << m_dir
                                        << "/systemctl.log'\n"
                                           "[ \"$1\" = is-active ] && exit 3\nexit 0\n";
    // A file made by ofstream is not executable. The script answers is-active with 3, systemctl's
    // code for a unit that is not running, so a removal sees its stop as done at once. Other
    // commands succeed.
    chmod(m_settings.systemctl.c_str(), 0755);
    // The agent stub records its user, environment, descriptors, argument list, the secrets
    // it reads from its descriptor and last its arguments; it can be held.
    const std::string out = m_dir + "/out/";
    // uid is written first and args last, so a test can wait for uid to learn that the agent runs
    // and for args to learn that the other files are there. The NULs in cmdline become "|" to make
    // it searchable. The hold ends by itself after 500 rounds of 0.02 s, about 10 s, so a
    // forgotten hold file cannot keep the agent alive.
    std::ofstream(m_settings.agentProgram)
        << "#!/bin/sh\nid -u > '" << out << "uid'\nenv | sort > '" << out
        << "env'\nls /proc/$$/fd > '" << out << "fds'\ntr '\\000' '|' < /proc/$$/cmdline > '" << out
        << "cmdline'\n"
        << "if [ \"$SUCOURIER_SECRETS_FD\" = 3 ]; then cat <&3 > '" << out << "secrets'; fi\n"
        << "printf '%s|' \"$@\" > '" << out << "args'\nn=0\nwhile [ -e '" << m_dir
        << "/hold' ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n+1)); done\n";
    chmod(m_settings.agentProgram.c_str(), 0755);
  }
  void TearDown() override { dbg_SetOutputSink(nullptr); }

  // Needed by the tests that start the built service, since another process cannot see m_settings.
  // It must run before the child starts.
  void WriteSettingsToRegistry() {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, SUWardenSettings::kKey));
    key.WriteString("Pipe", m_settings.pipePath);
    key.WriteString("UnitFolder", m_settings.unitFolder);
    key.WriteString("PamFolder", m_settings.pamFolder);
    key.WriteString("EventFile", m_settings.eventFile);
    key.WriteString("Systemctl", m_settings.systemctl);
    key.WriteString("Agent", m_settings.agentProgram);
  }
  std::string Events() const { return ReadText(m_settings.eventFile); }

  RootOnlyFolder m_agentFolder;
  std::string m_dir;
  SUWardenSettings m_settings;
};

TEST_F(WardenTest, UnknownArgumentPrintsUsage) {
  ChildProgram child({SUWARDEN_PATH, "-x"});
  ASSERT_TRUE(
      child.WaitForOutput("to run as a console app for debugging\n", std::chrono::seconds(60)));
  // An unknown argument is answered with the usage text and still counts as a normal exit.
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
  const std::string name = SUWARDEN_PATH;
  EXPECT_EQ(child.Output(), name + " -install          to install the service\n" + name +
                                " -remove           to remove the service\n" + name +
                                " -debug <params>   to run as a console app for debugging\n");
}

TEST_F(WardenTest, InstallAndRemoveWriteAndDeleteTheFiles) {
  SUWardenService service(m_settings);
  service.SetProgramPath("/opt/zlm/SUWarden");
  char name[] = "SUWarden";
  // Written with a slash and in capitals here and with a dash in small letters for the removal:
  // both prefixes are accepted and case does not matter. The arrays are there because Main takes
  // writable strings.
  char install[] = "/INSTALL";
  char* argv[] = {name, install, nullptr};
  EXPECT_EQ(service.Main(2, argv), 0);
  const std::string unit = ReadText(m_settings.unitFolder + "/suwarden.service");
  EXPECT_NE(unit.find("Type=notify\n"), std::string::npos);
  EXPECT_NE(unit.find("ExecStart=/opt/zlm/SUWarden\n"), std::string::npos);
  EXPECT_EQ(unit.find("[Install]"), std::string::npos);        // demand start: not enabled
  EXPECT_NE(unit.find("\nLimitCORE=0\n"), std::string::npos);  // no core file keeps a request
  // Failed logons count towards pam_faillock's lock, in the places its manual gives.
  const std::string pam = ReadText(m_settings.pamFolder + "/suwarden");
  const size_t preauth = pam.find("pam_faillock.so preauth\n");
  const size_t unixLine = pam.find("pam_unix.so\n");
  const size_t authfail = pam.find("pam_faillock.so authfail\n");
  const size_t authsucc = pam.find("pam_faillock.so authsucc\n");
  ASSERT_NE(preauth, std::string::npos) << pam;
  // The order is what counts in a PAM stack. preauth has to ask for an existing lock before the
  // password is checked, authfail records the failure after it, and authsucc follows for a logon
  // that worked.
  EXPECT_LT(preauth, unixLine);
  EXPECT_LT(unixLine, authfail);
  EXPECT_LT(authfail, authsucc);
  EXPECT_NE(pam.find("account  required                 pam_faillock.so\n"), std::string::npos);
  EXPECT_NE(pam.find("@include common-account\n"), std::string::npos);
  EXPECT_NE(pam.find("@include common-session\n"), std::string::npos);
  EXPECT_NE(Events().find("INFORMATION\t\tservice successfully installed"), std::string::npos);
  // Installing makes the manager read the new unit but neither starts nor enables it.
  EXPECT_EQ(ReadText(m_dir + "/systemctl.log"), "daemon-reload\n");

  char remove[] = "-remove";
  argv[1] = remove;
  EXPECT_EQ(service.Main(2, argv), 0);
  EXPECT_FALSE(std::filesystem::exists(m_settings.unitFolder + "/suwarden.service"));
  EXPECT_FALSE(std::filesystem::exists(m_settings.pamFolder + "/suwarden"));
  EXPECT_NE(Events().find("service stopped"), std::string::npos);
  EXPECT_NE(Events().find("DeleteService succeded"), std::string::npos);
  // The log is appended to, so its first line is still that of the install. The removal stops the
  // unit, asks whether it is still active, and reloads. One question is enough because the script
  // says at once that it is not.
  EXPECT_EQ(ReadText(m_dir + "/systemctl.log"),
            "daemon-reload\nstop suwarden.service\nis-active --quiet suwarden.service\n"
            "daemon-reload\n");
  // A second removal finds no service.
  service.Main(2, argv);
  EXPECT_NE(Events().find("ERROR\tTolvan ZLMSU Service error: 2\tOpenService failed"),
            std::string::npos);
}

TEST_F(WardenTest, UnderAManagerReadyThenStopping) {
  WriteSettingsToRegistry();
  const std::string notifyPath = m_dir + "/notify";
  // The test plays the part of systemd, which receives a service's state as datagrams on a socket.
  // It must be bound before the child starts, or the first report would have nowhere to go.
  const int manager = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and the copy leaves the last byte alone, so the path always ends
  // in a NUL.
  notifyPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(manager, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Set just around the start: the child inherits the variable and later tests do not.
  setenv("NOTIFY_SOCKET", notifyPath.c_str(), 1);
  ChildProgram child({SUWARDEN_PATH});
  unsetenv("NOTIFY_SOCKET");
  std::vector<std::string> reports;
  // One datagram is one report. Others that come before the wanted one are kept and skipped, up to
  // 20 in all, and a silence of 10 s ends the wait with false.
  auto receiveUntil = [&](const std::string& wanted) {
    for (int i = 0; i < 20; ++i) {
      pollfd fd{manager, POLLIN, 0};
      if (poll(&fd, 1, 10000) <= 0) return false;
      char buffer[256];
      const ssize_t n = recv(manager, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      reports.emplace_back(buffer, size_t(n));
      if (reports.back() == wanted) return true;
    }
    return false;
  };
  ASSERT_TRUE(receiveUntil("READY=1"));
  // Checked without waiting, because the service may say that it is ready only once clients can
  // connect.
  EXPECT_TRUE(std::filesystem::exists(m_settings.pipePath));
  child.Signal(SIGTERM);
  ASSERT_TRUE(receiveUntil("STOPPING=1"));
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
  // A normal stop also takes the pipe's file away.
  EXPECT_FALSE(std::filesystem::exists(m_settings.pipePath));
  close(manager);
}

TEST_F(WardenTest, WithoutAManagerTheDispatcherFails) {
  WriteSettingsToRegistry();
  // Both variables are ones systemd gives to services it starts. They are named here because the
  // test run may itself be under systemd, and the child must not believe that it has a manager.
  ChildProgram child({SUWARDEN_PATH}, {"NOTIFY_SOCKET", "INVOCATION_ID"});
  // The exit code is 0 in spite of the failure, so the event file is the place where it shows.
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
  EXPECT_NE(Events().find("StartServiceCtrlDispatcher failed."), std::string::npos);
}

TEST_F(WardenTest, DebugRunsUntilInterrupted) {
  WriteSettingsToRegistry();
  ChildProgram child({SUWARDEN_PATH, "-debug"});
  ASSERT_TRUE(child.WaitForOutput("Debugging Tolvan ZLMSU Service.\n", std::chrono::seconds(60)));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_settings.pipePath); },
                        std::chrono::seconds(60)));
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
}

// The service's pipe server on a thread of the test, with the scripted logon.
class RunningWarden {
 public:
  // The record must outlive this object, because the logons made by the factory write to it. The
  // tests declare it first, so it is destroyed last.
  RunningWarden(const SUWardenSettings& settings, FakeLogon::Record* record,
                unsigned deadlineMs = SUWardenService::kRequestDeadlineMs)
      : service(settings) {
    // The delay, the deadline and the logon factory are set before the thread starts, since the
    // service reads them from that thread. With a delay of 0 the wrong-password case does not slow
    // the test down.
    service.SetFailureDelayMs(0);
    service.SetRequestDeadlineMs(deadlineMs);
    // The factory makes a new logon at each call, but they share one record, so its counts add up
    // over the requests.
    service.SetLogonFactory([record] { return std::make_unique<FakeLogon>("right", record); });
    thread = std::thread([this] { service.CmdDebugService(); });
    WaitUntil([&] { return std::filesystem::exists(settings.pipePath); }, std::chrono::seconds(60));
  }
  ~RunningWarden() {
    // The service runs until it is told to stop, so the join must come second or it would not
    // return.
    service.ServiceStop();
    thread.join();
  }
  SUWardenService service;
  std::thread thread;
};

// Builds the bytes a first agent sends: the options joined with stars, then a closing NUL. Any
// password other than "right" becomes the wrong one. The extra text goes into -icl, which is left
// out when it is empty.
std::string Request(const std::string& program, const std::string& password,
                    const std::string& extra = "") {
  SUCommandLine options;
  options.Set("-ins", "setup.sh");
  options.Set("-zlmu", "42");
  options.Set("-u", CurrentUserName());
  // Static, so a password is scrambled once and requests share the same text. The search for
  // secrets takes the text from one request and looks for it in the traces of the others too.
  static const std::string right = SUCommandLine::Scramble("right");
  static const std::string wrong = SUCommandLine::Scramble("wrong");
  options.Set("-p", password == "right" ? right : wrong);
  options.Set("-d", "WORK");
  options.Set("-imp", program);
  options.Set("-fip", "127.0.0.2");
  options.Set("-fu", "ftpuser");
  static const std::string ftp = SUCommandLine::Scramble("ftp-secret");
  options.Set("-fp", ftp);
  if (!extra.empty()) options.Set("-icl", extra);
  return options.Join("*") + std::string(1, '\0');
}

TEST_F(WardenTest, RequestsAsATable) {
  if (geteuid() != 0) GTEST_SKIP() << "starting as a logged-on user needs root";
  // The service is a thread of this process, so the variable is in its own environment. It must be
  // missing from the agent's.
  setenv("WARDEN_TEST_LEAK", "1", 1);  // the started agent must not see this
  FakeLogon::Record record;
  RunningWarden warden(m_settings, &record);
  const std::string good = Request(m_settings.agentProgram, "right");

  struct Case {
    const char* name;
    std::string bytes;
    bool started;
    const char* event;
  };
  // This first request is there to be measured. It already has a one-letter extra, so the cost of
  // the -icl option itself is in the size. With 300 bytes, say, the padding is 1024 - 300 = 724,
  // and the second request without its NUL has exactly 1024. The "too long" case adds one byte to
  // that and has 1025.
  std::string noNul = Request(m_settings.agentProgram, "right", "x");
  noNul.pop_back();  // no NUL
  const size_t pad = SUWardenRequest::kMaxRequest - noNul.size();
  noNul = Request(m_settings.agentProgram, "right", "x" + std::string(pad, 'y'));
  noNul.pop_back();
  ASSERT_EQ(noNul.size(), SUWardenRequest::kMaxRequest);
  const Case cases[] = {
      {"good", good, true, "StartInteractiveClientProcess succeded"},
      {"wrong password", Request(m_settings.agentProgram, "wrong"), false, "In LogonUser"},
      {"foreign program", Request("/bin/sh", "right"), false,
       "request refused: -imp is not the configured agent"},
      {"too long", noNul + "z", false, "request longer than 1024 bytes refused"},
      {"1024 bytes without a NUL", noNul, true, "StartInteractiveClientProcess succeded"},
      // Split by position, the quoted "*" would make names of the values that follow it,
      // the scrambled password among them (the trace checks below).
      {"a star inside a value", Request(m_settings.agentProgram, "right", "/s a*b *-p*x"), true,
       "StartInteractiveClientProcess succeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go before each case, so the waits and counts below cannot be met by what the case
    // before left behind.
    std::filesystem::remove(m_dir + "/out/args");
    std::filesystem::remove(m_settings.eventFile);
    const int opened = record.opened;
    ASSERT_EQ(SendRequest(m_settings.pipePath, c.bytes), 0);
    // The event comes first, then the pipe's return. After that the request is over, and a missing
    // args file means that no agent was started, not that it is late.
    ASSERT_TRUE(WaitUntil([&] { return Events().find(c.event) != std::string::npos; },
                          std::chrono::seconds(60)));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_settings.pipePath); },
                          std::chrono::seconds(60)));
    EXPECT_EQ(std::filesystem::exists(m_dir + "/out/args"), c.started);
    // Exactly once: an outcome must not be reported twice.
    EXPECT_EQ(CountOf(Events(), c.event), 1);
    if (std::string(c.name) == "foreign program" || std::string(c.name) == "too long")
      EXPECT_EQ(record.opened, opened);  // refused before any logon
  }
  // The good request: the agent's options but the passwords, as arguments; the FTP password
  // on a descriptor of its own; a clean environment; no descriptor of the service's.
  std::filesystem::remove(m_dir + "/out/args");
  // dup2 makes a descriptor that stays open across exec, and the service shares this process, so
  // an agent would inherit it unless the service closes it. The number is high enough not to be
  // mistaken for one the shell opens itself.
  const int leaked = dup2(open("/dev/null", O_RDONLY), 251);  // not close-on-exec
  ASSERT_EQ(leaked, 251);
  ASSERT_TRUE(SendRequest(m_settings.pipePath, good) == 0);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_dir + "/out/args"); },
                        std::chrono::seconds(60)));
  // Served whole (the agent ended, the session closed) once the pipe listens again.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_settings.pipePath); },
                        std::chrono::seconds(60)));
  SUCommandLine sent;
  // The NUL is cut off before parsing. The parsed request provides the scrambled passwords that
  // the checks below look for.
  sent.ParseStarString(good.substr(0, good.size() - 1));
  close(leaked);
  // The options arrive sorted by name, whatever their order in the request, with -p and -fp taken
  // out.
  EXPECT_EQ(ReadText(m_dir + "/out/args"), "-d|WORK|-fip|127.0.0.2|-fu|ftpuser|-imp|" +
                                               m_settings.agentProgram + "|-ins|setup.sh|-u|" +
                                               CurrentUserName() + "|-zlmu|42|");
  const std::string args = ReadText(m_dir + "/out/args");
  // The dash in the pattern matters, since -fip and -imp also end in p.
  EXPECT_EQ(args.find("-p|"), std::string::npos);
  // The agent gets the FTP password but not the logon password, which the service alone needs. The
  // text has the same quoted star form as a request.
  EXPECT_EQ(ReadText(m_dir + "/out/secrets"), "-fp*\"" + sent.Get("-fp") + "\"*");
  const std::string commandLine = ReadText(m_dir + "/out/cmdline");
  EXPECT_NE(commandLine.find("|-ins|setup.sh|"), std::string::npos) << commandLine;
  std::istringstream fds(ReadText(m_dir + "/out/fds"));
  for (std::string fd; fds >> fd;) EXPECT_NE(fd, "251");
  EXPECT_NE(args.find("-imp|" + m_settings.agentProgram + "|-ins|setup.sh|"), std::string::npos);
  EXPECT_NE(args.find("-u|" + CurrentUserName() + "|-zlmu|42|"), std::string::npos);
  const std::string env = ReadText(m_dir + "/out/env");
  // FAKE_SESSION comes from the scripted logon, which shows that the session's variables reach the
  // agent. ZLM_REGISTRY_ROOT must be set when this test runs, because its value is appended to a
  // string here. It is passed on so that the agent uses the same registry.
  for (const std::string& wanted :
       {std::string("FAKE_SESSION=1\n"), "USER=" + CurrentUserName() + "\n",
        "LOGNAME=" + CurrentUserName() + "\n", std::string("PATH=/usr/local/bin:/usr/bin:/bin\n"),
        std::string("ZLM_REGISTRY_ROOT=") + std::getenv("ZLM_REGISTRY_ROOT") + "\n"})
    EXPECT_NE(env.find(wanted), std::string::npos) << wanted;
  EXPECT_EQ(env.find("WARDEN_TEST_LEAK"), std::string::npos);
  EXPECT_NE(env.find("SUCOURIER_SECRETS_FD=3\n"), std::string::npos);
  for (const std::string& scrambled : {sent.Get("-p"), sent.Get("-fp")}) {
    EXPECT_EQ(commandLine.find(scrambled), std::string::npos);
    EXPECT_EQ(env.find(scrambled), std::string::npos);
  }
  EXPECT_EQ(record.requestingUser, CurrentUserName());
  // Every logon of the requests so far was closed again, the refused one included.
  EXPECT_EQ(record.opened, record.closed);

  // A second client while one is served is refused.
  std::ofstream(m_dir + "/hold") << "";
  std::filesystem::remove(m_dir + "/out/uid");
  ASSERT_EQ(SendRequest(m_settings.pipePath, good), 0);
  // uid appears as soon as the agent runs, and the hold file then keeps it running. The second
  // request is therefore sent while the first is still being served.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_dir + "/out/uid"); },
                        std::chrono::seconds(60)));
  EXPECT_NE(SendRequest(m_settings.pipePath, good), 0);
  // Lets the agent end now. It would otherwise go on until its 500 rounds are over.
  std::filesystem::remove(m_dir + "/hold");

  // No password, plain or scrambled, in a trace line or an event.
  for (const std::string& secret : {std::string("right"), std::string("ftp-secret")}) {
    // This is a plain text search, so a trace or event message that contains "right", even inside
    // a longer word, fails the test.
    EXPECT_EQ(Trace().find(secret), std::string::npos) << secret;
    EXPECT_EQ(Events().find(secret), std::string::npos) << secret;
  }
  for (const std::string& scrambled : {sent.Get("-p"), sent.Get("-fp")}) {
    EXPECT_EQ(Trace().find(scrambled), std::string::npos);
    EXPECT_EQ(Events().find(scrambled), std::string::npos);
  }
  unsetenv("WARDEN_TEST_LEAK");
}

// A client that connects and sends nothing holds the service only until its deadline; the
// next one in the queue is served.
TEST_F(WardenTest, AnIdleClientIsDroppedAndTheNextServed) {
  if (geteuid() != 0) GTEST_SKIP() << "starting as a logged-on user needs root";
  FakeLogon::Record record;
  // 300 ms in place of the default deadline, so the wait for the idle client stays short.
  RunningWarden warden(m_settings, &record, 300);
  const int idle = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  m_settings.pipePath.copy(address.sun_path, sizeof address.sun_path - 1);
  // The idle client connects before the good request is sent, so it is first in line and the
  // service has to get rid of it before it can go on.
  ASSERT_EQ(connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(SendRequest(m_settings.pipePath, Request(m_settings.agentProgram, "right")), 0);
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_dir + "/out/args"); },
                        std::chrono::seconds(60)));
  // The idle one was closed by the service.
  pollfd hangUp{idle, POLLIN, 0};
  // A closed connection makes the socket readable, so poll returns for it although no data was
  // sent.
  ASSERT_EQ(poll(&hangUp, 1, 10000), 1);
  char byte;
  // A result of 0 means that the other side closed the connection. The flag keeps the call from
  // blocking if it had not.
  EXPECT_EQ(recv(idle, &byte, 1, MSG_DONTWAIT), 0);
  close(idle);
  EXPECT_NE(Trace().find("sent no request within 300 ms: dropped"), std::string::npos);
}

// The agent the service starts: no link anywhere on its path, and root's alone, file and every
// folder from "/" down.
TEST(WardenRequest, TheAgentMustBeRootsAllTheWayDown) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other owners needs root";
  RootOnlyFolder root;
  ASSERT_FALSE(root.path.empty());
  const std::string& r = root.path;
  // Makes missing parent folders too. The mode is set with chmod after the file exists, so the
  // umask of the test run cannot change it.
  auto file = [](const std::string& path, mode_t mode, uid_t owner = 0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
    chown(path.c_str(), owner, 0);
  };
  // To be called before file puts something in the folder: file leaves a folder that already
  // exists as it is, with its mode and owner.
  auto folder = [](const std::string& path, mode_t mode, uid_t owner = 0) {
    std::filesystem::create_directories(path);
    chmod(path.c_str(), mode);
    chown(path.c_str(), owner, 0);
  };
  file(r + "/agent", 0755);
  // The link leads to the agent that is accepted under its own path, so the link itself must be
  // the reason for the refusal. The linked folder further down works the same way.
  ASSERT_EQ(symlink((r + "/agent").c_str(), (r + "/link").c_str()), 0);
  folder(r + "/open", 0777);
  file(r + "/open/agent", 0755);
  folder(r + "/sticky", 01777);
  file(r + "/sticky/agent", 0755);
  // The mode is as strict as that of the accepted folder. The owner alone makes the difference,
  // since an owner can replace what is in a folder.
  folder(r + "/users", 0755, 12345);
  file(r + "/users/agent", 0755);
  folder(r + "/real", 0755);
  file(r + "/real/agent", 0755);
  ASSERT_EQ(symlink((r + "/real").c_str(), (r + "/linked").c_str()), 0);
  // The group here is root's own, and the file is refused all the same.
  file(r + "/group-writable", 0775);
  file(r + "/foreign", 0755, 12345);
  file(r + "/plain", 0644);
  const struct {
    std::string path;
    bool safe;
  } cases[] = {
      {r + "/agent", true},
      {r + "/real/agent", true},
      {r + "/link", false},            // the link itself
      {r + "/linked/agent", false},    // a link among the folders
      {r + "/open/agent", false},      // a folder anyone may write
      {r + "/sticky/agent", false},    // the same, sticky or not
      {r + "/users/agent", false},     // a folder of another owner
      {r + "/group-writable", false},  // the file writable by its group
      {r + "/foreign", false},         // the file of another owner
      {r + "/plain", false},           // not a program
      {r + "/missing", false},
      {r + "/real/../agent", false},
      {"agent", false},
      {"", false},
  };
  // The path with ".." leads to the accepted agent and is still refused. A relative path and an
  // empty one are refused as well.
  for (const auto& c : cases) EXPECT_EQ(SUWardenRequest::IsSafeProgram(c.path), c.safe) << c.path;
}

TEST(WardenRequest, ParseNeverReadsPastTheBytes) {
  // The checks have an order: length, then program, then user. Empty input has no -imp and is a
  // foreign program, not a missing user. The request with a NUL is 19 bytes, the NUL and 10 more,
  // hence the length 30. Parsing stops at the NUL, so the second -imp with "/b" does not count.
  // Values without quotes and a missing last star are accepted.
  struct Case {
    std::string bytes;
    SUWardenRequest::Verdict verdict;
  } cases[] = {
      {"", SUWardenRequest::Verdict::ForeignProgram},
      {"-imp*\"/a\"*", SUWardenRequest::Verdict::NoUser},
      {"-imp*\"/a\"*-u*\"bob\"*", SUWardenRequest::Verdict::Accepted},
      {std::string("-imp*\"/a\"*-u*\"bob\"*\0-imp*\"/b\"*", 30),
       SUWardenRequest::Verdict::Accepted},
      {"-imp*\"/b\"*-u*\"bob\"*", SUWardenRequest::Verdict::ForeignProgram},
      {"-imp*/a*-u*bob", SUWardenRequest::Verdict::Accepted},
      {std::string(1025, 'a'), SUWardenRequest::Verdict::TooLong},
  };
  for (const Case& c : cases) {
    // The copy has exactly the size of the request, with no NUL after it as a string would have. A
    // read past the end leaves the allocation, where a memory checker can notice it.
    std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
    const SUWardenRequest request = SUWardenRequest::Parse(exact.data(), exact.size(), "/a");
    EXPECT_EQ(int(request.verdict), int(c.verdict)) << c.bytes;
  }
}

}  // namespace
