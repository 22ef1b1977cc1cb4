/*
 * Holds the table whose entry order must match SUTraceModule, and installs it before reading the
 * levels.
 */
#include "SUTraceModules.h"

namespace {

DBG_MODULE_ENTRY g_modules[] = {
    {"SUCOURIER", 0}, {"SUMAIN", 0}, {"SUDLG", 0}, {"SUZLM", 0}, {"LAST", 0},
};

}  // namespace

DBG_MODULE_ENTRY* SUTraceModuleTable() { return g_modules; }

void SUInstallTraceModules() {
  dbg_SetModuleTable(g_modules);
  dbg_UpdateAllDebugLevels();
}
