// The tuned form of treefill::ForEachPart: a large fill's rows are read in pieces by helper
// threads beside the calling one. Reading a row and working out what its items show takes
// about half of a large first fill, and no row's record depends on another's.

#include "TreeFill.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace treefill {

void ForEachPartParallel(size_t count, const Part& part) {
  // Below this a thread's start costs more than it saves.
  constexpr size_t kRowsPerHelper = 4096;
  constexpr size_t kMostHelpers = 3;
  const size_t cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  const size_t helpers = std::min({count / kRowsPerHelper, cores - 1, kMostHelpers});
  if (helpers == 0) {
    ForEachPartPlain(count, part);
    return;
  }
  // Small pieces taken in turn: on a busy machine a helper that gets no processor leaves its
  // share to the others rather than keeping the calling thread waiting for it.
  constexpr size_t kPieceRows = 1024;
  const size_t pieces = (count + kPieceRows - 1) / kPieceRows;
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures(helpers + 1);
  // Every piece runs, also after another one failed: a piece makes its rows' records first.
  auto take = [&](size_t runner) {
    for (size_t piece = next++; piece < pieces; piece = next++) {
      try {
        part(piece * kPieceRows, std::min(count, (piece + 1) * kPieceRows));
      } catch (...) {
        if (!failures[runner]) failures[runner] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (size_t runner = 1; runner <= helpers; ++runner) {
    try {
      threads.emplace_back(take, runner);
    } catch (...) {
      break;  // the pieces are taken by the threads there are
    }
  }
  take(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace treefill
