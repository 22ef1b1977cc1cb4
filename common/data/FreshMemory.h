#pragma once

// Fresh memory faulted in ahead of the one thread that fills it. A large database arrives as
// hundreds of megabytes of fresh pages, and faulting them in (the kernel zeroes each page, and
// a virtual machine's host may first have to back it) costs more than the decompression that
// fills them. While the caller writes from the front, helper threads fault the pages in from
// the back; what they have not reached yet the caller faults in itself. The pages' contents
// are never touched, so the helpers and the writer never race on a byte.
//
// In the plain build (ZLM_PARALLEL_PREFAULT off, or any sanitizer) the object does nothing
// and the writer faults in every page, as it would without it.

#include "data/CBaseData.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

// Memory for a large inflation, taken as the console's inflation takes it (the benchmarks'
// floors take theirs here too, so that both sides get the same pages). Small pages: on a
// virtual machine whose host takes back the guest's free 2 MB blocks, a huge page comes back
// unbacked and zeroing it costs more than faulting in small pages from the free fragments the
// host still backs, and small pages spread better over the helpers below.
CBaseData::Buffer NewInflationBuffer(size_t bytes);

class CFreshMemoryPrefault {
 public:
  // Starts the helpers for [begin, begin + bytes) when it is large enough to be worth it.
  CFreshMemoryPrefault(void* begin, size_t bytes);
  // Stops the helpers (each ends the piece it is on) and waits for them.
  ~CFreshMemoryPrefault();
  CFreshMemoryPrefault(const CFreshMemoryPrefault&) = delete;
  CFreshMemoryPrefault& operator=(const CFreshMemoryPrefault&) = delete;

  // How many helpers run (0 in the plain build, for small buffers or one core).
  size_t Helpers() const { return m_threads.size(); }
  // Whether this build faults memory in ahead (the tuned build).
  static bool Enabled();

 private:
  void Run();

  uintptr_t m_begin = 0;
  size_t m_pieces = 0;
  std::atomic<ptrdiff_t> m_next{-1};  // the next piece to fault in, counted down
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};
