/*
 * Given an install option, a run takes one of two paths: with a user but no impersonator it sends
 * the whole option list over a local socket, otherwise it copies an installer, starts it and logs
 * the result found in the registry. TakeArguments has to run before m_options is read, so
 * InitInstance calls it if nobody has. The copy works on m_copyThread and reports through m_queue
 * under m_queueLock, while the calling thread polls that queue and pumps server messages. SUlog
 * holds a raw pointer to m_link, so the link is unregistered before it is destroyed. ExitInstance
 * comes last, as it deletes the copied files.
 */
#include "SUCourierApp.h"

#include "SUCmdConverter.h"
#include "SUMessageQueue.h"
#include "SUTraceModules.h"
#include "scrambler/Scrambler.h"
#include "SU_ZLM.h"

#include "SUFtpCopy.h"
#include "SUNetCopy.h"

#include "RegistryStore.h"
#include "trace/DebugTrace.h"
#include "util/NumberArgument.h"

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

constexpr uintptr_t kPercentDone = kCopyDone;

// Send2Service gets the list as one joined string with the password in it, so the string is parsed
// again and joined in redacted form for the log.
std::string RedactedOptionText(const std::string& text) {
  SUCommandLine options;
  options.ParseStarString(text);
  return options.JoinRedacted("*");
}

}  // namespace

SUCourierApp::SUCourierApp() : m_log(SU_TRACE_MAIN), m_dlgLog(SU_TRACE_DLG) {
  m_service = SUWardenSettings::Load();
}

SUCourierApp::~SUCourierApp() {
  // Cancel comes before the join, or the join would wait for the rest of the copy. Without the
  // join, destroying a running std::thread would terminate the process.
  if (m_copy) m_copy->SetCancel();
  if (m_copyThread.joinable()) m_copyThread.join();
  // Only this object's own link is unregistered, so a link that somebody else has set stays in
  // place.
  if (SUlog::GetServerLink() == m_link.get()) SUlog::SetServerLink(nullptr);
}

std::string SUCourierApp::ProgramPath() const {
  if (!m_programPath.empty()) return m_programPath;
  char path[PATH_MAX + 1] = {};
  // readlink adds no terminating zero, so the string is built from the returned length. On failure
  // the path is empty.
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
}

void SUCourierApp::TakeArguments(int argc, char** argv) {
  // Set first, so that InitInstance does not parse the arguments again after they have been
  // blanked.
  m_argumentsTaken = true;
  {
    SUCmdConverter converter("*", SU_TRACE_MAIN);
    ParseCommandLine(converter, argc, argv);
    // A refused conversion (an argument holding "*") would shift every later option.
    if (!converter.Failed()) m_options.ParseStarString(converter.GetOutput());
  }
  // Overwrites the strings in place, so it has to follow the parsing. The program name in argv[0]
  // is kept.
  for (int i = 1; i < argc; ++i)
    if (argv[i]) std::memset(argv[i], 0, std::strlen(argv[i]));
  ReadSecrets();
}

bool SUCourierApp::HoldsPassword() const {
  return !m_options.Get("-p").empty() || !m_options.Get("-fp").empty();
}

