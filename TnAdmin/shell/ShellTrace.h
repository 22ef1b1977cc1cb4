#pragma once

// Trace calls of the shell's window code, which cannot see the trace header beside the
// window-message table (both name message 1224).

// A line of module "Main" at the level.
void ShellTraceMain(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// dbg_UpdateAllDebugLevels.
void ShellReloadTraceLevels();
