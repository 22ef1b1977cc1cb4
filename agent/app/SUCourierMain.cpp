// SUCourier: one update run, then the end of the process (its exit code is not used).

#include "SUCourierApp.h"
#include "SUMessageQueue.h"
#include "SUTraceModules.h"

#include <csignal>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  SUInstallTraceModules();
  SUMessageQueue::InstallIfNone();
  SUCourierApp app;
  app.InitInstance(argc, argv);
  return app.ExitInstance();
}
