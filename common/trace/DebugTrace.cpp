/*
 * Turns printf-style calls into numbered, indented lines, each built in a 512-byte stack buffer
 * and passed first to the shared buffer, then to the current sink. The print functions meet in
 * VPrintModule, which tests the module's level in the installed table. Levels are set by name or
 * re-read from the registry, on request or on the watcher thread while a listener runs. Table,
 * levels, depth and format settings are read atomically without a lock; the shared buffer and the
 * listener each have a mutex. Install the table before reading levels, since its names select the
 * registry keys.
 */
#include "trace/DebugTrace.h"

#include "RegistryStore.h"
#include "trace/RegistryWatchThread.h"
#include "TraceSharedBuffer.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Texts this library writes to the debugger output.
constexpr const char* kTextTimeout = "ERROR!!! Timeout";
constexpr const char* kTextMissed = "Missed a message\n";
constexpr const char* kTextTruncated = "*** Truncated ***\n";
constexpr const char* kTextLevelMessage =
    "*** WinProc received: TN_DBG_MSG_GET_REGISTRY_LEVEL ***\n";
constexpr const char* kTextMask = "********";

constexpr const char* kEndEntryName = "LAST";
constexpr const char* kFormatKey = "SOFTWARE\\RLX\\util\\Tnmon";
constexpr const char* kLevelsKey = "SOFTWARE\\RLX\\Debug\\user";
constexpr const char* kLevelValue = "DebugLevel";
constexpr const char* kLinePrefixFormat = "%6ld*%6ld*%3X.%3X: [%u]%s%s";

constexpr size_t kLineSize = 512;
constexpr size_t kTruncatedLineLength = 509;
constexpr size_t kMaxSubkeyName = 30;
constexpr int kMaxDepth = 30;
constexpr int kBufferWaitMs = 1000;
// Bounds of the registry's format settings: with the widest numbers the prefix stays below
// 370 characters, so every line keeps room for its text and the truncation mark.
constexpr unsigned kMaxHeaderLen = 64;
constexpr unsigned kMaxIndentLen = 8;
constexpr size_t kMaxTableEntries = 1024;
constexpr size_t kNameSize = sizeof(DBG_MODULE_ENTRY::name);

// The positions must match the ids in TnAdminTraceModule, and an added entry must also raise the 8
// in g_moduleCount below. Levels start at 0, so until one is set only lines of level 0 pass.
DBG_MODULE_ENTRY g_consoleTable[] = {{"TnAdmin", 0},    {"Main", 0},  {"MainView", 0},
                                     {"Monitoring", 0}, {"DBOut", 0}, {"DBIn", 0},
                                     {"Network", 0},    {"RCI", 0},   {"LAST", 0}};

std::atomic<DBG_MODULE_ENTRY*> g_table{g_consoleTable};
std::atomic<int> g_moduleCount{8};  // entries before the end entry

std::atomic<long> g_sequence{0};
std::atomic<int> g_depth{0};
std::atomic<char> g_indentChar{'.'};
std::atomic<unsigned> g_indentLen{3};
std::atomic<unsigned> g_headerLen{20};
std::atomic<void*> g_instance{nullptr};

void StandardErrorSink(const char* text) {
  const size_t len = std::strlen(text);
  if (len > 0 && write(STDERR_FILENO, text, len) < 0) return;
  // Texts without a line end of their own would run into the next line on a terminal.
  if (len == 0 || text[len - 1] != '\n') {
    if (write(STDERR_FILENO, "\n", 1) < 0) return;
  }
}

std::atomic<DbgOutputSink> g_sink{StandardErrorSink};

bool IsEndEntry(const DBG_MODULE_ENTRY& entry) {
  return std::strncmp(entry.name, kEndEntryName, kNameSize) == 0;
}

int CountModules(const DBG_MODULE_ENTRY* table) {
  size_t count = 0;
  while (count < kMaxTableEntries && !IsEndEntry(table[count])) ++count;
  return static_cast<int>(count);
}

