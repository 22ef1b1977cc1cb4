#pragma once

// Timestamps of the steps of a long load (a server's answer built, the bytes received,
// inflated, merged, the tree filled), for the end-to-end benchmark. With ZLM_PHASE_MARKS set
// in the environment, each mark is one line on standard error:
//   zlm-phase <name> <steady-clock nanoseconds> <value>
// (the steady clock is the same in every process of the machine). Unset, a mark costs one
// test of a flag read once.

#include <cstdint>

namespace phase {

bool MarksWanted();

inline bool MarksOn() {
  static const bool on = MarksWanted();
  return on;
}

void WriteMark(const char* name, int64_t value);

inline void Mark(const char* name, int64_t value = 0) {
  if (MarksOn()) WriteMark(name, value);
}

}  // namespace phase
