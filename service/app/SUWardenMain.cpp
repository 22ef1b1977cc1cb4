// SUWarden: the install service, its installation and its debug mode.

#include "SUWardenService.h"

#include "trace/DebugTrace.h"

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
  std::signal(SIGPIPE, SIG_IGN);
  dbg_SetModuleTable(g_modules);
  SUWardenService service(SUWardenSettings::Load());
  return service.Main(argc, argv);
}
