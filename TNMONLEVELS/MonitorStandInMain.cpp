// tnmon_monitor: a monitor stand-in to try TNMONLEVELS by hand. It answers the module-list
// request with the given list and prints every level command it receives.
//   tnmon_monitor [address [port [module list]]]

#include "CMonitorStandIn.h"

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
  const std::string address = argc > 1 ? argv[1] : "127.0.0.2";
  const int port = argc > 2 ? std::atoi(argv[2]) : 5000;
  const std::string list =
      argc > 3 ? argv[3] : "Core;CoreClass;Core Window*Net:2:3;Audio:5:8;#Srv;;*Main:1:0;#";
  CMonitorStandIn monitor;
  monitor.SetModuleList(list);
  if (!monitor.Start(address, static_cast<uint16_t>(port))) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", address.c_str(), port);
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
