// The tuned form of treefill::ForEachPart: a large fill's rows are read in pieces by helper
// threads beside the calling one. Reading a row and working out what its items show takes
// about half of a large first fill, and no row's record depends on another's.

#include "TreeFill.h"

#include <algorithm>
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
  const size_t pieces = helpers + 1;
  std::vector<std::exception_ptr> failures(pieces);
  auto run = [&](size_t piece) {
    const size_t first = count * piece / pieces, last = count * (piece + 1) / pieces;
    try {
      part(first, last);
    } catch (...) {
      failures[piece] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  // Every piece runs, on a thread of its own or, where none can be had, here.
  for (size_t piece = 1; piece < pieces; ++piece) {
    try {
      threads.emplace_back(run, piece);
    } catch (...) {
      run(piece);
    }
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace treefill
