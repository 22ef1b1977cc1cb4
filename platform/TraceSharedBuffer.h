#pragma once

// The shared trace buffer that programs append their debug lines to and a trace viewer reads:
// a 4096-byte POSIX shared-memory object guarded by a named semaphore, with a second named
// semaphore acting as the "new lines" event. Layout: offset 0 an unsigned 32-bit count of the
// text bytes in use; from offset 4 the lines, each with its NUL, followed by one more NUL.
//
// The viewer creates the objects; writers only open them. The environment variable
// ZLM_TRACE_NAME_SUFFIX is appended to the three names so that parallel test processes use
// private objects.

#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTraceSharedBuffer {
 public:
  static constexpr size_t kSize = 4096;
  static constexpr size_t kHeaderSize = 4;
  // Room kept free behind the text so a line never reaches the end of the mapping.
  static constexpr size_t kReserve = 10;

  static constexpr const char* kBufferBaseName = "/DEBUG_STRING_BUFFER";
  static constexpr const char* kSemaphoreBaseName = "/DEBUG_STRING_SEMAPHORE";
  static constexpr const char* kEventBaseName = "/DEBUG_STRING_EVENT";

  enum class AppendResult { Written, NotOpen, Timeout, Full };

  CTraceSharedBuffer() = default;
  ~CTraceSharedBuffer();
  CTraceSharedBuffer(const CTraceSharedBuffer&) = delete;
  CTraceSharedBuffer& operator=(const CTraceSharedBuffer&) = delete;

  // The object name for a base name, with the suffix from the environment ('/' dropped).
  static std::string ObjectName(const char* baseName);
  // Removes the three names (objects stay alive while someone has them open).
  static void Unlink();

  // Writer side: opens the existing objects; false (and nothing left open) when any is missing.
  bool Open();
  // Viewer side: creates the objects with mode 0600 (or takes over existing ones) and empties
  // the buffer.
  bool Create();
  void Close();
  bool IsOpen() const { return m_data != nullptr; }
  // True when the shared memory we hold was removed by its owner, so a reopen is due.
  bool IsStale() const;

  // Exclusive access to the buffer, across processes. Lock waits at most timeoutMs.
  bool Lock(int timeoutMs);
  void Unlock();
  // Wakes the viewer.
  void SetEvent();
  // Viewer: waits until a writer set the event (true) or timeoutMs passed (false); several
  // settings since the last wait count as one.
  bool WaitEvent(int timeoutMs);

  // Writer: waits for the buffer at most timeoutMs, appends the line (len bytes, without NUL)
  // and sets the event. On a time-out the event is set too, so the viewer looks at the state.
  AppendResult Append(const char* line, size_t len, int timeoutMs);
  // Viewer: takes every line out of the buffer and empties it; false when the buffer could
  // not be locked within timeoutMs.
  bool TakeLines(std::vector<std::string>& lines, int timeoutMs);
  // Bytes of text in use, as the header says (read without the lock).
  uint32_t BytesInUse() const;

 private:
  bool OpenObjects(bool create);

  int m_fd = -1;
  unsigned char* m_data = nullptr;
  sem_t* m_semaphore = nullptr;
  sem_t* m_event = nullptr;
};