// The tables are plain data supplied by the program, and the watcher thread can store a level
// while other threads trace, so each access to a level goes through this atomic view.
std::atomic_ref<int32_t> LevelOf(DBG_MODULE_ENTRY& entry) {
  return std::atomic_ref<int32_t>(entry.level);
}

// A name that fills all 32 bytes has no terminator, so the search is bounded.
int NameLength(const char* name) { return static_cast<int>(strnlen(name, kNameSize)); }

// The program and module name, padded with blanks or cut so that it is always
// headerLen + 1 characters long and ends with a blank.
size_t BuildHeader(char* out, const DBG_MODULE_ENTRY& program, const DBG_MODULE_ENTRY& module,
                   unsigned headerLen) {
  char full[2 * kNameSize + 2];
  int len = std::snprintf(full, sizeof full, "%.*s-%.*s", NameLength(program.name), program.name,
                          NameLength(module.name), module.name);
  len = std::clamp(len, 0, static_cast<int>(sizeof full) - 1);
  const size_t fullLen = static_cast<size_t>(len);
  // "TnAdmin-Main" with headerLen 20 keeps 12 characters and adds 9 blanks; with headerLen 5 it
  // becomes "TnAdm" and one blank. The caller's buffer must hold headerLen + 2 bytes, NUL
  // included.
  const size_t kept = std::min<size_t>(fullLen, headerLen);
  std::memcpy(out, full, kept);
  std::memset(out + kept, ' ', headerLen + 1 - kept);
  out[headerLen + 1] = 0;
  return headerLen + 1;
}

long TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

struct SharedBufferHandle {
  std::mutex mutex;
  CTraceSharedBuffer buffer;
};

// Never destroyed: lines may still be written from other objects' destructors at exit.
SharedBufferHandle& SharedBuffer() {
  static SharedBufferHandle* handle = new SharedBufferHandle;
  return *handle;
}

void WriteToSharedBuffer(const char* line, size_t len) {
  CTraceSharedBuffer::AppendResult result;
  {
    SharedBufferHandle& shared = SharedBuffer();
    std::lock_guard lock(shared.mutex);
    // A viewer that restarted made new objects; the ones we hold reach nobody.
    if (shared.buffer.IsOpen() && shared.buffer.IsStale()) shared.buffer.Close();
    // Without a viewer there is nothing to open: the line then reaches only the debugger output,
    // and the next line tries again.
    if (!shared.buffer.IsOpen() && !shared.buffer.Open()) return;
    result = shared.buffer.Append(line, len, kBufferWaitMs);
  }
  // Reported after the mutex is released: an installed sink may itself trace, and would then block
  // on the mutex its own thread still held.
  if (result == CTraceSharedBuffer::AppendResult::Timeout) {
    dbg_OutputDebugString(kTextTimeout);
  } else if (result == CTraceSharedBuffer::AppendResult::Full) {
    dbg_OutputDebugString(kTextMissed);
  }
}

