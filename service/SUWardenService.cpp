/*
 * Serves local requests to start the configured agent, one at a time, over a Unix socket. Main
 * carries out an install, remove or debug word, or else enters ServiceMain, which reports to the
 * service manager and runs ServiceStart. That loop waits for a client, reads one message, takes
 * the socket away and calls HandleRequest, which checks the request and returns after the agent
 * has ended. ServiceStop, called from the signal handler, ends the waits through m_stopping and
 * m_stopEvent. Failures meet in ReportServiceEvent, whose last error number decides the exit code.
 */
#include "SUWardenService.h"

#include "SUEventImpersonate.h"
#include "SUPamLogon.h"
#include "SUWardenRequest.h"

#include "AtomicFile.h"
#include "ServiceNotify.h"
#include "scrambler/Scrambler.h"
#include "trace/DebugTrace.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

constexpr int kTraceProgram = 0;  // "SUWARDEN"
constexpr int kTraceMain = 2;     // "SUMAIN"

// Lets code without a pointer to the service reach it: the signal handler and SUEventImpersonate.
// It is atomic because a handler can read it at any moment.
std::atomic<SUWardenService*> g_current{nullptr};

void OnStopSignal(int) {
  if (SUWardenService* service = g_current.load()) service->ServiceStop();
}

// A uid without an account comes back as digits. The ~0u that ReadRequest sets for an unknown peer
// normally ends up as "4294967295".
std::string PeerName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return std::to_string(uid);
}

// Type=notify makes the manager wait for the READY=1 that ReportStatusToSCMgr sends.
// KillMode=process limits a stop to the service's main process. The folder mode 0755 has no write
// bit for group or others, as OpenListener demands of the socket's folder.
std::string UnitText(const std::string& program) {
  return "[Unit]\n"
         "Description=Tolvan ZLMSU Service\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" +
         program +
         "\n"
         "KillMode=process\n"
         "RuntimeDirectory=suwarden\n"
         "RuntimeDirectoryMode=0755\n"
         "# Requests and passwords pass through its memory: no core file may keep them.\n"
         "LimitCORE=0\n";
}

// pam_faillock where its manual puts it: its count is checked before the password, a failure
// counted after it, a success resets it, and a locked account is refused.
const char* kPamText =
    "# The install service logs users on like su does; failed logons count towards\n"
    "# pam_faillock's lock (faillock --user NAME --reset unlocks).\n"
    "auth     requisite                pam_faillock.so preauth\n"
    "auth     [success=1 default=bad]  pam_unix.so\n"
    "auth     [default=die]            pam_faillock.so authfail\n"
    "auth     sufficient               pam_faillock.so authsucc\n"
    "auth     required                 pam_deny.so\n"
    "account  required                 pam_faillock.so\n"
    "@include common-account\n"
    "@include common-session\n";

}  // namespace

SUWardenService::SUWardenService(SUWardenSettings settings)
    : m_settings(std::move(settings)), m_events(kServiceName, m_settings.eventFile) {
  // Non-blocking, so the write in a signal handler cannot hang. A failure leaves -1 here, which
  // ServiceStart reports.
  m_stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Called once for a request that passed the checks, so no PAM state is carried from one user to
  // the next.
  m_logonFactory = [this] {
    // The system's own folder through the ordinary lookup; any other (tests) by name.
    const std::string folder = m_settings.pamFolder == "/etc/pam.d" ? "" : m_settings.pamFolder;
    return std::make_unique<SUPamLogon>(m_settings.pamService, folder);
  };
  g_current = this;
}

SUWardenService::~SUWardenService() {
  SUWardenService* self = this;
  // Clears the pointer only if it still names this object; a service constructed later stays
  // current.
  g_current.compare_exchange_strong(self, nullptr);
  if (m_stopEvent >= 0) close(m_stopEvent);
}

SUWardenService* SUWardenService::Current() { return g_current.load(); }

// A path set beforehand wins; otherwise the kernel's link to the running program is read. readlink
// adds no NUL, so the string is built from the returned length. Empty on failure, which
// CmdInstallService reports.
std::string SUWardenService::ProgramPath() const {
  if (!m_programPath.empty()) return m_programPath;
  char path[513] = {};
  const ssize_t length = readlink("/proc/self/exe", path, 512);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
}

