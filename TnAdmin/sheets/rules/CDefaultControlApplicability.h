#pragma once

// The rule of every control that has none of its own. A control is usable only when the page
// asks for it and the administrator may edit. Then: links stay enabled (they open other
// windows, not change data); edits stay enabled but turn read-only and leave the Tab chain,
// so their text can still be selected and copied; check lists take their read-only flag and
// stay enabled; every other control is enabled or disabled.

#include "CControlApplicability.h"

class CDefaultControlApplicability : public CControlApplicability {
 public:
  ControlLook Apply(IControlRulePage& page, ControlKind kind, bool enable) override;
  bool OnNotify(IControlRulePage& page, int hint, CKernelData* server) override;

  // The outcome for a request that already includes the page's right to edit.
  static ControlLook LookFor(ControlKind kind, bool usable);
};