// Common end of the print functions. It uses up args, so a caller must not read them afterwards.
// The level test is repeated here because PrintModule calls in without one, and it also keeps
// module within the table before table[module] is read.
void VPrintModule(int module, unsigned level, const char* format, va_list args) {
  if (!dbg_IsEnabled(module, level)) return;
  DBG_MODULE_ENTRY* table = g_table.load();
  const unsigned level16 = level & 0xFFFF;

  char indent[kMaxIndentLen * kMaxDepth + 1];
  // One depth count serves all threads and can stray outside 0 to 30, so it is clamped before it
  // sizes the indent, which keeps the indent within its array. At depth 2 with the default length
  // 3 the line gets six dots.
  const int depth = std::clamp(g_depth.load(), 0, kMaxDepth);
  const size_t indentCount = std::min<unsigned>(g_indentLen.load(), kMaxIndentLen) * depth;
  std::memset(indent, g_indentChar.load(), indentCount);
  indent[indentCount] = 0;

  char header[kMaxHeaderLen + 2];
  BuildHeader(header, table[0], table[module], std::min(g_headerLen.load(), kMaxHeaderLen));

  char line[kLineSize];
  // Numbers are taken before the buffer lock, so lines of concurrent threads can arrive out of
  // number order.
  const long sequence = g_sequence.fetch_add(1);
  // Process and thread ids are cut to their low 12 bits to fit three hex digits: process 70000
  // (0x11170) shows as 170, and ids 4096 apart look alike.
  int prefix =
      std::snprintf(line, sizeof line, kLinePrefixFormat, sequence, TickCountMs(),
                    static_cast<unsigned>(getpid()) & 0xFFF,
                    static_cast<unsigned>(syscall(SYS_gettid)) & 0xFFF, level16, header, indent);
  const size_t prefixLen =
      std::clamp<size_t>(prefix < 0 ? 0 : static_cast<size_t>(prefix), 0, kLineSize - 1);
  const size_t formatLen = format ? std::strlen(format) : 0;

  char* text = line + prefixLen;
  const size_t room = kLineSize - 1 - prefixLen;  // characters left before the NUL
  // vsnprintf returns the length the whole text needs even when it cuts, so a result above room
  // means the line was too long.
  int expanded = format ? std::vsnprintf(text, room + 1, format, args) : 0;
  if (expanded < 0) {
    expanded = 0;
    text[0] = 0;
  }
  size_t lineLen;
  if (static_cast<size_t>(expanded) <= room) {
    lineLen = prefixLen + static_cast<size_t>(expanded);
  } else {
    // Too long: keep the start and mark the cut. When the format text alone does not fit,
    // the line shows the format text unexpanded.
    const size_t keep = kTruncatedLineLength - std::strlen(kTextTruncated) - prefixLen;
    // With a 47-character prefix, keep is 509 - 18 - 47 = 444 and room is 464. A format of 465 or
    // more characters then replaces the partial expansion; it is longer than keep, so the copy
    // stays inside it.
    if (prefixLen + formatLen >= kLineSize) std::memcpy(text, format, keep);
    std::memcpy(text + keep, kTextTruncated, std::strlen(kTextTruncated));
    lineLen = kTruncatedLineLength;
    line[lineLen] = 0;
  }

  WriteToSharedBuffer(line, lineLen);
  dbg_OutputDebugString(line);
}

void PrintModule(int module, unsigned level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void PrintModule(int module, unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintModule(module, level, format, args);
  va_end(args);
}

// One dump line per lineUnits units: "[high:low] " of the first unit's address, then the
// units in the given format.
template <typename Printed, typename Unit>
void HexDump(unsigned level, const char* title, const Unit* data, size_t count, size_t lineUnits,
             const char* unitFormat) {
  if (!dbg_IsEnabled(TRC_MAIN, level)) return;
  if (title) PrintModule(TRC_MAIN, level, "%s\n", title);
  if (!data) return;
  // The longest dump line holds 32 bytes: 12 characters of address and 32 times 3 make 108, which
  // fits behind even the longest prefix without being cut.
  char text[kLineSize];
  for (size_t first = 0; first < count; first += lineUnits) {
    // Only the low 32 bits are shown: 0x7FFD12345678 prints as [1234:5678].
    const auto address = reinterpret_cast<uintptr_t>(data + first);
    size_t len = static_cast<size_t>(std::snprintf(
        text, sizeof text, "[%04hX:%04hX] ", static_cast<unsigned short>((address >> 16) & 0xFFFF),
        static_cast<unsigned short>(address & 0xFFFF)));
    const size_t last = std::min(count, first + lineUnits);
    for (size_t i = first; i < last && len < sizeof text; ++i) {
      len += static_cast<size_t>(
          std::snprintf(text + len, sizeof text - len, unitFormat, static_cast<Printed>(data[i])));
    }
    PrintModule(TRC_MAIN, level, "%s\n", text);
  }
}

// Only text is lowered, so word must be given in lower case. "UserPwd" matches "pwd" from index 4.
bool ContainsNoCase(const char* text, const char* word) {
  const size_t wordLen = std::strlen(word);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < wordLen && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == word[i]) ++i;
    if (i == wordLen) return true;
  }
  return false;
}

// Field names that hold a secret: passwords under either spelling and encryption keys.
bool IsSecretName(const char* name) {
  for (const char* word : {"password", "pwd", "encryptionkey"})
    if (ContainsNoCase(name, word)) return true;
  return false;
}