int SUWardenService::Main(int argc, char** argv) {
  dbg_UpdateAllDebugLevels();
  dbg_PrintModule(kTraceProgram, 4, "main() arc=%d\n", argc);
  dbg_PrintModule(kTraceProgram, 4, "build date=%s\n", __DATE__ " " __TIME__);
  // Either "-" or "/" introduces a word and case does not matter: "/Install" becomes "install". An
  // unknown word prints the usage. This branch returns 0 whatever the command achieved; its result
  // is in the events.
  if (argc > 1 && (argv[1][0] == '-' || argv[1][0] == '/')) {
    std::string word = argv[1] + 1;
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (word == "install") {
      CmdInstallService();
    } else if (word == "remove") {
      CmdRemoveService();
    } else if (word == "debug") {
      CmdDebugService();
    } else {
      const char* name = argv[0] ? argv[0] : "SUWarden";
      std::printf("%s -install          to install the service\n", name);
      std::printf("%s -remove           to remove the service\n", name);
      std::printf("%s -debug <params>   to run as a console app for debugging\n", name);
      std::fflush(stdout);
    }
    return 0;
  }
  if (!ServiceNotify::StartedByManager()) {
    // No system call has failed here, so errno is set by hand for ReportServiceEvent to pick up.
    errno = ENOTCONN;
    ReportServiceEvent("StartServiceCtrlDispatcher failed.", ServiceEventType::Error);
    return 0;
  }
  ServiceMain();
  // The latest error event counts, even one for a refused request, because a later success does
  // not clear m_lastError.
  return m_lastError == 0 ? 0 : 1;
}

void SUWardenService::ServiceMain() {
  dbg_PrintModule(kTraceMain, 4, "service_main()\n");
  // The handlers are in place before the first report, so a stop during the start is already
  // noticed.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  if (ReportStatusToSCMgr(SUServiceState::StartPending, 0, 3000)) ServiceStart();
  ReportStatusToSCMgr(SUServiceState::Stopped, m_lastError, 0);
}

// The flag is set before the event, so a waiter woken by the event finds it set. The event is not
// read back and stays readable, which makes later polls on it return at once.
void SUWardenService::ServiceStop() {
  // Only a write: this runs in signal handlers too.
  m_stopping.store(true);
  if (m_stopEvent >= 0) {
    const uint64_t one = 1;
    (void)!write(m_stopEvent, &one, sizeof one);
  }
}

// In debug mode there is no manager to tell, so each report counts as sent. A failed report
// becomes an error event, and the false return makes the start give up.
bool SUWardenService::ReportStatusToSCMgr(SUServiceState state, int exitCode, unsigned waitHintMs) {
  if (m_debug) return true;
  std::string report;
  switch (state) {
    case SUServiceState::StartPending:
      // The manager takes microseconds: a hint of 3000 ms is sent as 3000000. The check point goes
      // up by one with each report of this state.
      report = "STATUS=Starting (check point " + std::to_string(m_checkPoint++) +
               ")\nEXTEND_TIMEOUT_USEC=" + std::to_string(uint64_t(waitHintMs) * 1000);
      break;
    case SUServiceState::Running:
      report = "READY=1";
      break;
    case SUServiceState::StopPending:
      report = "STOPPING=1";
      break;
    case SUServiceState::Stopped:
      report = "STATUS=Stopped";
      if (exitCode != 0) report += "\nERRNO=" + std::to_string(exitCode);
      break;
  }
  if (ServiceNotify::Send(report)) return true;
  ReportServiceEvent("SetServiceStatus", ServiceEventType::Error);
  return false;
}

// Takes errno as the error number, so a caller that refuses something itself sets errno first, as
// HandleRequest does with EPERM.
void SUWardenService::ReportServiceEvent(const std::string& text, ServiceEventType type) {
  ReportServiceEvent(text, type, errno);
}

void SUWardenService::ReportServiceEvent(const std::string& text, ServiceEventType type,
                                         int error) {
  // Tracing and writing the event may change errno, so the caller's value is put back at the end.
  const int saved = errno;
  std::string first;
  if (type == ServiceEventType::Error) {
    // Only errors touch m_lastError; information events leave the earlier number in place.
    m_lastError = error;
    char line[256];
    std::snprintf(line, sizeof line, "%s error: %d\n", kServiceName, error);
    first = line;
    dbg_PrintModule(kTraceMain, 1, "%s", first.c_str());
    dbg_PrintModule(kTraceMain, 1, "%s\n", text.c_str());
  } else {
    dbg_PrintModule(kTraceMain, 3, "%s\n", text.c_str());
  }
  m_events.Write(type, first, text);
  errno = saved;
}

