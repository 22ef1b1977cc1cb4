/*
 * Installs the table first, because the level read and the listener both work on it.
 */
#include "trace/ProgramTraceLevels.h"

CProgramTraceLevels::CProgramTraceLevels(DBG_MODULE_ENTRY* table, const char* listenerSuffix) {
  dbg_SetModuleTable(table);
  dbg_UpdateAllDebugLevels();
  m_following = dbg_LevelWindow(listenerSuffix);
}

CProgramTraceLevels::~CProgramTraceLevels() { dbg_CloseLevelWindow(); }