struct LevelListener {
  std::mutex mutex;
  RegistryWatchThread watcher;
  std::string title;
};

// Unlike the shared buffer, this object is destroyed at exit, and the watcher's destructor then
// stops a thread that is still running.
LevelListener& Listener() {
  static LevelListener listener;
  return listener;
}

void ReadFormatSettings() {
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, kFormatKey)) return;
  RegValue value;
  if (key.ReadValue("IndentChar", value)) {
    const std::vector<uint8_t> raw = value.Raw();
    // Only a visible character: a NUL or a line break would break the line.
    if (!raw.empty() && raw[0] >= 0x20 && raw[0] < 0x7F) {
      g_indentChar.store(static_cast<char>(raw[0]));
    }
  }
  uint32_t number = 0;
  if (key.ReadDword("IndentLen", number))
    g_indentLen.store(std::min<uint32_t>(number, kMaxIndentLen));
  if (key.ReadDword("HeaderLen", number))
    g_headerLen.store(std::min<uint32_t>(number, kMaxHeaderLen));
}

}  // namespace

void dbg_SetModuleTable(DBG_MODULE_ENTRY* table) {
  DBG_MODULE_ENTRY* installed = table ? table : g_consoleTable;
  // The count drops to 0 before the table changes and is set again last, so a call that reads the
  // 0 is turned away instead of using an id against a half-installed table.
  g_moduleCount.store(0);
  g_table.store(installed);
  g_moduleCount.store(CountModules(installed));
}

// A module at level 3 passes lines of levels 0 to 3 and drops level 4. Only the low 16 bits of the
// line's level count, so 0x10003 is tested as 3. Ids outside the table are simply disabled.
bool dbg_IsEnabled(int module, unsigned level) {
  if (module < 0 || module >= g_moduleCount.load(std::memory_order_relaxed)) return false;
  DBG_MODULE_ENTRY* table = g_table.load(std::memory_order_relaxed);
  return LevelOf(table[module]).load(std::memory_order_relaxed) >=
         static_cast<int32_t>(level & 0xFFFF);
}

int dbg_PrintModule(int module, unsigned level, const char* format, ...) {
  if (!dbg_IsEnabled(module, level)) return 0;
  va_list args;
  va_start(args, format);
  VPrintModule(module, level, format, args);
  va_end(args);
  return 0;
}

int dbg_VPrintModule(int module, unsigned level, const char* format, va_list args) {
  if (dbg_IsEnabled(module, level)) VPrintModule(module, level, format, args);
  return 0;
}

int dbg_Print(unsigned level, const char* format, ...) {
  if (!dbg_IsEnabled(TRC_MAIN, level)) return 0;
  va_list args;
  va_start(args, format);
  VPrintModule(TRC_MAIN, level, format, args);
  va_end(args);
  return 0;
}

// The depth rises after the opening brace is printed, and dbg_Exit lowers it before the closing
// one, so both braces share an indent and the body sits one step deeper.
void dbg_Enter(const char* function, unsigned level, int module) {
  if (!dbg_IsEnabled(module, level)) return;
  PrintModule(module, level, "%s()\n", function ? function : "");
  PrintModule(module, level, "{\n");
  g_depth.fetch_add(1);
}

void dbg_Exit(unsigned level, int module) {
  if (!dbg_IsEnabled(module, level)) return;
  g_depth.fetch_sub(1);
  PrintModule(module, level, "}\n");
}

dbg_ScopeTracer::dbg_ScopeTracer(const char* function, unsigned level, int module)
    : m_level(level), m_module(module) {
  std::snprintf(m_function, sizeof m_function, "%s", function ? function : "");
  dbg_Enter(m_function, m_level, m_module);
}

dbg_ScopeTracer::~dbg_ScopeTracer() { dbg_Exit(m_level, m_module); }

void dbg_HexDump(unsigned level, const char* title, const uint8_t* data, size_t count) {
  HexDump<unsigned>(level, title, data, count, 32, "%02hX ");
}

