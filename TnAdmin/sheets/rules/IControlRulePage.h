#pragma once

// What a control rule asks of the page it serves. The console's property pages implement
// it; tests fake it.

class CKernelData;
class CNodeSelection;

class IControlRulePage {
 public:
  virtual ~IControlRulePage() = default;

  // Whether the logged-in administrator may change what the page shows (level above 2).
  virtual bool CanEdit() = 0;
  // Reloads the page's controls from the server rows, which runs the rules again.
  virtual void Refresh() = 0;
  // The server of the selection's item at that index (the page's own server first), or null.
  virtual CKernelData* GetServer(int index) = 0;
  // The selection the page's sheet shows, or null while the page has no sheet.
  virtual const CNodeSelection* GetSheetSelection() = 0;
};
