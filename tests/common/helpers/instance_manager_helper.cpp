// instance_manager_helper check <name>  exit 0 when first, 1 when another instance runs
// instance_manager_helper hold <name>   as check, but when first prints "READY", prints
//                                       "ACTIVATED" per activation and runs until stdin closes
#include "util/XRInstanceManager.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  CXRInstanceManager manager("InstanceHelper");
  manager.SetActivationCallback([] {
    std::fputs("ACTIVATED\n", stdout);
    std::fflush(stdout);
  });
  if (!manager.IsFirstInstance(argv[2], false)) return 1;
  if (std::strcmp(argv[1], "hold") != 0) return 0;
  std::fputs("READY\n", stdout);
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
