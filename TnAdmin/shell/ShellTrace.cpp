/*
 * Passes the shell's trace calls on to the debug trace, handing over variable arguments as a
 * va_list.
 */
#include "ShellTrace.h"

#include "trace/DebugTrace.h"

#include <cstdarg>

void ShellTraceMain(unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  dbg_VPrintModule(TRC_MAIN, level, format, args);
  va_end(args);
}

void ShellReloadTraceLevels() { dbg_UpdateAllDebugLevels(); }
