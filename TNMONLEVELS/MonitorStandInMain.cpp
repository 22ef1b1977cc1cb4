// tnmon_monitor: a monitor stand-in to try TNMONLEVELS by hand. It answers the module-list
// request with the given list and prints every level command it receives.
//   tnmon_monitor [address [port [module list]]]

#include "CMonitorStandIn.h"
#include "ToolArguments.h"

#include "trace/ProgramTraceLevels.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
DBG_MODULE_ENTRY g_modules[] = {{"tnmon_monitor", 0}, {"LAST", 0}};
}  // namespace

int main(int argc, char** argv) {
  CProgramTraceLevels traceLevels(g_modules, "tnmon_monitor");
  MonitorArguments arguments;
  std::string error;
  if (!ParseMonitorArguments(argc, argv, arguments, error)) {
    std::fprintf(stderr, "tnmon_monitor: %s\n", error.c_str());
    return 2;
  }
  const std::string& address = arguments.address;
  const unsigned port = arguments.port;
  const std::string& list = arguments.moduleList;
  CMonitorStandIn monitor;
  monitor.SetModuleList(list);
  if (!monitor.Start(address, static_cast<uint16_t>(port))) {
    std::fprintf(stderr, "cannot listen on %s:%u\n", address.c_str(), port);
    return EXIT_FAILURE;
  }
  std::printf("listening on %s:%u\n", address.c_str(), monitor.Port());
  std::size_t shown = 0;
  for (;;) {
    monitor.WaitForSetLevels(shown + 1, 1000);
    const auto texts = monitor.SetLevelTexts();
    for (; shown < texts.size(); ++shown) std::printf("1203 %s\n", texts[shown].c_str());
    std::fflush(stdout);
  }
}
