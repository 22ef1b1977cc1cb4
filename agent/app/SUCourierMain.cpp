// SUCourier: one update run, then the end of the process (its exit code is not used).

#include "SUCourierApp.h"
#include "SUCourierDlg.h"
#include "SUMessageQueue.h"
#include "SUTraceModules.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// Windows only where there is somewhere to show them; otherwise the run goes on without.
bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  SUInstallTraceModules();
  SUMessageQueue::InstallIfNone();
  SUCourierApp app;
  std::unique_ptr<QApplication> gui;
  std::unique_ptr<SUCourierDlg> dialog;
  if (HaveDisplay()) {
    // Qt gets the program's name only: the options are parsed (and blanked) by the run.
    static char name[] = "SUCourier";
    static char* qtArgv[] = {name, nullptr};
    static int qtArgc = 1;
    gui = std::make_unique<QApplication>(qtArgc, qtArgv);
    dialog = std::make_unique<SUCourierDlg>();
    app.SetProgress(dialog.get());
  }
  app.InitInstance(argc, argv);
  const int code = app.ExitInstance();
  dialog.reset();
  return code;
}
