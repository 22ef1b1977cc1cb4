/*
 * Builds a dialog from a static template and lets the user tick names out of a semicolon-separated
 * list. The constructor splits the list and creates the controls, OnInitDialog fills in the node
 * name and swaps the template's list box for one with check boxes, and accept gathers the ticked
 * names for the caller. OnInitDialog has to run before accept, because it creates the list that
 * accept reads.
 */
#include "CNewServicesDlg.h"

#include "CDialogBuilder.h"
#include "CXRCheckListBox.h"
#include "util/AdminUtilities.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QLabel>

namespace {

constexpr unsigned kSelectServiceString = 1529;

const DlgItem kItems[] = {
    {IDC_SERVICES_TEXT, DlgKind::Static,
     "%s was added to the system. It has the following &services:", 7, 7, 190, 18, DS_MULTILINE},
    {IDC_SERVICES_LIST, DlgKind::ListBox, "", 7, 28, 190, 80, DS_BORDER | DS_VSCROLL},
    {IDOK, DlgKind::DefButton, "OK", 205, 7, 50, 14},
    {IDCANCEL, DlgKind::Button, "Cancel", 205, 24, 50, 14},
};
const DialogTemplate kTemplate = {
    IDD_NEW_SERVICES, "Add New Services", "MS Sans Serif", 8, 262, 115, kItems, std::size(kItems)};

}  // namespace

CNewServicesDlg::CNewServicesDlg(const std::string& nodeName, const std::string& services,
                                 QWidget* parent)
    : CExchangeDialog(parent), m_nodeName(nodeName) {
  SplitBySemicolon(services, m_services);
  setProperty("helpId", kHelpId);
  Build(kTemplate);
}

void CNewServicesDlg::OnInitDialog() {
  if (auto* label = FindControl<QLabel>(this, IDC_SERVICES_TEXT)) {
    // The name comes from the server: plain text, its "&" doubled so it makes no mnemonic.
    QString name = QString::fromStdString(m_nodeName);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QString text = label->text();
    text.replace(QStringLiteral("%s"), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
  }
  m_list = CXRCheckListBox::ReplaceDlgItem(this, IDC_SERVICES_LIST);
  // The mnemonic in "&services" moves the focus to the label's buddy, so the buddy must be the new
  // list box that took the template control's place.
  if (auto* label = FindControl<QLabel>(this, IDC_SERVICES_TEXT)) label->setBuddy(m_list);
  for (const std::string& service : m_services) m_list->AddString(QString::fromStdString(service));
  CExchangeDialog::OnInitDialog();
}

void CNewServicesDlg::accept() {
  // Cleared first, because an earlier OK that was refused may have run this method already.
  m_chosen.clear();
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->GetCheck(i) == 1) m_chosen.push_back(m_list->item(i)->text().toStdString());
  m_chosenCount = int(m_chosen.size());
  // Returning without QDialog::accept keeps the dialog open, so an accepted dialog has at least
  // one chosen name.
  if (m_chosen.empty()) {
    ShowMessageBox(LoadResString(kSelectServiceString), MB_OK | MB_ICONEXCLAMATION);
    m_list->setFocus();
    return;
  }
  QDialog::accept();
}
