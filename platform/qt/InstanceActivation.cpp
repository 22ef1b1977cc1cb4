#include "InstanceActivation.h"

#include "util/XRInstanceManager.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QWidget>

int RegisterWindowClass(const CXRInstanceManager& manager, QWidget* mainWindow, const QIcon& icon) {
  if (mainWindow) {
    mainWindow->setObjectName(QString::fromStdString(manager.InstanceName()));
    if (!icon.isNull()) mainWindow->setWindowIcon(icon);
  }
  return 1;
}

void ActivateMainWindow(QWidget* mainWindow) {
  if (!mainWindow) return;
  if (mainWindow->isMinimized()) {
    mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
  }
  if (!mainWindow->isVisible()) mainWindow->show();
  mainWindow->raise();
  mainWindow->activateWindow();
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != mainWindow) {
    modal->raise();
    modal->activateWindow();
  }
}

void InstallInstanceActivation(CXRInstanceManager& manager, QWidget* mainWindow) {
  QPointer<QWidget> window(mainWindow);
  manager.SetActivationCallback([window] {
    // Called on the guard's listener thread: hand over to the GUI thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [window] { ActivateMainWindow(window); }, Qt::QueuedConnection);
  });
}
