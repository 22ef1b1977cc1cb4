/*
 * Decides whether this process is the first of its instance name and lets later starts call it to
 * the front. IsFirstInstance tries the file lock; the winner sets up a listener thread, while the
 * loser connects to the winner's socket, sends a request and waits for a reply. The listener
 * serves one connection at a time and runs the activation callback before it replies. The lock is
 * held until the destructor, which stops the thread before closing what the thread uses.
 */
#include "util/XRInstanceManager.h"

#include "trace/DebugTrace.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr char kActivateReply[] = "ok\n";
// A peer gets this long to send its request; a later start waits as long for the answer.
constexpr int kExchangeTimeoutMs = 2000;
// A later start that finds the lock taken but no listener yet (the first one is still
// starting up) tries again for this long.
constexpr auto kConnectRetryTime = std::chrono::seconds(3);

// lstat does not follow a symbolic link, so a link to a directory fails the test. Among the mode
// bits only write access for group and others is refused: 0755 passes, 0775 does not.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 0022) == 0;
}

std::string RuntimeDirectory() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/' && IsPrivateDirectory(xdg)) return xdg;
  const std::string dir = "/tmp/zlm-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // An existing directory must be ours and closed to others: /tmp is shared.
  if (!IsPrivateDirectory(dir)) {
    dbg_Print(DBG_ERROR, "CXRInstanceManager: %s is not a private directory\n", dir.c_str());
    return {};
  }
  return dir;
}

// The instance name as a file name: no path separators, nothing but plain characters.
std::string SafeFileName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    out += plain ? c : '_';
  }
  // Long names would not fit a socket address; keep a readable head and a hash.
  if (out.size() > 48) {
    char hash[24];
    // The hash covers the original name, so long names that share their first 32 characters can
    // still be told apart.
    std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string>{}(name));
    out = out.substr(0, 32) + hash;
  }
  return "instance-" + out;
}

std::string PathFor(const std::string& instanceName, const char* suffix) {
  const std::string dir = RuntimeDirectory();
  if (dir.empty()) return {};
  return dir + "/" + SafeFileName(instanceName) + suffix;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A signal restarts the wait with the full timeout. A hang-up also counts as readable, and the
// following read may then return 0.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  while ((rc = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return rc > 0;
}

std::string ApplicationNameOfProcess() {
  return program_invocation_short_name ? program_invocation_short_name : "";
}

}  // namespace

CXRInstanceManager::CXRInstanceManager(std::string applicationName)
    : m_applicationName(applicationName.empty() ? ApplicationNameOfProcess()
                                                : std::move(applicationName)) {}

CXRInstanceManager::~CXRInstanceManager() {
  // The byte in the pipe wakes the poll in Listen, which has no timeout. The descriptors are
  // closed only after the join because the thread still polls them.
  if (m_listener.joinable()) {
    const char stop = 'x';
    if (write(m_wakeFds[1], &stop, 1) < 0) {
      dbg_Print(DBG_ERROR, "CXRInstanceManager: cannot stop the listener (%d)\n", errno);
    }
    m_listener.join();
  }
  for (int fd : m_wakeFds) {
    if (fd >= 0) close(fd);
  }
  // The socket goes before the lock. If the lock were released first, a new instance could create
  // its socket and this unlink would remove it.
  if (m_listenFd >= 0) {
    close(m_listenFd);
    // Only the lock holder removes the socket: it is the one that created it.
    unlink(m_socketPath.c_str());
  }
  if (m_lockFd >= 0) close(m_lockFd);  // releases the lock
}

std::string CXRInstanceManager::LockPath(const std::string& instanceName) {
  return PathFor(instanceName, ".lock");
}

std::string CXRInstanceManager::SocketPath(const std::string& instanceName) {
  return PathFor(instanceName, ".sock");
}

void CXRInstanceManager::SetActivationCallback(ActivationCallback callback) {
  std::lock_guard<std::mutex> guard(m_callbackLock);
  m_callback = std::move(callback);
}

