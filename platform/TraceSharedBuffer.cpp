/*
 * Carries text lines from several writer processes to one viewer through a shared mapping. Append
 * puts a line behind the used bytes and raises the event; the viewer wakes in WaitEvent, then
 * TakeLines copies the lines out and resets the count. Both sides change the text and count while
 * holding the named semaphore as a lock. The viewer's Create has to come before a writer's Open,
 * which fails while an object is missing or too small.
 */
#include "TraceSharedBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr mode_t kMode = 0600;

// Splits the time-out into seconds and nanoseconds and carries once: 1500 ms added to a clock at
// 700000000 ns gives 1200000000, which becomes one more second and 200000000 ns.
timespec DeadlineAfter(int timeoutMs) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += timeoutMs / 1000;
  ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

// sem_wait with a time-out on the monotonic clock; a negative time-out waits for ever.
bool TimedWait(sem_t* sem, int timeoutMs) {
  if (timeoutMs < 0) {
    while (sem_wait(sem) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  const timespec deadline = DeadlineAfter(timeoutMs);
  // The deadline is absolute, so a retry after a signal does not lengthen the wait.
  while (sem_clockwait(sem, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Atomic because BytesInUse reads the count without the lock. The count sits at the start of the
// page-aligned mapping, which gives the alignment atomic_ref needs.
std::atomic_ref<uint32_t> Count(unsigned char* data) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(data));
}

}  // namespace

CTraceSharedBuffer::~CTraceSharedBuffer() { Close(); }

// Reads the environment on each call. With the suffix "a/b" the buffer is named
// "/DEBUG_STRING_BUFFERab".
std::string CTraceSharedBuffer::ObjectName(const char* baseName) {
  std::string name = baseName;
  if (const char* suffix = std::getenv("ZLM_TRACE_NAME_SUFFIX")) {
    for (const char* p = suffix; *p; ++p) {
      if (*p != '/') name += *p;
    }
  }
  return name;
}

void CTraceSharedBuffer::Unlink() {
  shm_unlink(ObjectName(kBufferBaseName).c_str());
  sem_unlink(ObjectName(kSemaphoreBaseName).c_str());
  sem_unlink(ObjectName(kEventBaseName).c_str());
}

bool CTraceSharedBuffer::Open() { return OpenObjects(false); }

bool CTraceSharedBuffer::Create() {
  if (!OpenObjects(true)) return false;
  // A semaphore still taken after a second was left behind by a viewer that died; the
  // Unlock below frees it, else every writer would wait for it on every line.
  Lock(1000);
  Count(m_data).store(0);
  m_data[kHeaderSize] = 0;
  Unlock();
  return true;
}

bool CTraceSharedBuffer::OpenObjects(bool create) {
  Close();
  const std::string bufferName = ObjectName(kBufferBaseName);
  const std::string semaphoreName = ObjectName(kSemaphoreBaseName);
  const std::string eventName = ObjectName(kEventBaseName);
  const int shmFlags = create ? (O_RDWR | O_CREAT) : O_RDWR;
  m_fd = shm_open(bufferName.c_str(), shmFlags | O_CLOEXEC, kMode);
  if (m_fd < 0) return false;
  struct stat st {};
  if (fstat(m_fd, &st) != 0) {
    Close();
    return false;
  }
  if (static_cast<size_t>(st.st_size) < kSize) {
    // Only the creator sizes the object; a writer does not touch a half-made one.
    if (!create || ftruncate(m_fd, kSize) != 0) {
      Close();
      return false;
    }
  }
  void* mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
  if (mapped == MAP_FAILED) {
    Close();
    return false;
  }
  m_data = static_cast<unsigned char*>(mapped);
  // The initial 1 means unlocked, but it applies only to a new semaphore; an existing one keeps
  // its count.
  m_semaphore = create ? sem_open(semaphoreName.c_str(), O_CREAT, kMode, 1)
                       : sem_open(semaphoreName.c_str(), 0);
  if (m_semaphore == SEM_FAILED) {
    // SEM_FAILED is not null, so it is cleared before Close, which would otherwise pass it to
    // sem_close.
    m_semaphore = nullptr;
    Close();
    return false;
  }
  // Starts at 0, meaning no event is set.
  m_event =
      create ? sem_open(eventName.c_str(), O_CREAT, kMode, 0) : sem_open(eventName.c_str(), 0);
  if (m_event == SEM_FAILED) {
    m_event = nullptr;
    Close();
    return false;
  }
  return true;
}

// Copes with a half-opened state and with repeated calls, since each handle is tested and then
// reset; OpenObjects relies on this in its error paths.
void CTraceSharedBuffer::Close() {
  if (m_data) munmap(m_data, kSize);
  m_data = nullptr;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (m_semaphore) sem_close(m_semaphore);
  m_semaphore = nullptr;
  if (m_event) sem_close(m_event);
  m_event = nullptr;
}

// An unlinked object still works through our mapping, but a new viewer would create another one;
// the link count of the descriptor, kept open for this, shows it.
bool CTraceSharedBuffer::IsStale() const {
  if (m_fd < 0) return false;
  struct stat st {};
  return fstat(m_fd, &st) != 0 || st.st_nlink == 0;
}

bool CTraceSharedBuffer::Lock(int timeoutMs) {
  return m_semaphore && TimedWait(m_semaphore, timeoutMs);
}

void CTraceSharedBuffer::Unlock() {
  if (m_semaphore) sem_post(m_semaphore);
}

void CTraceSharedBuffer::SetEvent() {
  if (!m_event) return;
  // An event is set or not: keep the count at one so a viewer that is gone does not let it
  // grow without end.
  int value = 0;
  if (sem_getvalue(m_event, &value) == 0 && value > 0) return;
  sem_post(m_event);
}

bool CTraceSharedBuffer::WaitEvent(int timeoutMs) {
  if (!m_event || !TimedWait(m_event, timeoutMs)) return false;
  // Two writers can both see a zero count in SetEvent and both post, so the surplus is drained
  // here.
  while (sem_trywait(m_event) == 0) {
  }
  return true;
}

CTraceSharedBuffer::AppendResult CTraceSharedBuffer::Append(const char* line, size_t len,
                                                            int timeoutMs) {
  if (!IsOpen()) return AppendResult::NotOpen;
  if (!Lock(timeoutMs)) {
    SetEvent();
    return AppendResult::Timeout;
  }
  const uint32_t used = Count(m_data).load();
  // Added in 64 bits so that a huge count cannot wrap round and pass. An empty buffer takes a line
  // of at most 4086 bytes.
  if (static_cast<uint64_t>(used) + len + kReserve > kSize) {
    Unlock();
    return AppendResult::Full;
  }
  unsigned char* at = m_data + kHeaderSize + used;
  std::memcpy(at, line, len);
  // The first NUL ends the line and is counted, the second ends the text and is not, so the next
  // line overwrites it: "abc" in an empty buffer sets the count to 4, and the next line starts at
  // offset 8.
  at[len] = 0;
  at[len + 1] = 0;
  Count(m_data).store(used + static_cast<uint32_t>(len) + 1);
  SetEvent();
  Unlock();
  return AppendResult::Written;
}

bool CTraceSharedBuffer::TakeLines(std::vector<std::string>& lines, int timeoutMs) {
  if (!IsOpen() || !Lock(timeoutMs)) return false;
  // A count beyond the mapping can only come from a broken writer: read what fits.
  size_t used = Count(m_data).load();
  if (used > kSize - kHeaderSize) used = kSize - kHeaderSize;
  const char* text = reinterpret_cast<const char*>(m_data + kHeaderSize);
  size_t pos = 0;
  while (pos < used) {
    // strnlen stops at the used bytes even when a NUL is missing. The lines are added to whatever
    // the caller's vector already holds.
    const size_t len = strnlen(text + pos, used - pos);
    lines.emplace_back(text + pos, len);
    pos += len + 1;
  }
  Count(m_data).store(0);
  m_data[kHeaderSize] = 0;
  Unlock();
  return true;
}

uint32_t CTraceSharedBuffer::BytesInUse() const { return m_data ? Count(m_data).load() : 0; }
