/*
 * Tests the environment switch and formats each mark in a stack buffer, cutting lines beyond 159
 * characters.
 */
#include "trace/PhaseMarks.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace phase {

bool MarksWanted() {
  const char* value = std::getenv("ZLM_PHASE_MARKS");
  // An empty value or one starting with '0' means off, so "01" is off and "yes" is on.
  return value != nullptr && *value != '\0' && *value != '0';
}

void WriteMark(const char* name, int64_t value) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[160];
  const int n = std::snprintf(line, sizeof line, "zlm-phase %s %lld %lld\n", name,
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                              static_cast<long long>(value));
  // One write per line, so that marks of several threads never mix.
  if (n > 0)
    (void)!::write(STDERR_FILENO, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

}  // namespace phase
