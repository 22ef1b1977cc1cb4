// Minimal trace so that the library links while the full client is written: lines at or
// below the module's level go to standard error. Replaced by the complete client.
#include "DebugTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// The module number passed to the print calls is an index into this table, so the order of the
// entries matters. At level 0 a module lets through just the lines whose level has zero in its low
// 16 bits.
DBG_MODULE_ENTRY g_consoleTable[] = {{"TnAdmin", 0}, {"Main", 0},    {"MainView", 0},
                                     {"Monitoring", 0}, {"DBOut", 0}, {"DBIn", 0},
                                     {"Network", 0}, {"RCI", 0},      {"LAST", 0}};
DBG_MODULE_ENTRY* g_table = g_consoleTable;

void VPrint(int module, unsigned level, const char* format, va_list args) {
  if (!dbg_IsEnabled(module, level)) return;
  std::vfprintf(stderr, format, args);
}
}  // namespace

// The table is kept by pointer, not copied, so it must stay alive while it is in use, and it must
// end with an entry named "LAST", where dbg_SetLevel stops. Null brings the built-in table back.
void dbg_SetModuleTable(DBG_MODULE_ENTRY* table) { g_table = table ? table : g_consoleTable; }

// Just the low 16 bits of the level count: 0x10002 is compared as 2 and passes for a module at
// level 2 or higher. A negative module is refused before the table is indexed.
bool dbg_IsEnabled(int module, unsigned level) {
  return module >= 0 && g_table[module].level >= static_cast<int32_t>(level & 0xFFFF);
}

int dbg_PrintModule(int module, unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrint(module, level, format, args);
  va_end(args);
  return 0;
}

int dbg_Print(unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrint(TRC_MAIN, level, format, args);
  va_end(args);
  return 0;
}

void dbg_Enter(const char*, unsigned, int) {}
void dbg_Exit(unsigned, int) {}
dbg_ScopeTracer::dbg_ScopeTracer(const char* function, unsigned level, int module)
    : m_level(level), m_module(module) {
  std::snprintf(m_function, sizeof m_function, "%s", function);
}
dbg_ScopeTracer::~dbg_ScopeTracer() {}
void dbg_HexDump(unsigned, const char*, const uint8_t*, size_t) {}
void dbg_HexDump(unsigned, const char*, const uint16_t*, size_t) {}
void dbg_HexDump(unsigned, const char*, const uint32_t*, size_t) {}

// Names match with case. The loop ends before it compares the "LAST" entry, so asking for that
// name returns 0.
int dbg_SetLevel(const char* module, int level) {
  for (DBG_MODULE_ENTRY* e = g_table; std::strcmp(e->name, "LAST") != 0; ++e) {
    if (std::strcmp(e->name, module) == 0) {
      e->level = level;
      return 1;
    }
  }
  return 0;
}

// The mask has a fixed length, so it does not give away how long the value is.
std::string dbg_MaskSecret(const char* fieldName, const std::string& value) {
  return std::strstr(fieldName, "Password") ? std::string("********") : value;
}

extern "C" int dbg_UpdateAllDebugLevels() { return 0; }
extern "C" int dbg_UpdateAllDebugLevelsOfInst(void*) { return 1; }
