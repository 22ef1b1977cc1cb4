// Started by startup_bench: shows what a user first sees and exits at once.
//   startup_probe console   the console's start-up until its login dialog is shown
//   startup_probe empty     an empty QMainWindow shown the same way (the reference)
// The process's exit status is 0 when the window was shown.
//
// The console side takes every step TnAdmin's main takes, in its order: the server hand-over,
// the message boxes, the keychain password store, the clipboard and the document dialogs,
// then the application's start-up with its default services (single instance, splash, help
// check, tip of the day) and the program folder of the console, where the help pages and the
// tips lie. On a fresh registry the tip of the day comes first: the probe closes it at its
// first paint, as a user's click at once would, and prints when it was painted. A kept
// answer or a missing help page would show a message box instead: the probe then fails, so
// that a start-up that stops for the user is not timed.

#include "CConsoleServices.h"
#include "CKernelLoginDlg.h"
#include "CTnAdminApp.h"
#include "ConsoleStrings.h"
#include "TnTipOfDay.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Closes the tip of the day at its first paint and ends the run at the first paint of the
// console's login dialog; any other dialog first ends the run with a failure.
class LoginShownFilter : public QObject {
 public:
  explicit LoginShownFilter(Clock::time_point start) : m_start(start) {}
  bool tipShown() const { return m_tipMs >= 0; }
  double tipMs() const { return m_tipMs; }
  bool failed() const { return m_failed; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || m_seen) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* dialog = widget ? qobject_cast<QDialog*>(widget->window()) : nullptr;
    if (!dialog) return false;
    if (qobject_cast<TnTipOfDay*>(dialog)) {
      if (m_tipMs < 0) {
        m_tipMs = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
        QTimer::singleShot(0, dialog, [dialog] { dialog->done(0); });
      }
      return false;
    }
    m_seen = true;
    m_failed = !qobject_cast<CKernelLoginDlg*>(dialog);
    if (m_failed)
      std::fprintf(stderr, "startup_probe: \"%s\" came before the login dialog\n",
                   dialog->windowTitle().toLocal8Bit().constData());
    QTimer::singleShot(0, dialog, [dialog] { dialog->done(0); });
    QTimer::singleShot(0, qApp, [this] { QCoreApplication::exit(m_failed ? 1 : 0); });
    return false;
  }

 private:
  Clock::time_point m_start;
  double m_tipMs = -1;
  bool m_seen = false;
  bool m_failed = false;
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
  const auto start = Clock::now();
  const bool console = argc > 1 && std::strcmp(argv[1], "console") == 0;
  QApplication application(argc, argv);
  if (!console) {
    ShownWindow window;
    window.show();
    return application.exec();
  }
  RegisterConsoleStrings();
  LoginShownFilter filter(start);
  application.installEventFilter(&filter);
  int result = 1;
  {
    CConsoleServices services;
    CTnAdminApp app(TNADMIN_FOLDER);
    if (app.init({})) {
      if (std::getenv("STARTUP_PROBE_STEPS"))
        for (size_t i = 0; i < app.StartUpSteps().size(); ++i)
          std::fprintf(stderr, "%-10s %7.2f ms\n", app.StartUpSteps()[i].c_str(),
                       app.StartUpStepTimes()[i]);
      result = application.exec();
    }
    app.ExitInstance();
  }
  // For startup_bench: when the tip of the day was painted (-1: not shown).
  std::printf("tip_ms %.3f\n", filter.tipShown() ? filter.tipMs() : -1.0);
  return filter.failed() ? 1 : result;
}
