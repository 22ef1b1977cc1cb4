#pragma once

// Helpers shared by the benchmarks: timing, the sizes they run at, the process settings both
// sides of a comparison share (huge pages), fresh child processes of the benchmark itself,
// and raw LZO over a database message's body (the reference most figures are set against).

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "data/FreshMemory.h"
#include "link/MsgHeader.h"
#include "util/NumberArgument.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds of one run of `work`.
template <typename F>
double Seconds(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds per run of `work`: one warm-up round, then the mean of five, measured the way the
// benchmark loop measures ours (warm memory, mean of the runs).
template <typename F>
double SecondsPerRun(F&& work) {
  work();
  double total = 0;
  for (int round = 0; round < 5; ++round) total += Seconds(work);
  return total / 5;
}

// Reports `timedSeconds` over the state's iterations as a multiple of the reference.
inline void ReportRatio(benchmark::State& state, double timedSeconds, double referenceSeconds,
                        const char* name) {
  if (state.iterations() == 0 || referenceSeconds <= 0) return;
  state.counters[name] = timedSeconds / double(state.iterations()) / referenceSeconds;
}

// The node counts of ZLM_BENCH_NODES (comma-separated, each 1 to 60,000), else `defaults`.
// A bad entry ends the program: a run measuring nothing must not pass for a measurement.
inline std::vector<int> NodeSizes(const char* defaults = "10000,60000") {
  std::vector<int> sizes;
  const char* env = std::getenv("ZLM_BENCH_NODES");
  std::stringstream list(env && *env ? env : defaults);
  for (std::string item; std::getline(list, item, ',');) {
    int64_t n = 0;
    if (!ParseWholeNumber(item, 1, 60000, n)) {
      std::fprintf(stderr, "ZLM_BENCH_NODES: \"%s\" is not a node count from 1 to 60000\n",
                   item.c_str());
      std::exit(2);
    }
    sizes.push_back(int(n));
  }
  return sizes;
}

// Transparent huge pages allowed (where memory asks for them) or off in the whole process
// (PR_SET_THP_DISABLE). Both sides of a comparison run under the same setting; set it before
// either side's memory is touched.
inline void SetHugePages(bool allowed) {
  if (prctl(PR_SET_THP_DISABLE, allowed ? 0 : 1, 0, 0, 0) != 0)
    std::perror("prctl(PR_SET_THP_DISABLE)");
}

// This program's path, for starting a fresh process of it (memory figures and first runs).
inline std::string SelfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The inflated size of a database message's body (its header's origin length without the
// header).
inline size_t PlainBodySize(const uint8_t* message) {
  return size_t(ReadWire<int32_t>(message + 9)) - kDatabaseHeaderSize;
}

// Raw lzo1x_decompress_safe of a database message's body into `out` (`capacity` bytes), the
// call the console's inflation makes, with the helpers that fault a large fresh buffer's
// pages in ahead of it as they do the console's; false when the body did not inflate.
inline bool InflateBody(const uint8_t* message, size_t size, uint8_t* out, size_t capacity) {
  if (size < kDatabaseHeaderSize) return false;
  lzo_uint length = capacity;
  CFreshMemoryPrefault prefault(out, capacity);
  const int rc = lzo1x_decompress_safe(message + kDatabaseHeaderSize, size - kDatabaseHeaderSize,
                                       out, &length, nullptr);
  benchmark::DoNotOptimize(out);
  benchmark::ClobberMemory();
  return rc == LZO_E_OK;
}

// The same into memory taken as the console's inflation takes it (NewInflationBuffer: the
// same allocator and page size). The caller frees it (or keeps it, as a reload keeps its
// tables), so that its teardown is timed as ours is.
inline CBaseData::Buffer InflateLikeConsole(const uint8_t* message, size_t size) {
  const size_t plain = PlainBodySize(message);
  CBaseData::Buffer out = NewInflationBuffer(plain);
  InflateBody(message, size, out.get(), plain);
  return out;
}

}  // namespace bench
