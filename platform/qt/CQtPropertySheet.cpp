/*
 * Drives the pages of a tabbed dialog through their hooks. A tab change arrives in
 * OnCurrentChanged, which asks the page being left before it builds and activates the new one,
 * while OK, Apply and Cancel lead to ApplyAll and done. Pages and tabs are added in the same
 * order, so one index serves both. m_lastIndex is the page last accepted as active, and
 * m_switching mutes the handler while the sheet itself changes tabs.
 */
#include "CQtPropertySheet.h"

#include "CQtPropertyPage.h"
#include "PlainText.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

CQtPropertySheet::CQtPropertySheet(const QString& caption, QWidget* parent)
    : QDialog(parent),
      m_tabs(new QTabWidget(this)),
      // All three at once: the box lays its buttons out again for every one added alone.
      m_buttons(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("propertySheet"));
  auto* layout = new QVBoxLayout(this);
  // The dialog always takes the layout's size hint, so it follows its contents and the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(m_tabs);
  layout->addWidget(m_buttons);

  struct ButtonDef {
    QDialogButtonBox::StandardButton standard;
    int id;
    const char* text;
  };
  const ButtonDef buttons[] = {{QDialogButtonBox::Ok, kIdOk, "OK"},
                               {QDialogButtonBox::Cancel, kIdCancel, "Cancel"},
                               {QDialogButtonBox::Apply, kIdApply, "&Apply"}};
  std::size_t slot = 0;
  for (const ButtonDef& button_def : buttons) {
    QPushButton* button = m_buttons->button(button_def.standard);
    // The desktop's own text is often ours already: setting it again lays the text out again.
    const QString text = QString::fromUtf8(button_def.text);
    if (button->text() != text) button->setText(text);
    button->setObjectName(QStringLiteral("ctl_%1").arg(button_def.id));
    button->setProperty("controlId", button_def.id);
    m_standardButtons[slot++] = {button_def.id, button};
  }
  Button(kIdApply)->setEnabled(false);
  connect(Button(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
  connect(Button(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
  connect(Button(kIdApply), &QPushButton::clicked, this, [this] { ApplyAll(); });
  connect(m_tabs, &QTabWidget::currentChanged, this, &CQtPropertySheet::OnCurrentChanged);
}

CQtPropertySheet::~CQtPropertySheet() = default;

QPushButton* CQtPropertySheet::Button(int id) const {
  for (const auto& [buttonId, button] : m_standardButtons)
    if (buttonId == id && button) return button;
  // Any other id is looked up by object name among the box's children; the result is null when
  // none matches.
  return m_buttons->findChild<QPushButton*>(QStringLiteral("ctl_%1").arg(id));
}

void CQtPropertySheet::AddPage(CQtPropertyPage* page) {
  page->m_sheet = this;
  m_pages.push_back(page);
  // A tab shows its title as typed: titles may hold names from the server.
  m_tabs->addTab(page, PlainMnemonicText(page->Title()));
}

void CQtPropertySheet::RemovePage(CQtPropertyPage* page) {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  if (it == m_pages.end()) return;
  const int index = int(it - m_pages.begin());
  m_pages.erase(it);
  // Removing the current tab makes the tab widget pick another and signal it. The flag keeps
  // OnCurrentChanged from asking pages to give way while the indexes are shifting.
  m_switching = true;
  m_tabs->removeTab(index);
  m_switching = false;
  // removeTab does not delete the page, and clearing the parent keeps the sheet from deleting it
  // later, which is how ownership returns to the caller.
  page->setParent(nullptr);
  page->m_sheet = nullptr;
  m_lastIndex = GetActiveIndex();
  PageModifiedChanged();
}

void CQtPropertySheet::SetPageTitle(CQtPropertyPage* page, const QString& title) {
  page->m_title = title;
  const int index = m_tabs->indexOf(page);
  if (index >= 0) m_tabs->setTabText(index, PlainMnemonicText(title));
}

CQtPropertyPage* CQtPropertySheet::Page(int index) const {
  return index >= 0 && index < PageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CQtPropertyPage* CQtPropertySheet::ActivePage() const { return Page(GetActiveIndex()); }

int CQtPropertySheet::GetActiveIndex() const { return m_tabs->currentIndex(); }

bool CQtPropertySheet::SetActivePage(int index) {
  if (!Page(index)) return false;
  m_tabs->setCurrentIndex(index);
  // Read back because the page being left may refuse: OnCurrentChanged has then already restored
  // the old tab, and the result is false.
  return m_tabs->currentIndex() == index;
}

void CQtPropertySheet::SetApplyButtonVisible(bool visible) {
  Button(kIdApply)->setVisible(visible);
}

void CQtPropertySheet::OnCurrentChanged(int index) {
  if (m_switching) return;
  if (!m_initialised) return;  // pages are built when the sheet is first shown
  CQtPropertyPage* previous = Page(m_lastIndex);
  // Only a page whose controls exist is asked, as an unbuilt one has no input to check.
  if (previous && previous != Page(index) && previous->IsCreated() && !previous->OnKillActive()) {
    // Restoring the old tab signals a change again; without the flag the refusing page would be
    // asked a second time.
    m_switching = true;
    m_tabs->setCurrentIndex(m_lastIndex);
    m_switching = false;
    return;
  }
  m_lastIndex = index;
  if (CQtPropertyPage* page = Page(index)) {
    page->EnsureCreated();
    page->OnSetActive();
  }
}

void CQtPropertySheet::showEvent(QShowEvent* event) {
  if (!m_initialised) {
    m_initialised = true;
    if (CQtPropertyPage* page = ActivePage()) {
      if (!page->IsCreated()) {
        page->EnsureCreated();
        page->OnSetActive();
      }
    }
    // Tab changes before the first show return early from OnCurrentChanged, so the index is
    // recorded here for the first real change to compare with.
    m_lastIndex = GetActiveIndex();
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void CQtPropertySheet::PageModifiedChanged() {
  bool any = false;
  for (CQtPropertyPage* page : m_pages) any = any || page->IsModified();
  Button(kIdApply)->setEnabled(any);
}

bool CQtPropertySheet::ApplyAll() {
  // The active page checks what the user typed first, as when the user leaves it: a check
  // that fails keeps the sheet on the page and nothing is applied.
  CQtPropertyPage* active = ActivePage();
  if (active && active->IsCreated() && !active->OnKillActive()) return false;
  // An apply may change the sheet (a page that no longer fits goes): walk a guarded copy.
  std::vector<QPointer<CQtPropertyPage>> pages(m_pages.begin(), m_pages.end());
  for (const QPointer<CQtPropertyPage>& page : pages) {
    // The guard is null when an earlier page's OnApply deleted this one. Pages never built hold
    // nothing the user could have edited.
    if (!page || !page->IsCreated()) continue;
    if (!page->OnApply()) {
      // The guard is tested again because OnApply may have deleted its own page. If the page only
      // left the sheet, indexOf gives -1 and SetActivePage does nothing.
      if (page) SetActivePage(m_tabs->indexOf(page));
      return false;
    }
  }
  // Walks the current list, not the copy, as pages may have gone. Each call updates the Apply
  // button, which is disabled after the last one.
  for (CQtPropertyPage* page : m_pages) page->SetModified(false);
  return true;
}

// Accept and reject both end here. A refused apply returns before the base call, so the dialog
// stays open and OnDestroyWindow has not run.
void CQtPropertySheet::done(int result) {
  if (result == QDialog::Accepted) {
    if (!ApplyAll()) return;
  } else {
    for (CQtPropertyPage* page : m_pages) {
      if (page->IsCreated()) page->OnCancel();
    }
  }
  // The flag limits the hook to the first close, even when the sheet is shown and closed again. It
  // runs before the base call hides the dialog.
  if (!m_destroyed) {
    m_destroyed = true;
    OnDestroyWindow();
  }
  QDialog::done(result);
}
