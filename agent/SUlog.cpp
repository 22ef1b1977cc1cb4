/*
 * Formats a line into a fixed buffer, traces it, then passes lines that qualify to the one server
 * link all logs share.
 */
#include "SUlog.h"

#include "SU_ZLM.h"

#include "trace/DebugTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {
std::atomic<SU_ZLM*> g_link{nullptr};
}

SUlog::SUlog(int module) : m_module(module) {}

SUlog::~SUlog() = default;

void SUlog::SetServerLink(SU_ZLM* link) { g_link = link; }

SU_ZLM* SUlog::GetServerLink() { return g_link.load(); }

int16_t SUlog::SeverityOfLevel(unsigned level) { return level == 1 ? 4 : level == 2 ? 2 : 1; }

void SUlog::Log(unsigned level, int32_t code, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(line, kMaxText + 1, format ? format : "", args);
  va_end(args);
  // vsnprintf returns the length the full text would have had: 600 is cut to 509, and the blank,
  // line feed and null then fill line[509] to line[511].
  size_t length = written < 0 ? 0 : std::min<size_t>(size_t(written), kMaxText);
  line[length++] = ' ';
  line[length++] = '\n';
  line[length] = '\0';
  dbg_PrintModule(m_module, level, "%s", line);
  if (!m_forward || code < kFirstEventCode) return;
  SU_ZLM* link = g_link.load();
  if (link == nullptr) return;
  link->AddEvent(SeverityOfLevel(level), code, line);
}