// Runs the tool without a shell and waits for it. Returns its exit status, or -1 if it could not
// be started or was ended by a signal.
int SUWardenService::RunSystemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{m_settings.systemctl};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps the service's open descriptors from 3 up out of the tool.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number directly, so errno is not consulted.
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes two files, the unit and the PAM configuration, after checking that both folders exist. It
// neither starts nor enables the service.
void SUWardenService::CmdInstallService() {
  dbg_PrintModule(kTraceMain, 4, "CmdInstallService()\n");
  const std::string program = ProgramPath();
  if (program.empty()) {
    ReportServiceEvent("install fails on GetModuleName", ServiceEventType::Error);
    return;
  }
  struct stat st {};
  if (stat(m_settings.unitFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      stat(m_settings.pamFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (errno == 0) errno = ENOTDIR;
    ReportServiceEvent("install fails on OpenSCManager", ServiceEventType::Error);
    return;
  }
  const std::string unit = m_settings.unitFolder + "/" + kUnitName;
  const std::string pam = m_settings.pamFolder + "/" + m_settings.pamService;
  auto write = [](const std::string& path, const std::string& text) {
    std::string error;
    return WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), 0644, error);
  };
  // The PAM file is tried only once the unit is written.
  if (!write(unit, UnitText(program)) || !write(pam, kPamText)) {
    ReportServiceEvent("install fails on CreateService", ServiceEventType::Error);
    return;
  }
  // Makes systemd read the new unit. The result is ignored: the installation counts as done when
  // both files are written.
  RunSystemctl({"daemon-reload"});
  ReportServiceEvent("service successfully installed", ServiceEventType::Information);
}

// Stops the service if it can, then deletes both files. A failed stop does not hold up the
// deletion.
void SUWardenService::CmdRemoveService() {
  dbg_PrintModule(kTraceMain, 4, "CmdRemoveService()\n");
  const std::string unit = m_settings.unitFolder + "/" + kUnitName;
  const std::string pam = m_settings.pamFolder + "/" + m_settings.pamService;
  struct stat st {};
  if (stat(m_settings.unitFolder.c_str(), &st) != 0) {
    ReportServiceEvent("OpenSCManager failed", ServiceEventType::Error);
    return;
  }
  if (stat(unit.c_str(), &st) != 0) {
    ReportServiceEvent("OpenService failed", ServiceEventType::Error);
    return;
  }
  if (RunSystemctl({"stop", kUnitName}) == 0) {
    dbg_PrintModule(kTraceMain, 6, "Stopping...\n");
    // is-active exits with 0 while the unit still runs, so any other result is taken as stopped.
    if (RunSystemctl({"is-active", "--quiet", kUnitName}) != 0)
      ReportServiceEvent("service stopped", ServiceEventType::Information);
    else
      ReportServiceEvent("stop fails", ServiceEventType::Error);
  }
  const bool unitGone = unlink(unit.c_str()) == 0;
  // A PAM file that is already missing counts as removed; a missing unit was reported further up.
  const bool pamGone = unlink(pam.c_str()) == 0 || errno == ENOENT;
  if (unitGone && pamGone)
    ReportServiceEvent("DeleteService succeded", ServiceEventType::Information);
  else
    ReportServiceEvent("DeleteService failed", ServiceEventType::Error);
  RunSystemctl({"daemon-reload"});
}

void SUWardenService::CmdDebugService() {
  dbg_PrintModule(kTraceMain, 4, "CmdDebugService\n");
  // Must be set before ServiceStart, whose first status report would otherwise go to a manager
  // that is not there.
  m_debug = true;
  std::printf("Debugging %s.\n", kServiceName);
  std::fflush(stdout);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The same loop as in the service, with the same checks and logon; Ctrl+C ends it through the
  // handler.
  ServiceStart();
}

