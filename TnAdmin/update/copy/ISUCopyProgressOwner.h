#pragma once

// The console's copy variants report straight to their owner (the wizard's progress page),
// on the copying thread. The owner may set the copy's cancel flag from its handler.

#include <cstdint>

class ISUCopyProgressOwner {
 public:
  virtual ~ISUCopyProgressOwner() = default;

  // (percentage, 0), (200, 0) when done, (0, 1) on failure.
  virtual void OnCopyProgress(uintptr_t wParam, intptr_t lParam) = 0;
};
