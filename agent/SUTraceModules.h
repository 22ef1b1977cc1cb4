#pragma once

// The agent's trace modules, in the order of its module table.

#include "trace/DebugTrace.h"

enum SUTraceModule : int {
  SU_TRACE_COURIER = 0,  // "SUCOURIER"
  SU_TRACE_MAIN = 1,     // "SUMAIN": the application's log
  SU_TRACE_DLG = 2,      // "SUDLG": the progress dialog's log
  SU_TRACE_ZLM = 3,      // "SUZLM": the server link's log
};

// Installs the agent's module table and reads its levels.
void SUInstallTraceModules();
DBG_MODULE_ENTRY* SUTraceModuleTable();
