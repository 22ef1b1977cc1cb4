#pragma once

// Where the tree's items, their data and the large runs of its indexes come from. Two builds:
// the tuned one (ZLM_TREE_TUNED_MEMORY) hands items out from slabs in address order and asks
// for 2 MB pages for large runs; the plain one uses new and delete and gives no hints. The
// sanitizer builds always take the plain one, so that a freed item is seen as freed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace treememory {

void* TakeItem(size_t size);
void GiveItem(void* p, size_t size);
void* TakeParam(size_t size);
void GiveParam(void* p, size_t size);

// A run of index slots (large ones lie in huge pages in the tuned build).
void* TakeRun(size_t bytes);
void GiveRun(void* p, size_t bytes);

// Room for `items` more items and their data, taken now; `fresh` gets the memory of it that
// was never handed out (the tuned build; the plain one takes none). A large fill has helper
// threads write to that memory before its items are made (TouchFresh), so that the pages are
// faulted in there and not one by one as the GUI thread makes the items.
struct CFreshRange {
  std::byte* start;
  size_t bytes;
};
void ReserveItems(size_t items, std::vector<CFreshRange>& fresh);
// Writes to every page of the range (nothing in it may be in use).
void TouchFresh(const CFreshRange& range);

// Whether this build is the tuned one.
bool Tuned();

// Asks for the cache line of p early (the tuned build; the plain one gives no hints).
inline void Prefetch(const void* p) {
#if ZLM_TREE_TUNED_MEMORY
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Asks for the cache lines of a row that hold the given byte ranges, a few rows before the
// row is read: a large table's rows lie kilobytes apart, where the processor's own fetching
// ahead does not reach (the tuned build; the plain one gives no hints).
class CRowPrefetch {
 public:
  void Add(uint32_t offset, uint32_t size);
  void operator()(const uint8_t* row) const {
#if ZLM_TREE_TUNED_MEMORY
    for (uint32_t line : m_lines) Prefetch(row + line);
#else
    (void)row;
#endif
  }

 private:
  std::vector<uint32_t> m_lines;  // offsets of the lines' first bytes
};

// An allocator over TakeRun and GiveRun, for the index slots.
template <typename T>
struct CRunAllocator {
  using value_type = T;
  CRunAllocator() = default;
  template <typename U>
  CRunAllocator(const CRunAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(TakeRun(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { GiveRun(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const CRunAllocator<U>&) const {
    return true;
  }
};

}  // namespace treememory
