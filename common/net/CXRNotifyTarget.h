#pragma once

// Receiver of asynchronous socket notifications, in place of a window and its message:
// whoever asks a socket for asynchronous selection passes one, and the notification's
// two words arrive as (socket handle, event word). The owner of the target hands them to
// CXRSockMgr::OnXrSocketNotify on its own thread.

#include <cstdint>

// Event bits of the event word (low 16 bits; the error is in the high 16 bits).
enum XRSocketEvent : uint32_t {
  XR_FD_READ = 1,
  XR_FD_WRITE = 2,
  XR_FD_ACCEPT = 8,
  XR_FD_CONNECT = 16,
  XR_FD_CLOSE = 32,
  XR_FD_ADDRESS_LIST_CHANGE = 512,
};

inline uint32_t XRMakeEventWord(uint32_t event, int error) {
  return (event & 0xFFFF) | (static_cast<uint32_t>(error & 0xFFFF) << 16);
}

class CXRNotifyTarget {
 public:
  virtual ~CXRNotifyTarget() = default;
  // Queues the notification for the target's thread; false when it could not be queued.
  // May be called from any thread.
  virtual bool PostSocketNotify(unsigned message, int handle, uint32_t eventWord) = 0;
};
