#include "CShellNodeDialogs.h"

#include "CChangeNumberRangeDlg.h"
#include "CGroupDropping.h"
#include "CMainView.h"
#include "CNewServicesDlg.h"
#include "CTnBGrantServicesDlg.h"

#include "CAdminDoc.h"
#include "util/UserInteraction.h"

#include <QApplication>

CShellNodeDialogs::CShellNodeDialogs() {
  CAdminDoc::SetNodeCommandDialogs(this);
  CMainView::SetDefaultGroupDropQuestion(this);
}

CShellNodeDialogs::~CShellNodeDialogs() {
  if (CAdminDoc::GetNodeCommandDialogs() == this) CAdminDoc::SetNodeCommandDialogs(nullptr);
  CMainView::SetDefaultGroupDropQuestion(nullptr);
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
  answer.later = dialog.m_timing == 1;
  return true;
}

void CShellNodeDialogs::ChangeNumberRange(CAdminDoc&, const CNodeSelection& selection) {
  CChangeNumberRangeDlg dialog(selection, QApplication::activeWindow());
  dialog.exec();
}

bool CShellNodeDialogs::Ask(bool foldersSeen, bool parentsSeen, bool& makeGroups,
                            bool& takeContents) {
  CGroupDropping dialog(foldersSeen || parentsSeen, parentsSeen, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  makeGroups = dialog.m_bMakeGroups;
  takeContents = dialog.m_bTakeContents;
  return true;
}
