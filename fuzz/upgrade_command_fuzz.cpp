// Feeds arbitrary command lines to the check of a server's upgrade command: whatever is taken
// starts the agent with pairs of its own options, free of what a shell or the agent's option
// list would read.
#include "UpgradeCommand.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string line(reinterpret_cast<const char*>(data), size);
  UpgradeCommand command;
  if (ParseUpgradeCommand(line, "/opt/zlm/SUCourier", command) != UpgradeRefusal::None) {
    Check(command.arguments.empty());
    return 0;
  }
  Check(command.arguments.size() % 2 == 0);
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    const std::string& a = command.arguments[i];
    for (char c : a) Check(static_cast<unsigned char>(c) >= 0x20 && !std::strchr(";|&`$<>*", c));
    // Names read as options by the agent, values never.
    const bool looksLikeOption = a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
    Check(looksLikeOption == (i % 2 == 0));
    if (i % 2 == 0) Check(a != "-imp");
  }
  ShowUpgradeArguments(command.arguments);
  return 0;
}
