// SUCourier: one update run, then the end of the process (its exit code is not used).

#include "SUCourierApp.h"
#include "SUCourierDlg.h"
#include "SUMessageQueue.h"
#include "SUTraceModules.h"

#include "trace/ProgramTraceLevels.h"

#include <QApplication>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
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
  // No core file while passwords may be held (from before the options are read).
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (argc < 2) {
    std::fputs(SUCommandLine::Usage(), stderr);
    return EXIT_FAILURE;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // The levels are read at start and followed while the agent runs.
  CProgramTraceLevels traceLevels(SUTraceModuleTable(), "SUCourier");
  SUMessageQueue::InstallIfNone();
  SUCourierApp app;
  app.TakeArguments(argc, argv);
  if (!app.HoldsPassword()) prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  std::unique_ptr<QApplication> gui;
  std::unique_ptr<SUCourierDlg> dialog;
  if (HaveDisplay()) {
    // Qt gets the program's name only: the options were read (and blanked) above.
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
