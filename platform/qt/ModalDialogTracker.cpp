#include "ModalDialogTracker.h"

#include "QtServerHandOver.h"

#include "link/CAdminKernelConnection.h"

#include <QApplication>
#include <QDialog>

CModalDialogTracker::Scope::Scope() { CAdminKernelConnection::ModalDialogOpened(); }

CModalDialogTracker::Scope::~Scope() {
  if (CAdminKernelConnection::ModalDialogClosed()) ResumeServerMessages();
}

int CModalDialogTracker::RunModal(QDialog& dialog) {
  Scope scope;
  return dialog.exec();
}

bool CModalDialogTracker::CanOwnDialogs(const QWidget* window) {
  return window && window->windowType() != Qt::SplashScreen &&
         !window->testAttribute(Qt::WA_DeleteOnClose);
}

QWidget* CModalDialogTracker::SafeOwner() {
  if (QWidget* modal = QApplication::activeModalWidget())
    return CanOwnDialogs(modal) ? modal : nullptr;
  QWidget* active = QApplication::activeWindow();
  return CanOwnDialogs(active) ? active : nullptr;
}