// Returns a listening descriptor, or -1 with errno set. It runs again after each served request,
// because the socket is removed while one is handled.
int SUWardenService::OpenListener() {
  const std::string& path = m_settings.pipePath;
  sockaddr_un address{};
  // An equal length is refused too: the path needs one byte more for its final NUL.
  if (path.empty() || path[0] != '/' || path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // The socket's folder is ours alone: nobody else may put a socket under its name.
  const std::string folder = path.substr(0, path.find_last_of('/'));
  // The result is ignored, since the folder may exist already; the lstat below decides whether it
  // will do. For "/name" the folder is empty and stands for "/".
  if (!folder.empty()) mkdir(folder.c_str(), 0755);
  struct stat st {};
  if (lstat(folder.empty() ? "/" : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    errno = EACCES;
    return -1;
  }
  // A socket left from an earlier run would make bind fail. Anything else under that name is left
  // alone, and bind then reports it.
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  // SOCK_SEQPACKET keeps message boundaries, so one recv gets exactly one request.
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  address.sun_family = AF_UNIX;
  // No NUL is copied; the zeroed address supplies it.
  std::memcpy(address.sun_path, path.c_str(), path.size());
  // Connecting needs write permission on the socket, so 0666 lets every local user in. The
  // password is what HandleRequest relies on.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0666) != 0 || listen(fd, 1) != 0) {
    // close may change errno, so the cause of the failure is kept across it.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Returns 1 when fd has something to report, 0 when the time is up and -1 on a stop or a failed
// poll. A negative time-out waits without limit.
int SUWardenService::WaitReadable(int fd, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopEvent, POLLIN, 0}};
  // Fixed once, so signals cannot stretch the wait: with 5000 ms and an interruption after 2000,
  // the next poll gets about 3000.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (m_stopping.load()) return -1;
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = int(std::max<int64_t>(0, left.count()));
    }
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    // Looked at before fd, so a stop wins over a client that arrives at the same time.
    if (ready < 0 || (fds[1].revents & POLLIN)) return -1;
    // Any event counts, a hang-up too; the recv that follows then finds out that nothing was sent.
    if (fds[0].revents) return 1;
    if (ready == 0 && timeoutMs >= 0) return 0;
  }
}

// Accepts one client and takes one message from it. False means there is nothing to handle, and
// the caller goes on with the same listener.
bool SUWardenService::ReadRequest(int listener, std::vector<uint8_t>& bytes, size_t& length,
                                  ucred& peer) {
  const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return false;
  socklen_t size = sizeof peer;
  // The kernel supplies the peer's ids, so the client cannot choose them. If they cannot be read,
  // the uid must not stay 0, which would name root.
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) peer = ucred{0, ~0u, ~0u};
  // One deadline for the whole request: a client that sends nothing does not hold the
  // service; the next one in the queue is served.
  const int ready = WaitReadable(client, int(m_requestDeadlineMs));
  bool received = false;
  if (ready > 0) {
    bytes.assign(SUWardenRequest::kMaxRequest, 0);
    // MSG_TRUNC returns the message's real length: of 1500 bytes, 1024 land in the buffer and
    // length becomes 1500, which HandleRequest refuses.
    const ssize_t n = recv(client, bytes.data(), bytes.size(), MSG_TRUNC | MSG_DONTWAIT);
    length = n > 0 ? size_t(n) : 0;
    received = n > 0;
  } else if (ready == 0) {
    dbg_PrintModule(kTraceMain, 3,
                    "ServiceStart() - client (uid %u) sent no request within %u ms: dropped\n",
                    unsigned(peer.uid), m_requestDeadlineMs);
  }
  // Closed before the request is handled, so the client gets no result over this connection.
  close(client);
  return received;
}

void SUWardenService::ServiceStart() {
  dbg_PrintModule(kTraceMain, 4, "ServiceStart()\n");
  if (!ReportStatusToSCMgr(SUServiceState::StartPending, 0, 3000)) {
    ReportServiceEvent("Service initialization - ReportStatusToSCMgr", ServiceEventType::Error);
    return;
  }
  if (m_stopEvent < 0) {
    ReportServiceEvent("Service initialization - Create Event", ServiceEventType::Error);
    return;
  }
  dbg_PrintModule(kTraceMain, 5, "ServiceStart() - opening named pipe\n");
  int listener = OpenListener();
  if (listener < 0) {
    ReportServiceEvent("Service initialization - Unable to create named pipe",
                       ServiceEventType::Error);
    return;
  }
  // Sent only now that the socket accepts connections, because the manager treats the service as
  // started from here on.
  if (!ReportStatusToSCMgr(SUServiceState::Running, 0, 0)) {
    ReportServiceEvent("Service initialization - ReportStatusToSCMgr5", ServiceEventType::Error);
    close(listener);
    unlink(m_settings.pipePath.c_str());
    return;
  }
  if (m_onListening) m_onListening();
  std::vector<uint8_t> bytes;
  while (listener >= 0) {
    dbg_PrintModule(kTraceMain, 5, "ServiceStart() - waiting ConnectNamedPipe\n");
    // Without a time limit, this ends the loop only on a stop or a failed poll.
    if (WaitReadable(listener) <= 0) break;
    size_t length = 0;
    ucred peer{};
    if (!ReadRequest(listener, bytes, length, peer)) continue;
    // Busy: no client can connect while this request is served.
    close(listener);
    listener = -1;
    unlink(m_settings.pipePath.c_str());
    // Passes the bytes really held and the length really sent: 1024 and 1500 for a message that
    // was cut.
    HandleRequest(bytes.data(), std::min(length, bytes.size()), length, peer);
    // The raw request can contain passwords, so the buffer is cleared before the next wait.
    WipeSecret(bytes.data(), bytes.size());
    // A stop that arrives while the agent runs takes effect here, after the agent has ended.
    if (m_stopping.load()) break;
    listener = OpenListener();
    // The negative descriptor also ends the loop, and the event's error number makes Main return
    // 1.
    if (listener < 0)
      ReportServiceEvent("Service initialization - Unable to create named pipe",
                         ServiceEventType::Error);
  }
  if (m_stopping.load()) ReportStatusToSCMgr(SUServiceState::StopPending, 0, 0);
  dbg_PrintModule(kTraceMain, 5, "ServiceStart() - cleanup\n");
  // After a stop during a request the listener is already closed and its name removed, so there is
  // nothing left to do.
  if (listener >= 0) {
    close(listener);
    unlink(m_settings.pipePath.c_str());
  }
}

