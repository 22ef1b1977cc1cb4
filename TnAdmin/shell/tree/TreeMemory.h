#pragma once

// Where the tree's items, their data and the large runs of its indexes come from. Two builds:
// the tuned one (ZLM_TREE_TUNED_MEMORY) hands items out from slabs in address order and asks
// for 2 MB pages for large runs; the plain one uses new and delete and gives no hints. The
// sanitizer builds always take the plain one, so that a freed item is seen as freed.

#include <cstddef>

namespace treememory {

void* TakeItem(size_t size);
void GiveItem(void* p, size_t size);
void* TakeParam(size_t size);
void GiveParam(void* p, size_t size);

// A run of index slots (large ones lie in huge pages in the tuned build).
void* TakeRun(size_t bytes);
void GiveRun(void* p, size_t bytes);

// Whether this build is the tuned one (told in the benchmark's output).
bool Tuned();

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
