/*
 * Turns the page's wish for a usable control into settings by kind, after the administrator's
 * right to edit has narrowed that wish.
 */
#include "CDefaultControlApplicability.h"

#include "IControlRulePage.h"

ControlLook CDefaultControlApplicability::Apply(IControlRulePage& page, ControlKind kind,
                                                bool enable) {
  return LookFor(kind, enable && page.CanEdit());
}

bool CDefaultControlApplicability::OnNotify(IControlRulePage&, int, CKernelData*) { return false; }

ControlLook CDefaultControlApplicability::LookFor(ControlKind kind, bool usable) {
  // All three members start unset, so an unusable edit ends as read-only and without a Tab stop,
  // its enabled property untouched.
  ControlLook look;
  switch (kind) {
    case ControlKind::Link:
      look.enabled = true;
      break;
    case ControlKind::Edit:
      look.readOnly = !usable;
      look.tabStop = usable;
      break;
    case ControlKind::CheckList:
      look.readOnly = !usable;
      break;
    case ControlKind::Static:
    case ControlKind::Other:
      look.enabled = usable;
      break;
  }
  return look;
}
