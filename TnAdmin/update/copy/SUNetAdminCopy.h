#pragma once

// The console's share copy: progress goes straight to the wizard's progress page.

#include "ISUCopyProgressOwner.h"
#include "SUNetCopy.h"

class SUNetAdminCopy : public SUNetCopy {
 public:
  explicit SUNetAdminCopy(ISUCopyProgressOwner* owner) : m_owner(owner) {}

  void ReportProgress(uintptr_t wParam, intptr_t lParam) override;

 private:
  ISUCopyProgressOwner* m_owner;
};
