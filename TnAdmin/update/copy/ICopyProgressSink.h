#pragma once

// Where a copy posts its progress notifications when no owner page takes them directly:
// the agent's progress dialog implements it and hands each call over to its own thread.

#include <cstdint>

class ICopyProgressSink {
 public:
  virtual ~ICopyProgressSink() = default;

  // Called on the copying thread; must return quickly (queue the notification).
  virtual void PostCopyProgress(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};