bool CXRInstanceManager::IsFirstInstance(const char* instanceName, bool noCheck) {
  m_instanceName =
      instanceName ? std::string(instanceName) : "Global\\CXRInstanceManager-" + m_applicationName;
  // Without the check no lock is taken and no listener is started; only the name is set.
  if (noCheck) return true;
  if (m_lockFd >= 0) return true;  // already guarding

  const std::string lockPath = LockPath(m_instanceName);
  m_socketPath = SocketPath(m_instanceName);
  if (lockPath.empty()) {
    // No safe place for the guard: rather run twice than not at all.
    dbg_Print(DBG_ERROR, "CXRInstanceManager: no runtime directory, instance not guarded\n");
    return true;
  }
  // The lock file stays on disk after exit: deleting it could let two processes lock different
  // files of the same name. O_CLOEXEC keeps started programs from inheriting the descriptor and
  // with it the lock.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    dbg_Print(DBG_ERROR, "CXRInstanceManager: cannot open %s (%d)\n", lockPath.c_str(), errno);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    m_lockFd = fd;
    StartListener();
    return true;
  }
  // close may change errno, so it is saved first. Only EWOULDBLOCK shows that another holder
  // exists; after other errors the program runs unguarded.
  const int error = errno;
  close(fd);
  if (error != EWOULDBLOCK) {
    dbg_Print(DBG_ERROR, "CXRInstanceManager: cannot lock %s (%d)\n", lockPath.c_str(), error);
    return true;
  }
  if (!AskFirstToActivate()) {
    dbg_Print(DBG_WARN, "CXRInstanceManager: the running instance did not answer\n");
  }
  return false;
}

// A failure here leaves m_listenFd at -1 and the lock held: this is still the first instance, but
// later starts get no answer.
void CXRInstanceManager::StartListener() {
  sockaddr_un addr;
  if (!FillAddress(m_socketPath, addr)) return;
  // A socket file left by a crashed instance: we hold the lock, so it is nobody's.
  unlink(m_socketPath.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  // Peers are checked by their credentials as well; the mode keeps others out early.
  if (bound) chmod(m_socketPath.c_str(), 0600);
  if (!bound || listen(fd, 4) != 0 || pipe2(m_wakeFds, O_CLOEXEC) != 0) {
    dbg_Print(DBG_ERROR, "CXRInstanceManager: cannot listen on %s (%d)\n", m_socketPath.c_str(),
              errno);
    close(fd);
    if (bound) unlink(m_socketPath.c_str());
    return;
  }
  // The descriptors are set before the thread starts, as it reads them without a lock.
  m_listenFd = fd;
  m_listener = std::thread([this] { Listen(); });
}

void CXRInstanceManager::Listen() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      const int connection = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        Serve(connection);
        close(connection);
      }
    }
  }
}

void CXRInstanceManager::Serve(int connection) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      peer.uid != getuid()) {
    dbg_Print(DBG_WARN, "CXRInstanceManager: activation request of another user refused\n");
    return;
  }
  // The buffer is one byte longer than what is read, so it stays zero-terminated for strcmp. The
  // request may arrive in parts; 9 bytes complete it.
  char request[sizeof kActivateRequest] = {};
  size_t got = 0;
  while (got < sizeof kActivateRequest - 1 && WaitReadable(connection, kExchangeTimeoutMs)) {
    const ssize_t n = read(connection, request + got, sizeof kActivateRequest - 1 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (std::strcmp(request, kActivateRequest) != 0) return;
  {
    // The lock is held during the call, so SetActivationCallback waits for a running callback, and
    // a callback must not call it itself.
    std::lock_guard<std::mutex> guard(m_callbackLock);
    if (m_callback) m_callback();
  }
  if (send(connection, kActivateReply, sizeof kActivateReply - 1, MSG_NOSIGNAL) < 0) {
    dbg_Print(DBG_TRACE1, "CXRInstanceManager: the later start left early\n");
  }
}

bool CXRInstanceManager::AskFirstToActivate() {
  sockaddr_un addr;
  if (!FillAddress(m_socketPath, addr)) return false;
  const auto deadline = std::chrono::steady_clock::now() + kConnectRetryTime;
  for (;;) {
    // Each try uses a fresh socket. With 50 ms between tries there are at most about 60 within the
    // 3 seconds.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // The first instance replies after its callback returns, so a callback that takes longer
      // than 2 seconds counts as no answer.
      bool answered = false;
      if (send(fd, kActivateRequest, sizeof kActivateRequest - 1, MSG_NOSIGNAL) ==
              static_cast<ssize_t>(sizeof kActivateRequest - 1) &&
          WaitReadable(fd, kExchangeTimeoutMs)) {
        char reply[8] = {};
        answered = read(fd, reply, sizeof reply - 1) > 0;
      }
      close(fd);
      return answered;
    }
    close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(50 * 1000);
  }
}
