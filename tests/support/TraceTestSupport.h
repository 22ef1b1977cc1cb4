#pragma once

// Shared set-up of the trace tests: private shared-buffer names, captured debugger output,
// a clean trace registry and the console's module table at level 0.

#include "trace/DebugTrace.h"
#include "RegistryStore.h"
#include "TraceSharedBuffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace tracetest {

inline const char* const kLevelsKey = "SOFTWARE\\RLX\\Debug\\user";
inline const char* const kFormatKey = "SOFTWARE\\RLX\\util\\Tnmon";
inline const char* const kConsoleModules[] = {"TnAdmin", "Main", "MainView", "Monitoring",
                                              "DBOut",   "DBIn", "Network",  "RCI"};

inline std::mutex g_outputMutex;
inline std::vector<std::string> g_output;

inline void CaptureSink(const char* text) {
  std::lock_guard lock(g_outputMutex);
  g_output.emplace_back(text);
}

inline std::vector<std::string> TakeOutput() {
  std::lock_guard lock(g_outputMutex);
  std::vector<std::string> out;
  out.swap(g_output);
  return out;
}

inline std::vector<std::string> Output() {
  std::lock_guard lock(g_outputMutex);
  return g_output;
}

// Polls a condition (10 ms steps) until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline void SetModuleLevel(const std::string& program, const std::string& module, uint32_t level) {
  CRegistryKey key;
  ASSERT_TRUE(
      key.Create(RegHive::LocalMachine, std::string(kLevelsKey) + "\\" + program + "\\" + module));
  ASSERT_TRUE(key.WriteDword("DebugLevel", level));
}

inline void SetFormat(char indentChar, uint32_t indentLen, uint32_t headerLen) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, kFormatKey));
  ASSERT_TRUE(key.WriteString("IndentChar", std::string(1, indentChar)));
  ASSERT_TRUE(key.WriteDword("IndentLen", indentLen));
  ASSERT_TRUE(key.WriteDword("HeaderLen", headerLen));
  dbg_UpdateAllDebugLevels();
}

struct ParsedLine {
  std::string sequenceField;  // as printed, with its padding
  long sequence = 0;
  long tick = 0;
  unsigned pid = 0;
  unsigned tid = 0;
  unsigned level = 0;
  std::string rest;  // header, indentation and text
  size_t restStart = 0;
};

inline std::optional<ParsedLine> Parse(const std::string& line) {
  static const std::regex kPrefix(
      R"(^( *\d+)\* *(\d+)\*([ 0-9A-F]{3})\.([ 0-9A-F]{3}): \[(\d+)\])");
  std::smatch m;
  if (!std::regex_search(line, m, kPrefix)) return std::nullopt;
  ParsedLine p;
  p.sequenceField = m[1];
  p.sequence = std::stol(m[1]);
  p.tick = std::stol(m[2]);
  p.pid = static_cast<unsigned>(std::stoul(m[3], nullptr, 16));
  p.tid = static_cast<unsigned>(std::stoul(m[4], nullptr, 16));
  p.level = static_cast<unsigned>(std::stoul(m[5]));
  p.restStart = static_cast<size_t>(m.length(0));
  p.rest = line.substr(p.restStart);
  return p;
}

// The trace set-up of TraceFixture for tests whose fixture derives from something else:
// private buffer names, captured output, the console's table with every module at 0, the
// default line format. Undone when the object goes.
class TraceCapture {
 public:
  TraceCapture() {
    static std::atomic<int> counter{0};
    const std::string suffix =
        "_zlmtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    setenv("ZLM_TRACE_NAME_SUFFIX", suffix.c_str(), 1);
    CTraceSharedBuffer::Unlink();
    dbg_CloseTraceBuffer();
    dbg_SetModuleTable(nullptr);
    RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE\\RLX");
    SetFormat('.', 3, 20);
    for (const char* module : kConsoleModules) dbg_SetLevel(module, 0);
    dbg_SetOutputSink(CaptureSink);
    TakeOutput();
  }
  ~TraceCapture() {
    dbg_SetOutputSink(nullptr);
    for (const char* module : kConsoleModules) dbg_SetLevel(module, 0);
    dbg_CloseTraceBuffer();
    CTraceSharedBuffer::Unlink();
    unsetenv("ZLM_TRACE_NAME_SUFFIX");
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
};

class TraceFixture : public ::testing::Test {
 protected:
  void SetUp() override { m_capture.emplace(); }
  void TearDown() override { m_capture.reset(); }

 private:
  std::optional<TraceCapture> m_capture;
};

// A captured line of the console's table as a reader of the trace sees it: the module,
// the level and the text behind the header (format 20, depth 0).
struct ConsoleLine {
  std::string module;
  unsigned level = 0;
  std::string text;
  bool operator==(const ConsoleLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ConsoleLine& line) {
  return out << line.module << "@" << line.level << ": " << line.text;
}

// The captured lines so far (taken), in order; lines of other programs are left out.
inline std::vector<ConsoleLine> TakeConsoleLines() {
  std::vector<ConsoleLine> lines;
  for (const std::string& raw : TakeOutput()) {
    const auto parsed = Parse(raw);
    if (!parsed || parsed->rest.size() < 21 || parsed->rest.rfind("TnAdmin-", 0) != 0) continue;
    const std::string header = parsed->rest.substr(0, 21);
    ConsoleLine line;
    line.module = header.substr(8, header.find(' ') - 8);
    line.level = parsed->level;
    line.text = parsed->rest.substr(21);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tracetest