// Takes passwords from a descriptor whose number stands in an environment variable, and does
// nothing when the variable is not set. A bad number is kept in m_argumentError, which
// InitInstance logs.
void SUCourierApp::ReadSecrets() {
  const char* named = std::getenv(SUWardenSettings::kSecretsVariable);
  if (!named) return;
  char* end = nullptr;
  const long fd = std::strtol(named, &end, 10);
  // Descriptors 0 to 2 are the standard streams, so 3 is the lowest accepted. The check on the end
  // pointer refuses "5x", where strtol stops at the "x", while "5" passes.
  const bool valid = *named && end && *end == '\0' && fd >= 3 && fd <= INT_MAX;
  // Read once: neither the installer nor anything else this run starts sees it.
  unsetenv(SUWardenSettings::kSecretsVariable);
  if (!valid) {
    m_argumentError = "the secrets descriptor is not a number from 3 up";
    return;
  }
  std::string text;
  char buffer[256];
  for (;;) {
    // Bounded: the service writes its few bytes and closes its end before the start.
    pollfd ready{int(fd), POLLIN, 0};
    // The two seconds limit each wait, not the whole read. On a timeout the text read so far is
    // still used.
    if (poll(&ready, 1, 2000) <= 0) break;
    const ssize_t n = read(int(fd), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    // Checked after the append, so the text can exceed the limit by at most one buffer of 256
    // bytes.
    if (text.size() > SUCommandLine::kMaxPipeMessage) break;
  }
  WipeSecret(buffer, sizeof buffer);
  close(int(fd));
  SUCommandLine secrets;
  secrets.ParseStarString(text);
  WipeSecret(text);
  // Options other than passwords are dropped, so the descriptor cannot change what is installed.
  // Only the first value of an option counts.
  for (const auto& [name, values] : secrets.Options())
    if (SUCommandLine::IsPasswordOption(name) && !values.empty())
      m_options.Set(name, SUCommandLine::Unquote(values.front()));
}

bool SUCourierApp::InitInstance(int argc, char** argv) {
  dbg_UpdateAllDebugLevels();
  m_log.Log(4, 0, "SUCourierApp::InitInstance() build date is %s", __DATE__ " " __TIME__);

  if (!m_argumentsTaken) TakeArguments(argc, argv);
  if (!m_argumentError.empty())
    m_log.Log(1, 0, "SUCourierApp::InitInstance() - %s", m_argumentError.c_str());
  m_log.Log(5, 0, "SUCourierApp::InitInstance() - Command Line is %s",
            m_options.JoinRedacted("*").c_str());

  if (m_options.GetInstall().empty()) {
    m_log.Log(1, EVT_SU_INSTALL, "Attempt to run agent without install file parameter");
    return false;
  }
  // HandOver fills in the impersonator before it sends the list, so an agent started with that
  // list goes on to RunUpdate instead of handing over once more.
  if (m_options.GetImpersonator().empty() && !m_options.GetUser().empty() && IsWindowsNT()) {
    HandOver();
    return false;
  }
  RunUpdate();
  m_log.Log(3, EVT_SU_SHUTDOWN, "Software Agent is now shutting down");
  return false;
}

void SUCourierApp::HandOver() {
  // The hidden dialog only logs in; no copy is started.
  InitZlm();
  m_dlgLog.ForwardOn();
  m_options.SetImpIfEmpty(ProgramPath());
  // Join writes the real password into the string, which is why it is wiped once it has been sent.
  std::string joined = m_options.Join("*");
  Send2Service(joined);
  WipeSecret(joined);
}

// An injected factory wins over both built-in kinds. Without one, the FTP address decides: empty
// means a network copy, anything else an FTP copy.
bool SUCourierApp::CreateCopy() {
  if (m_copyFactory) {
    m_copy = m_copyFactory(m_options);
  } else if (m_options.GetFtpIp().empty()) {
    m_log.Log(5, EVT_SU_COPY, "Creating network copy object");
    m_copy = std::make_unique<SUNetCopy>();
  } else {
    m_log.Log(5, EVT_SU_COPY, "Creating FTP copy object, FTP address=%s user=%s",
              m_options.GetFtpIp().c_str(), m_options.GetFtpUser().c_str());
    std::string password = m_options.GetFtpPassword(true);
    auto ftp =
        std::make_unique<SUFtpCopy>(true, m_options.GetFtpIp(), m_options.GetFtpUser(), password);
    WipeSecret(password);
    // "FtpPort" beside "Port": a server whose FTP does not listen on 21.
    CRegistryKey key;
    uint32_t port = 0;
    // CurrentUser is tried only when the LocalMachine key cannot be opened, not when that key
    // merely lacks the value. A port of 0 or 70000 is out of range and leaves the port of the FTP
    // object as it was.
    if ((key.Open(RegHive::LocalMachine, kUpdateIpKey) ||
         key.Open(RegHive::CurrentUser, kUpdateIpKey)) &&
        key.ReadDword("FtpPort", port) && port > 0 && port <= 0xFFFF)
      ftp->SetPort(static_cast<unsigned short>(port));
    m_copy = std::move(ftp);
  }
  m_copy->SetSource(m_options.GetInstall());
  return true;
}

void SUCourierApp::RunUpdate() {
  CreateCopy();
  m_progress->Show();
  m_progress->SetPosition(0);
  // The dialog's start message: log in, then start the copy thread.
  m_dlgLog.Log(4, 0, "SUCourierDlg::OnInitZlm");
  InitZlm();
  m_dlgLog.ForwardOn();
  // InitZlm sets m_localAddress, so this has to follow it, and it has to precede the start of the
  // copy thread, which uses the object.
  if (auto* ftp = dynamic_cast<SUFtpCopy*>(m_copy.get());
      ftp && m_localAddress != SU_ZLM::kChooseLocalAddress) {
    // The stored value is in host byte order and inet_ntop reads network order. After htonl the
    // highest byte becomes the first number of the dotted text.
    in_addr address{htonl(m_localAddress)};
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text)) ftp->SetLocalAddress(text);
  }
  // The sink is set before the thread starts, so the first progress report already has somewhere
  // to go.
  m_copy->SetProgressWindow(this, kCopyMessage);
  m_dlgLog.Log(5, 0, "SUCourierDlg::OnInitDialog - starting copy thread");
  // The thread holds a plain pointer, so m_copy must not be reset or replaced until the thread has
  // been joined.
  SUCopy* copy = m_copy.get();
  m_copyThread = std::thread([copy] { copy->Run(); });

  for (bool running = true; running;) {
    PumpFor(std::chrono::milliseconds(20));
    // Checked before the queue, so a cancel wins over a completion message that arrived in the
    // same round.
    if (m_progress->CancelRequested()) {
      CancelCopy();
      break;
    }
    std::deque<Progress> pending;
    {
      std::lock_guard<std::mutex> guard(m_queueLock);
      // The swap keeps the lock short. RunInstall below can take many minutes, and the copy thread
      // must still be able to post meanwhile.
      pending.swap(m_queue);
    }
    for (const Progress& progress : pending) {
      // A positive lParam means failure, whatever wParam says, so it is tested first.
      if (progress.lParam > 0) {
        CancelCopy();
        running = false;
        break;
      }
      // A batch of 40, 90 and kPercentDone moves the bar to 40, then to 90, then starts the
      // installer. Messages after the final one are dropped.
      if (progress.wParam == kPercentDone) {
        m_progress->Hide();
        RunInstall();
        running = false;
        break;
      }
      m_progress->SetPosition(static_cast<int>(progress.wParam));
    }
  }
  // A copy that said it was done but never ended (its completion timed out) stops here.
  m_copy->SetCancel();
  if (m_copyThread.joinable()) m_copyThread.join();
}