// Checks in order of cost: length, program, the agent's file, user, and only then the logon. A
// refusal produces an error event and returns before any password is tried.
void SUWardenService::HandleRequest(const uint8_t* data, size_t received, size_t length,
                                    const ucred& peer) {
  if (length > SUWardenRequest::kMaxRequest) {
    errno = EMSGSIZE;
    ReportServiceEvent("ServiceStart() - request longer than 1024 bytes refused (uid " +
                           std::to_string(peer.uid) + ")",
                       ServiceEventType::Error);
    return;
  }
  SUWardenRequest request = SUWardenRequest::Parse(data, received, m_settings.agentProgram);
  dbg_PrintModule(kTraceMain, 5, "ServiceStart() - read from pipe %s\n",
                  request.Redacted().c_str());
  if (request.verdict == SUWardenRequest::Verdict::ForeignProgram) {
    errno = EPERM;
    ReportServiceEvent(std::string("ServiceStart() - ") +
                           SUWardenRequest::VerdictText(request.verdict) + " (uid " +
                           std::to_string(peer.uid) + ")",
                       ServiceEventType::Error);
    return;
  }
  // Looked up anew for each request, since the file may have changed since the last one.
  if (request.Accepted() && !SUWardenRequest::IsSafeProgram(request.program)) {
    errno = EPERM;
    ReportServiceEvent(std::string("ServiceStart() - ") +
                           SUWardenRequest::VerdictText(SUWardenRequest::Verdict::UnsafeProgram),
                       ServiceEventType::Error);
    return;
  }
  dbg_PrintModule(kTraceMain, 5, "ServiceStart() - read init command line\n");
  dbg_PrintModule(1, 6, "cmd=%s\n", (" " + request.options.JoinRedacted(" ")).c_str());
  // Only a request without a user still gets here unaccepted; the length and the program were
  // dealt with above.
  if (!request.Accepted()) {
    errno = EINVAL;
    ReportServiceEvent("StartInteractiveClientProcess failed.", ServiceEventType::Error);
    return;
  }
  // Every request goes through the logon, in debug mode too: the socket is open to every
  // local user, and only the password makes a request the user's own.
  std::string password = request.options.GetPassword(true);
  SUEventImpersonate impersonate(request.user, password, request.domain);
  // impersonate holds its own copy and wipes it after the logon, so this one can go now.
  WipeSecret(password);
  impersonate.SetSecrets(request.secrets);
  std::unique_ptr<ISULogon> logon = m_logonFactory();
  impersonate.SetLogon(logon.get());
  impersonate.SetRequestingUser(PeerName(peer.uid));
  // The agent gets a fresh environment, so the service's registry root has to be handed on
  // explicitly.
  if (const char* root = std::getenv("ZLM_REGISTRY_ROOT")) impersonate.SetRegistryRoot(root);
  // Blocks until the agent has ended. True means it was started; its exit status is not looked at.
  if (impersonate.StartInteractiveClientProcess(request.program, request.arguments)) {
    ReportServiceEvent("StartInteractiveClientProcess succeded", ServiceEventType::Information);
    return;
  }
  // The failed step has already been reported by SUEventImpersonate; this event closes the
  // request. The number comes from LastError because closing the logon may have changed errno.
  ReportServiceEvent("StartInteractiveClientProcess failed.", ServiceEventType::Error,
                     impersonate.LastError());
  // A slower answer after a failure: the pipe is no password oracle.
  if (m_failureDelayMs > 0) {
    pollfd stop{m_stopEvent, POLLIN, 0};
    // Polling the stop event instead of sleeping lets a stop cut the delay short. The socket is
    // still gone meanwhile, so other callers wait as well.
    poll(&stop, 1, int(m_failureDelayMs));
  }
}
