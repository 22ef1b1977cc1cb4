#pragma once

// What the apply engine of a property sheet needs of one of its pages. CItemPropertyPage
// is the real one; the engine itself holds no widget, so it runs without a window.

#include <cstdint>

class CDatabaseMsg;
class CKernelData;

// The outcome of a page's OnOK (run by its OnApply).
enum class PageApplyResult {
  Applied,  // the page wrote what it had
  Invalid,  // a check failed and showed its message (a failed data exchange)
  Refused,  // OnApply answered false without a message
};

class ISheetPage {
 public:
  virtual ~ISheetPage() = default;
  // Whether the page's window (its controls) was ever created: pages never shown take part
  // in nothing.
  virtual bool IsPageCreated() const = 0;
  // The logged-in administrator's level as the page computed it.
  virtual uint8_t GetPageAdminLevel() const = 0;
  // OnApply, which runs OnOK; never throws.
  virtual PageApplyResult RunApply() = 0;
  virtual bool CanApply() = 0;
  virtual void OnChangesSaved() = 0;
  // The page's server of the selection's item `index`, or null.
  virtual CKernelData* GetServer(int index) = 0;
  // Sends the new rows with DB_CREATENEW.
  virtual bool CreateNewNodes(CDatabaseMsg& tables) = 0;
};
