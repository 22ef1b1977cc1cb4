#include "data/FreshMemory.h"

#include <sys/mman.h>

#include <algorithm>

#ifndef ZLM_PARALLEL_PREFAULT
#define ZLM_PARALLEL_PREFAULT 0
#endif

namespace {

// 4 MB at a time; below 64 MB the helpers' start costs more than they save.
constexpr size_t kPiece = size_t(4) << 20;
constexpr size_t kWorthIt = size_t(64) << 20;
constexpr unsigned kMaxHelpers = 3;

}  // namespace

CBaseData::Buffer NewInflationBuffer(size_t bytes) { return CBaseData::NewBuffer(bytes); }

bool CFreshMemoryPrefault::Enabled() { return ZLM_PARALLEL_PREFAULT != 0; }

CFreshMemoryPrefault::CFreshMemoryPrefault(void* begin, size_t bytes) {
#if ZLM_PARALLEL_PREFAULT && defined(MADV_POPULATE_WRITE)
  if (begin == nullptr || bytes < kWorthIt) return;
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers = std::min(kMaxHelpers, cores > 1 ? cores - 1 : 0u);
  if (helpers == 0) return;
  // Whole pieces only, inside the buffer: the ends are the writer's.
  m_begin = (uintptr_t(begin) + kPiece - 1) & ~(kPiece - 1);
  const uintptr_t end = (uintptr_t(begin) + bytes) & ~(kPiece - 1);
  if (end <= m_begin) return;
  m_pieces = (end - m_begin) / kPiece;
  m_next.store(ptrdiff_t(m_pieces) - 1, std::memory_order_relaxed);
  try {
    for (unsigned i = 0; i < helpers; ++i) m_threads.emplace_back([this] { Run(); });
  } catch (...) {
    // No thread: the writer faults the rest in itself.
  }
#else
  (void)begin;
  (void)bytes;
#endif
}

CFreshMemoryPrefault::~CFreshMemoryPrefault() {
  m_stop.store(true, std::memory_order_relaxed);
  for (std::thread& t : m_threads) t.join();
}

void CFreshMemoryPrefault::Run() {
#if defined(MADV_POPULATE_WRITE)
  while (!m_stop.load(std::memory_order_relaxed)) {
    const ptrdiff_t piece = m_next.fetch_sub(1, std::memory_order_relaxed);
    if (piece < 0) return;
    // Faults in what is not there yet and leaves what is; an older kernel refuses the
    // advice, and the writer faults everything in itself.
    if (madvise(reinterpret_cast<void*>(m_begin + size_t(piece) * kPiece), kPiece,
                MADV_POPULATE_WRITE) != 0)
      return;
  }
#endif
}