void SUCourierApp::CancelCopy() {
  m_copy->SetCancel();
  // After the join the copy thread no longer runs, so the error text below is complete and can be
  // read without a lock.
  if (m_copyThread.joinable()) m_copyThread.join();
  m_dlgLog.Log(1, EVT_SU_COPY, "Copy failed exiting without installing");
  if (!m_copy->GetErrorText().empty())
    m_dlgLog.Log(1, EVT_SU_COPY, "Copy error details: %s", m_copy->GetErrorText().c_str());
  m_progress->Hide();
}

// Called by the copy, so it only queues the report. RunUpdate acts on it later on its own thread.
void SUCourierApp::PostCopyProgress(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message != kCopyMessage) return;
  std::lock_guard<std::mutex> guard(m_queueLock);
  m_queue.push_back({wParam, lParam});
}

// Returns early when a server message arrives. Callers pass short limits so that the progress
// window, pumped once per call, keeps responding.
void SUCourierApp::PumpFor(std::chrono::milliseconds limit) {
  m_progress->Pump();
  SUMessageQueue::Instance().WaitAndPump(limit);
}

void SUCourierApp::Send2Service(const std::string& text) {
  m_log.Log(4, 0, "SUCourierApp::Send2Service");
  m_log.Log(3, EVT_SU_HANDOFF,
            "Software agent will now send impersonation details to service parmaters are %s",
            RedactedOptionText(text).c_str());
  // The extra byte is the terminating zero that is sent along with the text.
  if (text.size() + 1 > SUCommandLine::kMaxPipeMessage) {
    // A cut list would start the agent with the wrong options.
    m_log.Log(1, EVT_SU_HANDOFF,
              "SUCourierApp::Send2Service option list too long (%zu bytes) - nothing sent",
              text.size() + 1);
    return;
  }
  // A SOCK_SEQPACKET socket keeps message boundaries, so the list travels as one record and needs
  // no length in front.
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = m_service.pipePath;
  // The path must be shorter than sun_path so that its terminating zero still fits: with room for
  // 108 bytes, a path of 107 passes and one of 108 is refused.
  if (fd < 0 || path.size() >= sizeof address.sun_path) {
    m_log.Log(1, EVT_SU_HANDOFF, "SUCourierApp::Send2Service Could not open pipe error %u",
              unsigned(fd < 0 ? errno : ENAMETOOLONG));
    if (fd >= 0) close(fd);
    return;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    m_log.Log(1, EVT_SU_HANDOFF, "SUCourierApp::Send2Service Could not open pipe error %u",
              unsigned(errno));
    close(fd);
    return;
  }
  // The option list carries the user's password: only the service may read it.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      peer.uid != m_service.pipeOwner) {
    m_log.Log(1, EVT_SU_HANDOFF,
              "SUCourierApp::Send2Service pipe listener is not the service (uid %u) - nothing "
              "sent",
              unsigned(peer.uid));
    close(fd);
    return;
  }
  m_log.Log(3, EVT_SU_HANDOFF,
            "Software agent will now impersonate. If you don't see any more events check the "
            "user's log-on details are valid and grant access to the network and the target PC");
  // Unregistered first, so that SUlog never points to a freed link. Lines logged from here on no
  // longer go through it.
  SUlog::SetServerLink(nullptr);
  m_link.reset();
  std::string message = text;
  message.push_back('\0');
  // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
  // process. A short count is treated as a failure too.
  if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size()))
    m_log.Log(1, EVT_SU_HANDOFF, "SUCourierApp::Send2Service Could not write pipe error %u",
              unsigned(errno));
  WipeSecret(message);
  close(fd);
}

