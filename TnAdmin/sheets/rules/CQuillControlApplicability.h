#pragma once

// The rule of the controls of Quill devices: a control stays editable only while no selected
// device is in a conversation (InConversation of "QuillGeneral" is 0 for each). When a
// database update changes that flag for a selected device, the page reloads once, after the
// change is merged, so its controls follow.

#include "CDefaultControlApplicability.h"

class CQuillControlApplicability : public CDefaultControlApplicability {
 public:
  ControlLook Apply(IControlRulePage& page, ControlKind kind, bool enable) override;
  bool OnNotify(IControlRulePage& page, int hint, CKernelData* server) override;

  // No selected device's "QuillGeneral" row shows a conversation (true without rows).
  static bool NoSelectedDeviceInConversation(IControlRulePage& page);
  bool IsRefreshPending() const { return m_pendingRefresh; }

 private:
  bool m_pendingRefresh = false;
};
