#include "ModalDialogTracker.h"

#include "QtServerHandOver.h"

#include "link/CAdminKernelConnection.h"

#include <QDialog>

CModalDialogTracker::Scope::Scope() { CAdminKernelConnection::ModalDialogOpened(); }

CModalDialogTracker::Scope::~Scope() {
  if (CAdminKernelConnection::ModalDialogClosed()) ResumeServerMessages();
}

int CModalDialogTracker::RunModal(QDialog& dialog) {
  Scope scope;
  return dialog.exec();
}
