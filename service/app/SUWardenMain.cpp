// SUWarden: the install service, its installation and its debug mode.

#include "SUWardenService.h"

#include "trace/ProgramTraceLevels.h"

#include <sys/prctl.h>

#include <csignal>

namespace {
DBG_MODULE_ENTRY g_modules[] = {
    {"SUWARDEN", 0},
    {"SUIMP", 0},
    {"SUMAIN", 0},
    {"LAST", 0},
};
}  // namespace

int main(int argc, char** argv) {
  // Requests carry passwords: no core file, and no other process of the user reads this one.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  std::signal(SIGPIPE, SIG_IGN);
  // The levels follow the registry while the service runs.
  CProgramTraceLevels traceLevels(g_modules, "SUWarden");
  SUWardenService service(SUWardenSettings::Load());
  return service.Main(argc, argv);
}
