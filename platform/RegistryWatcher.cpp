// CRegistryWatcher: inotify on the hive's folder. Every write replaces the hive file, so each
// change of any key shows up as an event on that file; the watcher then compares the text
// of its own subtree with the last one seen and wakes only when that text changed.

#include "RegistryStore.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kHiveFileName[] = "registry.reg";

// A failed export becomes a one-byte marker instead of an error, so creating or deleting the
// watched key shows up as an ordinary difference in text.
std::string Snapshot(RegHive hive, const std::string& path) {
  std::string text;
  if (!RegExportKey(hive, path, text)) return std::string("\x01", 1);  // no such key
  return text;
}

// Recurses up to the nearest existing parent and creates folders on the way back: for /a/b/c with
// only /a present it makes /a/b, then /a/b/c.
bool MakeDirs(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  // EEXIST counts as success because another process may create the folder between the stat and
  // the mkdir.
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

struct CRegistryWatcher::Impl {
  RegHive hive;
  std::string path;
  int inotifyFd = -1;
  int cancelFd = -1;
  // Kept between calls, so a change made while nobody is in Wait is still reported by the next
  // one.
  std::string last;
};

CRegistryWatcher::CRegistryWatcher(RegHive hive, std::string path) : m_impl(new Impl) {
  m_impl->hive = hive;
  m_impl->path = std::move(path);
  m_impl->cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const std::string dir = RegHiveDirectory(hive);
  if (MakeDirs(dir)) {
    m_impl->inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The folder is watched because a watch on the file would stay with the old inode once the
    // file is replaced.
    if (m_impl->inotifyFd >= 0 && inotify_add_watch(m_impl->inotifyFd, dir.c_str(),
                                                    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE |
                                                        IN_DELETE | IN_MOVED_FROM) < 0) {
      close(m_impl->inotifyFd);
      m_impl->inotifyFd = -1;
    }
  }
  // Taken after the watch is in place, so no change falls between the two.
  m_impl->last = Snapshot(m_impl->hive, m_impl->path);
}

CRegistryWatcher::~CRegistryWatcher() {
  if (m_impl->inotifyFd >= 0) close(m_impl->inotifyFd);
  if (m_impl->cancelFd >= 0) close(m_impl->cancelFd);
  delete m_impl;
}

void CRegistryWatcher::Cancel() {
  if (m_impl->cancelFd >= 0) {
    uint64_t one = 1;
    // Wait polls this counter but never reads it, so it stays readable after the first write; that
    // makes a cancel permanent.
    ssize_t n = write(m_impl->cancelFd, &one, sizeof one);
    (void)n;
  }
}

int CRegistryWatcher::Wait(int timeoutMs) {
  Impl& d = *m_impl;
  if (d.inotifyFd < 0 || d.cancelFd < 0) return -1;
  using Clock = std::chrono::steady_clock;
  // Fixed once, so events for other files do not extend the time-out: with 500 ms and such an
  // event after 200, the next poll gets about 300.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (true) {
    pollfd fds[2] = {{d.cancelFd, POLLIN, 0}, {d.inotifyFd, POLLIN, 0}};
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    int n = poll(fds, 2, wait);
    if (n < 0 && errno != EINTR) return -1;
    if (n > 0 && (fds[0].revents & POLLIN)) return -1;
    bool check = false;
    if (n > 0 && (fds[1].revents & POLLIN)) {
      alignas(inotify_event) char buf[4096];
      ssize_t len;
      // The descriptor is non-blocking, so the loop empties the queue and ends on a failed read; a
      // burst of writes costs one comparison.
      while ((len = read(d.inotifyFd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + len;) {
          auto* ev = reinterpret_cast<inotify_event*>(p);
          // An overflow means events were lost, perhaps the hive file's own, so the text is
          // compared anyway.
          if ((ev->mask & IN_Q_OVERFLOW) ||
              (ev->len > 0 && std::strcmp(ev->name, kHiveFileName) == 0)) {
            check = true;
          }
          p += sizeof(inotify_event) + ev->len;
        }
      }
    }
    if (check) {
      std::string now = Snapshot(d.hive, d.path);
      if (now != d.last) {
        d.last = std::move(now);
        return 1;
      }
    }
    if (timeoutMs >= 0 && Clock::now() >= deadline) return 0;
  }
}