void dbg_HexDump(unsigned level, const char* title, const uint16_t* data, size_t count) {
  HexDump<unsigned>(level, title, data, count, 16, "%04hX ");
}

void dbg_HexDump(unsigned level, const char* title, const uint32_t* data, size_t count) {
  HexDump<unsigned long>(level, title, data, count, 8, "%08lX ");
}

// The name must match exactly, case included; 1 means found. The level holds until a registry
// re-read finds another for that module.
int dbg_SetLevel(const char* module, int level) {
  if (!module) return 0;
  DBG_MODULE_ENTRY* table = g_table.load();
  const int count = g_moduleCount.load();
  for (int i = 0; i < count; ++i) {
    if (std::strncmp(table[i].name, module, kNameSize) == 0) {
      LevelOf(table[i]).store(level);
      return 1;
    }
  }
  return 0;
}

std::string dbg_MaskSecret(const char* fieldName, const std::string& value) {
  return fieldName && IsSecretName(fieldName) ? std::string(kTextMask) : value;
}

// For the console's Main module the level comes from the key TnAdmin\Main below kLevelsKey. A
// module whose key or value is missing keeps its present level, so deleting a key does not reset
// it.
extern "C" int dbg_UpdateAllDebugLevels() {
  ReadFormatSettings();
  DBG_MODULE_ENTRY* table = g_table.load();
  const int count = g_moduleCount.load();
  if (count == 0) return 0;
  const std::string programKey =
      std::string(kLevelsKey) + "\\" + std::string(table[0].name, NameLength(table[0].name));
  CRegistryKey program;
  if (!program.Open(RegHive::LocalMachine, programKey)) return 0;
  for (const std::string& name : program.SubKeys()) {
    if (name.size() > kMaxSubkeyName) continue;
    CRegistryKey moduleKey;
    uint32_t level = 0;
    if (!moduleKey.Open(RegHive::LocalMachine, programKey + "\\" + name) ||
        !moduleKey.ReadDword(kLevelValue, level)) {
      continue;
    }
    // Module names match exactly, although the registry itself ignores case.
    for (int i = 0; i < count; ++i) {
      if (std::strncmp(table[i].name, name.c_str(), kNameSize) == 0) {
        // A stored 0xFFFFFFFF becomes -1, which is below every line level and silences the module,
        // level 0 included.
        LevelOf(table[i]).store(static_cast<int32_t>(level));
        break;
      }
    }
  }
  return 0;
}

extern "C" int dbg_UpdateAllDebugLevelsOfInst(void* instance) {
  g_instance.store(instance);
  dbg_UpdateAllDebugLevels();
  return 1;
}

DbgOutputSink dbg_SetOutputSink(DbgOutputSink sink) {
  return g_sink.exchange(sink ? sink : StandardErrorSink);
}

// The sink is loaded once per text, so a call under way can still be inside the old sink after
// dbg_SetOutputSink returns.
void dbg_OutputDebugString(const char* text) {
  if (text) g_sink.load()(text);
}

bool dbg_LevelWindow(const char* titleSuffix) {
  LevelListener& listener = Listener();
  std::lock_guard lock(listener.mutex);
  listener.title = std::string("TNMON") + (titleSuffix ? titleSuffix : "");
  if (listener.watcher.IsRunning()) return true;
  // The callback runs on the watcher thread and must not take listener.mutex, because
  // dbg_CloseLevelWindow holds it while waiting for that thread.
  return listener.watcher.Start([] {
    dbg_OutputDebugString(kTextLevelMessage);
    dbg_UpdateAllDebugLevels();
  });
}

void dbg_CloseLevelWindow() {
  LevelListener& listener = Listener();
  std::lock_guard lock(listener.mutex);
  // Can take about three seconds (30 steps of 100 ms) with the mutex held, and a concurrent
  // dbg_LevelWindow waits that long too.
  listener.watcher.Stop();
}

void dbg_CloseTraceBuffer() {
  SharedBufferHandle& shared = SharedBuffer();
  // Waits for a line being appended, so the handles are not closed under a writer.
  std::lock_guard lock(shared.mutex);
  shared.buffer.Close();
}
