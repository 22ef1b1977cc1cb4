#pragma once

// The debug-trace client: every program writes its diagnostic lines through these functions.
// A line is written when its module's level (read from the registry) is at least the line's
// level; it goes to the debugger output (standard error, replaceable) and to the shared trace
// buffer when a trace viewer has created it.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

enum DbgLevel : unsigned {
  DBG_MUTE = 0,
  DBG_ERROR = 1,
  DBG_WARN = 2,
  DBG_TRACE1 = 3,
  DBG_TRACE2 = 4,
  DBG_TRACE3 = 5,
  DBG_TRACE4 = 6,
  DBG_TRACE5 = 7,
  DBG_TRACE6 = 8,
};

struct DBG_MODULE_ENTRY {
  char name[32];
  int32_t level;
};

// Modules of the console's table, in table order.
enum TnAdminTraceModule : int {
  TRC_TNADMIN = 0,
  TRC_MAIN = 1,
  TRC_MAINVIEW = 2,
  TRC_MONITORING = 3,
  TRC_DBOUT = 4,
  TRC_DBIN = 5,
  TRC_NETWORK = 6,
  TRC_RCI = 7,
};

// Installs the program's module table (entry 0 is the program, the last entry is named
// "LAST"); the table must outlive every trace call. Until a program installs its own,
// the console's table is in force.
void dbg_SetModuleTable(DBG_MODULE_ENTRY* table);

int dbg_PrintModule(int module, unsigned level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with the arguments already collected, for classes that trace under a module id
// of their own.
int dbg_VPrintModule(int module, unsigned level, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int dbg_Print(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// True when a line of that level for that module would be written; lets callers skip
// building expensive dumps.
bool dbg_IsEnabled(int module, unsigned level);

void dbg_Enter(const char* function, unsigned level, int module);
void dbg_Exit(unsigned level, int module);

class dbg_ScopeTracer {
 public:
  dbg_ScopeTracer(const char* function, unsigned level, int module);
  ~dbg_ScopeTracer();
  dbg_ScopeTracer(const dbg_ScopeTracer&) = delete;
  dbg_ScopeTracer& operator=(const dbg_ScopeTracer&) = delete;

 private:
  char m_function[256];
  unsigned m_level;
  int m_module;
};

void dbg_HexDump(unsigned level, const char* title, const uint8_t* data, size_t count);
void dbg_HexDump(unsigned level, const char* title, const uint16_t* data, size_t count);
void dbg_HexDump(unsigned level, const char* title, const uint32_t* data, size_t count);

int dbg_SetLevel(const char* module, int level);

// Dumps must never show a secret: a field whose name holds "Password", "Pwd" or
// "EncryptionKey", in any case, shows as stars.
// Returns the value to print for a field of that name.
std::string dbg_MaskSecret(const char* fieldName, const std::string& value);

extern "C" int dbg_UpdateAllDebugLevels();
extern "C" int dbg_UpdateAllDebugLevelsOfInst(void* instance);

// Asks a program to re-read its trace levels (the console's main frame handles it itself).
constexpr unsigned TN_DBG_MSG_GET_REGISTRY_LEVEL = 1224;

// Where debugger output goes: standard error unless a sink is installed. A sink receives
// each text exactly as written (a line usually ends with '\n') and may be called from any
// thread. Returns the sink that was in force; null restores standard error.
using DbgOutputSink = void (*)(const char* text);
DbgOutputSink dbg_SetOutputSink(DbgOutputSink sink);
// Writes a text to the debugger output.
void dbg_OutputDebugString(const char* text);

// The program's level listener (the agent and the service; the console uses its own
// RegistryWatchThread): watches the trace-level keys and re-reads every level on each
// change. titleSuffix names the listener ("TNMON" + suffix). Returns false when the watch
// could not be started.
bool dbg_LevelWindow(const char* titleSuffix);
// Stops the listener started by dbg_LevelWindow.
void dbg_CloseLevelWindow();

// Drops the handles of the shared trace buffer; the next line opens it again.
void dbg_CloseTraceBuffer();
