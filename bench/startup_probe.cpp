// Started by startup_bench: shows what a user first sees and exits at once.
//   startup_probe console   the console's start-up until its login dialog is shown
//   startup_probe empty     an empty QMainWindow shown the same way (the reference)
// The process's exit status is 0 when the window was shown.

#include "CAdminDoc.h"
#include "CConsoleUserInteraction.h"
#include "CTnAdminApp.h"
#include "ConsoleStrings.h"
#include "ILoginPrompt.h"
#include "util/CXRRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in for the login dialog: a modal dialog of about its size; its first paint ends
// the measurement.
class ShownDialog : public QDialog {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(0, this, [this] { done(0); });
  }
};

class ProbeLoginPrompt : public ILoginPrompt {
 public:
  bool PromptLogin(CAdminDoc&, CKernelData*, CAdminKernelConnection*, bool,
                   CLoginPromptResult&) override {
    ShownDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Login To ZLM"));
    auto* layout = new QVBoxLayout(&dialog);
    for (const char* label : {"ZLM Address:", "Login Name:", "Password:"}) {
      layout->addWidget(new QLabel(QString::fromUtf8(label)));
      layout->addWidget(new QLineEdit);
    }
    dialog.exec();
    return false;
  }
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
  ProbeLoginPrompt prompt;
  CAdminDoc::SetLoginPrompt(&prompt);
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
  const int result = application.exec();
  CAdminDoc::SetLoginPrompt(nullptr);
  return result;
}
