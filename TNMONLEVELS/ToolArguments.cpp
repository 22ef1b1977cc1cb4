/*
 * Turns the command lines of two programs into argument structs, leaving the caller's defaults
 * where nothing is given. One parser looks for named options, the other goes by position.
 */
#include "ToolArguments.h"

#include "util/NumberArgument.h"

#include <cstring>

bool ParseTnmonArguments(int argc, const char* const* argv, TnmonArguments& out,
                         std::string& error) {
  // Help has a pass of its own, so "-p abc --help" shows the help instead of refusing the port.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      out.help = true;
      return true;
    }
  for (int i = 1; i < argc; ++i) {
    const bool address = std::strcmp(argv[i], "-a") == 0;
    const bool port = std::strcmp(argv[i], "-p") == 0;
    if (!address && !port) continue;
    if (i + 1 >= argc) {
      error = std::string(argv[i]) + " needs a value";
      return false;
    }
    // Taking the value advances i, so in "-a -p" the "-p" becomes the address.
    const char* value = argv[++i];
    if (address)
      out.address = value;
    else if (!ParseNumberOption("-p", value, 1, 65535, out.port, error))
      return false;
  }
  return true;
}

bool ParseMonitorArguments(int argc, const char* const* argv, MonitorArguments& out,
                           std::string& error) {
  if (argc > 1) out.address = argv[1];
  if (argc > 2 && !ParseNumberOption("port", argv[2], 0, 65535, out.port, error)) return false;
  if (argc > 3) out.moduleList = argv[3];
  return true;
}