// Each early return leaves m_link empty and the run goes on without a server link. The callers
// turn on forwarding for m_dlgLog themselves, as only m_log is switched here.
void SUCourierApp::InitZlm() {
  // The node's id is taken whole: a garbled one would report this run under another node.
  // Without the option the agent logs in as node 0, as it always has.
  int64_t uniqueId = 0;
  std::string error;
  if (m_options.Exists("-zlmu") &&
      !ParseNumberOption("-zlmu", m_options.Get("-zlmu"), INT32_MIN, INT32_MAX, uniqueId, error)) {
    m_log.Log(1, EVT_SU_LOGIN, "SUCourierApp::InitZlm() - %s - will not contact zlm",
              error.c_str());
    return;
  }
  const int32_t nodeId = static_cast<int32_t>(uniqueId);
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, kUpdateIpKey) &&
      !key.Open(RegHive::CurrentUser, kUpdateIpKey)) {
    m_log.Log(1, EVT_SU_LOGIN,
              "SUCourierApp::InitZlm() - can not find update ip key - will not contact zlm");
    return;
  }
  std::string server;
  if (!key.ReadString("Server", server)) {
    m_log.Log(1, EVT_SU_LOGIN,
              "SUCourierApp::InitZlm() - can not find zlm ip value - will not contact zlm");
    return;
  }
  m_link = std::make_unique<SU_ZLM>();
  uint32_t local = 0;
  if (!key.ReadDword("Client", local) || local == 0) {
    m_log.Log(5, 0,
              "SUCourierApp::InitZlm() - can not find local ip value - will contact zlm and use "
              "default");
    local = SU_ZLM::kChooseLocalAddress;
  }
  // Kept for RunUpdate, which binds the FTP copy to the same local address.
  m_localAddress = local;
  uint32_t port = 0;
  // The port is set before Ini and the login. A missing or out-of-range value leaves the link's
  // own port in place.
  if (key.ReadDword("Port", port) && port > 0 && port <= 0xFFFF)
    m_link->SetPort(static_cast<uint16_t>(port));
  m_link->Ini(nodeId, server, local, SU_ZLM::kDefaultTimeOut);
  key.Close();
  m_link->Login2Server();
  SUlog::SetServerLink(m_link.get());
  m_log.ForwardOn();
}

