#pragma once

// The document's sheets on the widget side: the one modeless CMultiPropertySheet of a
// document (created on first use, forgotten when its window goes), the temporary modal and
// new-item sheets, and the question asked before a view's selection changes.

#include "IPropertySheetHost.h"

#include <functional>

class CMultiPropertySheet;
class IPropertyPageSets;
class QWidget;

class CPropertySheetHost : public IPropertySheetHost {
 public:
  // The window that owns the sheets (null: none) is asked for each new sheet.
  CPropertySheetHost(IPropertyPageSets& pageSets, std::function<QWidget*()> mainWindow = {});

  void ShowPropertySheet(CAdminDoc& doc, const CNodeSelection& selection, bool activate,
                         int category, const std::string& pageClass, bool refresh) override;
  bool ShowPropertySheetModal(CAdminDoc& doc, const CNodeSelection& selection, int category,
                              const std::string& pageClass, bool wizard) override;
  bool ShowNewItemSheet(CAdminDoc& doc, CKernelData* server, CDatabaseMsg& newRows,
                        const std::string& name, ItemType type, bool variant) override;
  bool ConfirmPendingSheetChanges(CAdminDoc& doc) override;
  void RefreshPropertySheet(CAdminDoc& doc, const CNodeSelection& selection) override;

  // The document's modeless sheet, or null.
  static CMultiPropertySheet* SheetOf(CAdminDoc& doc);

 private:
  QWidget* MainWindow() const;

  IPropertyPageSets& m_pageSets;
  std::function<QWidget*()> m_mainWindow;
};
