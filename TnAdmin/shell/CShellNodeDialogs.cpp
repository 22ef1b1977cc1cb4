/*
 * Runs the modal dialogs that the document and the main tree ask for through interfaces, and
 * copies their answers out. The constructor registers the object with the document, the main view
 * and the combo history, and the destructor unregisters it. Methods that return bool give false on
 * cancel and leave the output arguments unchanged. Attach and AddToHistory work as a pair: the
 * first hangs a history object on a combo box, the second finds it there again.
 */
#include "CShellNodeDialogs.h"

#include "CChangeNumberRangeDlg.h"
#include "CGroupDropping.h"
#include "CHistoryCombo.h"
#include "CInitiateP2PCallDlg.h"
#include "CInitiateISDNCallDlg.h"
#include "CLaunchApp.h"
#include "CMainView.h"
#include "CNewServicesDlg.h"
#include "CTnBGrantServicesDlg.h"

#include "CAdminDoc.h"
#include "util/UserInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QStringList>

CShellNodeDialogs::CShellNodeDialogs() {
  CAdminDoc::SetNodeCommandDialogs(this);
  CMainView::SetDefaultGroupDropQuestion(this);
  IComboHistory::Install(this);
}

CShellNodeDialogs::~CShellNodeDialogs() {
  if (CAdminDoc::GetNodeCommandDialogs() == this) CAdminDoc::SetNodeCommandDialogs(nullptr);
  CMainView::SetDefaultGroupDropQuestion(nullptr);
  // The history slot may have been given to another object in the meantime, which then stays
  // installed.
  if (IComboHistory::Installed() == this) IComboHistory::Install(nullptr);
}

bool CShellNodeDialogs::AskNewServices(const std::string& nodeName, const std::string& services) {
  CNewServicesDlg dialog(nodeName, services, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

bool CShellNodeDialogs::AskBridgeServices(CBridgeServicesAnswer& answer) {
  CTnBGrantServicesDlg dialog(nullptr);
  if (dialog.exec() != QDialog::Accepted) return false;
  answer.count = dialog.m_count;
  answer.setup = dialog.m_setup;
  // The timing choice is reduced to a flag: 1 means later, and other values mean not later.
  answer.later = dialog.m_timing == 1;
  return true;
}

void CShellNodeDialogs::ChangeNumberRange(CAdminDoc&, const CNodeSelection& selection) {
  CChangeNumberRangeDlg dialog(selection, QApplication::activeWindow());
  dialog.exec();
}

bool CShellNodeDialogs::Ask(bool foldersSeen, bool parentsSeen, bool& makeGroups,
                            bool& takeContents) {
  // Parents seen also count for the first flag: with foldersSeen false and parentsSeen true, the
  // dialog gets true for both.
  CGroupDropping dialog(foldersSeen || parentsSeen, parentsSeen, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  makeGroups = dialog.m_bMakeGroups;
  takeContents = dialog.m_bTakeContents;
  return true;
}

bool CShellNodeDialogs::ChooseUsersFile(const std::string& title, const std::string& filter,
                                        std::string& path) {
  // "Name (*.x)|*.x|": the names carry their patterns, as Qt's filters do.
  const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
  QStringList filters;
  // Only the even parts are names. "Users (*.txt)|*.txt|All (*.*)|*.*|" splits into four parts,
  // the empty end being skipped, and parts 0 and 2 become the two filters.
  for (int i = 0; i < parts.size(); i += 2) filters << parts[i];
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  dialog.setSizeGripEnabled(true);
  // An accepted dialog without a file counts as cancelled, which also makes the front() below
  // valid.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}

void CShellNodeDialogs::RunLaunchDialog(const std::string& address) {
  CLaunchApp dialog(address, QApplication::activeWindow());
  dialog.exec();
}

bool CShellNodeDialogs::RunP2PCallDialog(CAdminDoc&, const CNodeSelection& selection,
                                         std::string& watchTab) {
  CInitiateP2PCallDlg dialog(selection, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  watchTab = dialog.WatchTab();
  return true;
}

// Gives the combo box a history for the section. The history object is the combo box's child,
// which is how AddToHistory finds it later.
void CShellNodeDialogs::Attach(QComboBox* combo, const std::string& section, int maxCount) {
  if (combo == nullptr) return;
  // The history lives as long as the combo box.
  auto* history = new CHistoryCombo(combo);
  history->SetMaxHistory(maxCount);
  // Attaching may change the edit text, so the current text is saved before and put back after it.
  const QString text = combo->currentText();
  history->Attach(combo, section);
  combo->setEditText(text);
}

void CShellNodeDialogs::AddToHistory(QComboBox* combo, const std::string& text) {
  if (combo == nullptr) return;
  // Searches direct children only, for the object that Attach created. A combo box without a
  // history is left alone.
  if (auto* history = combo->findChild<CHistoryCombo*>(QString(), Qt::FindDirectChildrenOnly))
    history->AddToHistory(text);
}

bool CShellNodeDialogs::RunISDNCallDialog(CAdminDoc& document, const CNodeSelection& selection,
                                          std::string& watchTab) {
  CInitiateISDNCallDlg dialog(document, selection, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  // An empty tab name tells the caller that there is no call status to watch, although the dialog
  // was accepted.
  watchTab = dialog.ShowsCallStatus() ? dialog.TabName() : std::string();
  return true;
}
