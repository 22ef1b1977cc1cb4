#include "CPropertySheetHost.h"

#include "CAdminDoc.h"
#include "CMultiPropertySheet.h"
#include "CItemPropertyPage.h"
#include "IPropertyPageSets.h"
#include "PageTable.h"
#include "SelectionRows.h"

#include <QPointer>

namespace {

constexpr ItemType kNonRegisteredOnly = ITEM_NONREGISTERED;

}  // namespace

CPropertySheetHost::CPropertySheetHost(IPropertyPageSets& pageSets,
                                       std::function<QWidget*()> mainWindow)
    : m_pageSets(pageSets), m_mainWindow(std::move(mainWindow)) {}

QWidget* CPropertySheetHost::MainWindow() const { return m_mainWindow ? m_mainWindow() : nullptr; }

CMultiPropertySheet* CPropertySheetHost::SheetOf(CAdminDoc& doc) {
  return dynamic_cast<CMultiPropertySheet*>(doc.GetPropertySheet());
}

void CPropertySheetHost::ShowPropertySheet(CAdminDoc& doc, const CNodeSelection& given,
                                           bool activate, int category,
                                           const std::string& pageClass, bool refresh) {
  // The selection's rows are looked up once for the page set, the pages' tests and the
  // first page's fill.
  const CSelectionRowsScope rowsOnce;
  // 1. Non-registered devices have no sheet of their own.
  CNodeSelection selection(given);
  for (int i = selection.GetCount() - 1; i >= 0; --i)
    if (selection.GetType(i) == kNonRegisteredOnly) selection.RemoveAt(i);

  // 2. The pages.
  const CPageSet set = m_pageSets.GetPageSet(selection);

  // 3. The sheet, made on first use.
  CMultiPropertySheet* sheet = SheetOf(doc);
  const bool isNew = sheet == nullptr;
  if (isNew) {
    sheet = new CMultiPropertySheet(&doc, MainWindow());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->SetPageSets(&m_pageSets);
    // Once closed the sheet only waits to be deleted, which may come after its document.
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet] { sheet->m_owner = nullptr; });
    QPointer<CMultiPropertySheet> guard(sheet);
    // The document closing first: the sheet goes without it.
    doc.SetPropertySheet(sheet, [guard] {
      if (!guard) return;
      guard->m_owner = nullptr;
      guard->close();
    });
    activate = false;
  }

  // Another category would drop the pages holding unapplied changes: ask first (1042).
  if (!isNew && category != kNoCategory && category != sheet->GetCurrentCategory() &&
      !sheet->ConfirmApply())
    return;

  // 4. Warnings and pages.
  sheet->ResetWarnings();
  sheet->LoadPages(selection, set, category, refresh);

  // 5. A new sheet's window.
  if (isNew) sheet->show();

  // 6. The category bar's entries.
  sheet->UpdateCategoryBar(set);

  // 7. The page asked for.
  if (!pageClass.empty()) {
    if (category == kNoCategory || category == sheet->GetCurrentCategory()) {
      int index = 0;
      for (int i = 0; i < sheet->PageCount(); ++i)
        if (CItemPropertyPage* page = sheet->GetItemPage(i);
            page && page->GetRuntimeClass() == pageClass) {
          index = i;
          break;
        }
      sheet->SetActivePage(index);
    } else if (FindCategoryIndex(set, category) < 0) {
      sheet->SetActivePage(0);
    }
  } else if (isNew && sheet->PageCount() > 0) {
    sheet->SetActivePage(0);
  }

  // 8. To the front.
  if (activate && !isNew) {
    sheet->raise();
    sheet->activateWindow();
  }

  // 9. The bar: an existing sheet grows to the left, a new one to the right.
  sheet->ShowCategoryBar(set.categorised, !isNew);

  // 10. Warnings pages raised while loading.
  sheet->ShowPendingWarnings();
}

bool CPropertySheetHost::ShowPropertySheetModal(CAdminDoc& doc, const CNodeSelection& selection,
                                                int category, const std::string& pageClass,
                                                bool wizard) {
  CMultiPropertySheet sheet(&doc, MainWindow());
  sheet.SetPageSets(&m_pageSets);
  sheet.ResetWarnings();
  {
    // The rows looked up once for the open, and not kept while the sheet runs.
    const CSelectionRowsScope rowsOnce;
    const CPageSet set = m_pageSets.GetPageSet(selection);
    sheet.LoadPages(selection, set, category, false);
    int index = 0;
    if (!wizard && !pageClass.empty())
      for (int i = 0; i < sheet.PageCount(); ++i)
        if (CItemPropertyPage* page = sheet.GetItemPage(i);
            page && page->GetRuntimeClass() == pageClass) {
          index = i;
          break;
        }
    if (sheet.PageCount() > 0) sheet.SetActivePage(index);
    sheet.UpdateCategoryBar(set);
  }
  return sheet.exec() != QDialog::Rejected;
}

bool CPropertySheetHost::ShowNewItemSheet(CAdminDoc& doc, CKernelData* server,
                                          CDatabaseMsg& newRows, const std::string& name,
                                          ItemType type, bool variant) {
  if (name.empty()) return false;
  CNodeSelection selection;
  selection.Add(type, name, server);
  CMultiPropertySheet sheet(&doc, MainWindow());
  sheet.SetPageSets(&m_pageSets);
  sheet.m_newItemVariant = variant;
  sheet.SetNewItems(&newRows);
  sheet.LoadPages(selection, m_pageSets.GetPageSet(selection), kNoCategory, false);
  if (sheet.PageCount() > 0) sheet.SetActivePage(0);
  return sheet.DoModal() == QDialog::Accepted;
}

bool CPropertySheetHost::ConfirmPendingSheetChanges(CAdminDoc& doc) {
  CMultiPropertySheet* sheet = SheetOf(doc);
  return sheet == nullptr || sheet->ConfirmApply();
}

void CPropertySheetHost::RefreshPropertySheet(CAdminDoc& doc, const CNodeSelection& selection) {
  CMultiPropertySheet* sheet = SheetOf(doc);
  if (sheet == nullptr) return;
  QPointer<CMultiPropertySheet> guard(sheet);
  sheet->setEnabled(false);
  ShowPropertySheet(doc, selection, false, kNoCategory, {}, true);
  if (guard) guard->setEnabled(true);
}
