#pragma once

// What the document's sheet entry points need of the widget side: the modeless sheet of a
// document, the modal and new-item sheets, the question before a selection changes. The
// sheets implement it; the application installs it (CAdminDoc::SetPropertySheetHost).

#include "CNodeSelection.h"

#include "util/ItemTypes.h"

#include <string>

class CAdminDoc;
class CDatabaseMsg;
class CKernelData;

class IPropertySheetHost {
 public:
  virtual ~IPropertySheetHost() = default;
  // The modeless sheet of the document for the selection (created on first use); an empty
  // page class: none.
  virtual void ShowPropertySheet(CAdminDoc& doc, const CNodeSelection& selection, bool activate,
                                 int category, const std::string& pageClass, bool refresh) = 0;
  // A temporary modal sheet; false when it was cancelled.
  virtual bool ShowPropertySheetModal(CAdminDoc& doc, const CNodeSelection& selection, int category,
                                      const std::string& pageClass, bool wizard) = 0;
  // The new-item wizard over the rows; true when it ended with Finish.
  virtual bool ShowNewItemSheet(CAdminDoc& doc, CKernelData* server, CDatabaseMsg& newRows,
                                const std::string& name, ItemType type, bool variant) = 0;
  // True when the selection may change: no sheet, nothing unapplied, No, or Yes applied.
  virtual bool ConfirmPendingSheetChanges(CAdminDoc& doc) = 0;
  // Reloads an open modeless sheet for the selection; nothing without one.
  virtual void RefreshPropertySheet(CAdminDoc& doc, const CNodeSelection& selection) = 0;
};