bool SUCourierApp::SplitShellWords(const std::string& text, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
  // empty. Quoted and plain pieces that touch join up, so a'b c'd is the single word ab cd.
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word += text.substr(i + 1, end - i - 1);
      // The loop's own increment then steps over the closing quote.
      i = end;
      inWord = true;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Inside double quotes a backslash escapes only these five characters. Before any other
        // letter it stays in the word, so "a\b" keeps all three characters.
        if (text[j] == '\\' && j + 1 < text.size() &&
            std::strchr("\"\\$`\n", text[j + 1]) != nullptr) {
          ++j;
          // A backslash and a line break are both dropped, which joins the two lines.
          if (text[j] == '\n') continue;
        }
        word += text[j];
      }
      if (j >= text.size()) return false;
      i = j;
      inWord = true;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) return false;
      ++i;
      // An escaped line break adds nothing and does not begin a word, so on its own it yields no
      // empty word.
      if (text[i] != '\n') {
        word += text[i];
        inWord = true;
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return true;
}

// Gives the digest as 64 lowercase hex digits, or an empty string when the file cannot be read.
// RunInstall refuses to start a program without a digest.
std::string SUCourierApp::FileSha256(const std::string& path) {
  try {
    std::string digest;
    CryptoPP::SHA256 hash;
    // The source owns the filters made with new and deletes them. Passing true makes the
    // constructor read the whole file, so the digest is complete on the next line.
    CryptoPP::FileSource source(
        path.c_str(), true,
        new CryptoPP::HashFilter(
            hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), false)));
    return digest;
  } catch (const CryptoPP::Exception&) {
    return std::string();
  }
}

