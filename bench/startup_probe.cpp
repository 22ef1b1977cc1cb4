// Started by startup_bench: shows what a user first sees and exits at once.
//   startup_probe console   the console's start-up until its login dialog is shown
//   startup_probe empty     an empty QMainWindow shown the same way (the reference)
// The process's exit status is 0 when the window was shown.

#include "CConsoleUserInteraction.h"
#include "CTnAdminApp.h"
#include "ConsoleStrings.h"
#include "CKernelLoginDlg.h"
#include "util/CXRRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the run at the first paint of the console's login dialog.
class LoginShownFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_seen) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && qobject_cast<CKernelLoginDlg*>(widget->window())) {
        m_seen = true;
        QDialog* dialog = qobject_cast<QDialog*>(widget->window());
        QTimer::singleShot(0, dialog, [dialog] { dialog->done(0); });
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
      }
    }
    return false;
  }

 private:
  bool m_seen = false;
};

class ShownWindow : public QMainWindow {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QMainWindow::paintEvent(event);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool console = argc > 1 && std::strcmp(argv[1], "console") == 0;
  QApplication application(argc, argv);
  if (!console) {
    ShownWindow window;
    window.show();
    return application.exec();
  }
  RegisterConsoleStrings();
  CConsoleUserInteraction interaction;
  LoginShownFilter filter;
  application.installEventFilter(&filter);
  CTnAdminApp app(QCoreApplication::applicationDirPath().toStdString());
  // No help pages and no tips beside the probe: the help message's kept answer stands in
  // for the user who silenced it, so the login dialog is the first window.
  CXRRegistry boxes;
  if (boxes.Create(RegHive::CurrentUser, app.GetMessageBoxesKey()))
    boxes.WriteDword("Help Condrol", 1);
  CTnAdminAppServices services;
  services.showSplash = !std::getenv("PROBE_NO_SPLASH");
  if (!app.init({}, services)) return 1;
  if (std::getenv("STARTUP_PROBE_STEPS"))
    for (size_t i = 0; i < app.StartUpSteps().size(); ++i)
      std::fprintf(stderr, "%-10s %7.2f ms\n", app.StartUpSteps()[i].c_str(),
                   app.StartUpStepTimes()[i]);
  return application.exec();
}
