#include "ModalDialogTracker.h"

#include "link/CAdminKernelConnection.h"

#include <QDialog>

CModalDialogTracker::Scope::Scope() { CAdminKernelConnection::ModalDialogOpened(); }

CModalDialogTracker::Scope::~Scope() {
  if (CAdminKernelConnection::ModalDialogClosed()) ReplayDeferredMessages();
}

int CModalDialogTracker::RunModal(QDialog& dialog) {
  Scope scope;
  return dialog.exec();
}
