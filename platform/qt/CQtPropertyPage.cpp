/*
 * Delays building a page's controls until they are needed and tells the sheet when the modified
 * mark is set or cleared.
 */
#include "CQtPropertyPage.h"

#include "CQtPropertySheet.h"

CQtPropertyPage::CQtPropertyPage(const DialogTemplate& tpl, const QString& title, QWidget* parent)
    : QWidget(parent), m_template(tpl), m_title(title) {
  setObjectName(QStringLiteral("page_%1").arg(tpl.id));
  setMinimumSize(TemplateSize());
}

void CQtPropertyPage::EnsureCreated() {
  if (m_created) return;
  // Set before the build, so that a nested call from OnInitDialog returns at once instead of
  // building the controls twice.
  m_created = true;
  CDialogBuilder::Build(this, m_template);
  OnInitDialog();
}

void CQtPropertyPage::SetModified(bool modified) {
  m_modified = modified;
  if (m_sheet) m_sheet->PageModifiedChanged();
}
