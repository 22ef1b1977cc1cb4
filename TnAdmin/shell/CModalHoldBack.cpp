/*
 * Turns the main window's WindowBlocked and WindowUnblocked events into paired open and close
 * calls on the kernel connection, with m_blocked keeping them balanced.
 */
#include "CModalHoldBack.h"

#include "QtServerHandOver.h"
#include "link/CAdminKernelConnection.h"

#include <QEvent>
#include <QWidget>

CModalHoldBack::CModalHoldBack(QWidget* mainWindow) : QObject(mainWindow), m_window(mainWindow) {
  mainWindow->installEventFilter(this);
}

CModalHoldBack::~CModalHoldBack() {
  // A window that goes away while blocked must not keep the messages held for ever.
  Unblock();
}

bool CModalHoldBack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    if (event->type() == QEvent::WindowBlocked) Block();
    if (event->type() == QEvent::WindowUnblocked) Unblock();
  }
  // The base returns false, so the window still receives the event.
  return QObject::eventFilter(watched, event);
}

void CModalHoldBack::Block() {
  if (m_blocked) return;
  m_blocked = true;
  CAdminKernelConnection::ModalDialogOpened();
}

void CModalHoldBack::Unblock() {
  if (!m_blocked) return;
  m_blocked = false;
  // m_blocked is already false here, so an Unblock re-entered during the hand-over returns at
  // once.
  if (CAdminKernelConnection::ModalDialogClosed()) ResumeServerMessages();
}
