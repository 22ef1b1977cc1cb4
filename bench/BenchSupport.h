#pragma once

// Helpers shared by the benchmarks: same-run references are timed as the best of a few
// rounds, and figures are reported as ratios to them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds per run of `work`, best of a few rounds.
template <typename F>
double SecondsPerRun(F&& work) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Reports `timedSeconds` over the state's iterations as a multiple of the reference.
inline void ReportRatio(benchmark::State& state, double timedSeconds, double referenceSeconds,
                        const char* name) {
  if (state.iterations() == 0 || referenceSeconds <= 0) return;
  state.counters[name] = timedSeconds / double(state.iterations()) / referenceSeconds;
}

}  // namespace bench
