/*
 * Passes each argument on, setting the flag character first so ParseParam can ask for it; null
 * counts as empty.
 */
#include "CCommandLineInfo.h"

void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i] ? argv[i] : "";
    const bool isFlag = argument[0] == '-' || argument[0] == '/';
    if (isFlag) info.SetFlagChar(argument[0]);
    info.ParseParam(isFlag ? argument + 1 : argument, isFlag, i + 1 == argc);
  }
}
