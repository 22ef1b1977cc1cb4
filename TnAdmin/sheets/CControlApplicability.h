#pragma once

// Enable rules of page controls. A page looks a control's rule up by id; controls without
// one follow CDefaultControlApplicability. Rule objects belong to the page subclass that
// registers them.

class CItemPropertyPage;
class CKernelData;
class QWidget;

class CControlApplicability {
 public:
  virtual ~CControlApplicability() = default;
  // Enables (or makes read-only) the control; the result of enabling the window.
  virtual bool Apply(CItemPropertyPage* page, QWidget* control, bool enable) = 0;
  // A document hint reached the page.
  virtual bool OnNotify(CItemPropertyPage* page, int hint, CKernelData* object) = 0;
};

// The request is enable and the page's CanEdit. Links stay enabled; edits become read-only
// and leave the Tab chain (their text stays selectable); check lists take their read-only
// flag; everything else is enabled or disabled.
class CDefaultControlApplicability : public CControlApplicability {
 public:
  bool Apply(CItemPropertyPage* page, QWidget* control, bool enable) override;
  bool OnNotify(CItemPropertyPage*, int, CKernelData*) override { return false; }
};