void SUCourierApp::RunInstall() {
  // Removes the result of an earlier run, which LogInstallResults would otherwise report as the
  // result of this one.
  RegDeleteKeyTree(RegHive::LocalMachine, kUpdateStatusKey);
  const std::string process = m_copy->GetDestination();
  const std::string command = " " + m_options.GetInstallCmdLine();
  m_log.Log(4, 0, "SUCourierApp::RunInstall");

  // Only a finished copy is run: a part of a program is not a program.
  if (!m_copy->CompletionEvent().Wait(m_waits.copyCompletion)) {
    m_log.Log(3, EVT_SU_INSTALL, "Software agent will now run install, process=%s, command =%s",
              process.c_str(), command.c_str());
    m_log.Log(1, EVT_SU_INSTALL, "SUCourierApp::RunInstall copy timed out!");
    return;
  }
  // Downloaded code runs only from the agent's own folder, as the agent's user alone can.
  struct stat st {};
  // lstat does not follow symbolic links, so a link fails the regular file test. chmod stands last
  // so that it touches only a file that has passed the other checks.
  const bool privateCopy = !m_copy->GetTemporaryFolder().empty() &&
                           lstat(process.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                           st.st_uid == geteuid() && chmod(process.c_str(), 0700) == 0;
  const std::string digest = privateCopy ? FileSha256(process) : std::string();
  m_log.Log(3, EVT_SU_INSTALL,
            "Software agent will now run install, process=%s, command =%s, sha256=%s",
            process.c_str(), command.c_str(), digest.c_str());
  std::vector<std::string> words;
  int error = 0;
  // Refusals are given errno values, so they share the log line and the return below with a
  // failure of posix_spawn.
  if (!privateCopy || digest.empty())
    error = EACCES;
  else if (!SplitShellWords(m_options.GetInstallCmdLine(), words))
    error = EINVAL;
  pid_t child = -1;
  if (error == 0) {
    // The array points into program and words, so neither may change before posix_spawn has
    // returned.
    std::vector<char*> argv;
    std::string program = process;
    argv.push_back(program.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    // Ignored signals and the signal mask are inherited by a started program. Both are reset, so
    // the installer can be stopped by these signals whatever this process has set.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The installer gets 0 to 2 and nothing else this process holds open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // posix_spawn returns the error number itself rather than setting errno.
    error = posix_spawn(&child, process.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  if (error != 0) {
    m_log.Log(1, EVT_SU_INSTALL, "SUCourierApp::RunInstall createprocess failed error %u",
              unsigned(error));
    return;
  }
  m_log.Log(6, 0, "SUCourierApp::RunInstall start process+waiting");
  const auto start = std::chrono::steady_clock::now();
  bool ended = false;
  // Polls instead of blocking in waitpid, so server messages and the progress window are still
  // served during the install.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    // ECHILD means there is no child left to wait for, which also counts as ended. The exit status
    // is not used, since success is read from the registry.
    if (done == child || (done < 0 && errno == ECHILD)) {
      ended = true;
      break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // On a timeout the installer is left running, and whatever it has written so far is still
    // reported.
    if (elapsed >= m_waits.install) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_waits.install - elapsed);
    // The shortest of the three wins: with the default waits that is 20 ms, but with 7 ms left it
    // waits only 7, so the total limit is kept.
    PumpFor(std::min({left, m_waits.step, std::chrono::milliseconds(20)}));
  }
  if (ended)
    m_log.Log(6, 0, "SUCourierApp::RunInstall process returned");
  else
    m_log.Log(1, EVT_SU_INSTALL,
              "SUCourierApp::::RunInstall() - install probably failed (no news after waiting for "
              "20 mins)");
  LogInstallResults();
}

void SUCourierApp::LogInstallResults() {
  m_log.Log(4, 0, "SUCourierApp::LogInstallResults()");
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, kUpdateStatusKey)) {
    m_log.Log(1, EVT_SU_INSTALL,
              "SUCourierApp::LogInstallResults() - install probably failed (no registry status "
              "available)");
    return;
  }
  std::string success;
  // Only the first character counts, so "1" and "10" both mean success. An empty or absent value
  // counts as failure.
  if (key.ReadString("Success", success) && !success.empty() && success[0] == '1') {
    m_log.Log(3, EVT_SU_INSTALL, "Install succeeded - congratulations!");
    return;
  }
  m_log.Log(1, EVT_SU_INSTALL, "Install failed - error codes should follow.");
  // Reads Error1 to Error9 and stops at the first gap: with Error1 and Error3 present, only Error1
  // is logged.
  for (char digit = '1'; digit <= '9'; ++digit) {
    std::string text;
    if (!key.ReadString(std::string("Error") + digit, text)) break;
    m_log.Log(1, EVT_SU_INSTALL, "Install failure description: %s", text.c_str());
  }
}

int SUCourierApp::ExitInstance() {
  m_log.Log(4, 0, "SUCourierApp::ExitInstance");
  if (m_link) {
    SUlog::SetServerLink(nullptr);
    m_link.reset();
  }
  if (m_copy) {
    m_copy->SetCancel();
    // The thread has to end before the files are deleted, or it could go on writing into the
    // folder.
    if (m_copyThread.joinable()) m_copyThread.join();
    std::error_code ignored;
    // A copy with its own folder loses the whole folder, otherwise just the one file goes. The
    // error_code overloads keep a failed removal from throwing.
    if (!m_copy->GetTemporaryFolder().empty())
      std::filesystem::remove_all(m_copy->GetTemporaryFolder(), ignored);
    else if (!m_copy->GetDestination().empty())
      std::filesystem::remove(m_copy->GetDestination(), ignored);
    m_copy.reset();
  }
  m_log.Log(5, 0, "SUCourierApp::ExitInstance - return CWinApp::ExitInstance();");
  return 0;
}
