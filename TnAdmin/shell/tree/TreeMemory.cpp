#include "TreeMemory.h"

#include "CTreeItem.h"
#include "CTreeItemParam.h"

#include <algorithm>
#include <new>

#if ZLM_TREE_TUNED_MEMORY
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#endif

void* CTreeItem::operator new(size_t size) { return treememory::TakeItem(size); }
void CTreeItem::operator delete(void* p, size_t size) { treememory::GiveItem(p, size); }
void* CTreeItemParam::operator new(size_t size) { return treememory::TakeParam(size); }
void CTreeItemParam::operator delete(void* p, size_t size) { treememory::GiveParam(p, size); }

void treememory::CRowPrefetch::Add(uint32_t offset, uint32_t size) {
  for (uint32_t line = offset & ~63u; line < offset + size; line += 64)
    if (std::find(m_lines.begin(), m_lines.end(), line) == m_lines.end()) m_lines.push_back(line);
}

void treememory::TouchFresh(const CFreshRange& range) {
  constexpr size_t kPage = 4096;
  for (size_t at = 0; at < range.bytes; at += kPage)
    *static_cast<volatile std::byte*>(range.start + at) = std::byte{0};
}

#if !ZLM_TREE_TUNED_MEMORY

namespace treememory {

bool Tuned() { return false; }
void ReserveItems(size_t, std::vector<CFreshRange>&) {}
void* TakeItem(size_t size) { return ::operator new(size); }
void GiveItem(void* p, size_t) { ::operator delete(p); }
void* TakeParam(size_t size) { return ::operator new(size); }
void GiveParam(void* p, size_t) { ::operator delete(p); }
void* TakeRun(size_t bytes) { return ::operator new(bytes); }
void GiveRun(void* p, size_t) { ::operator delete(p); }

}  // namespace treememory

#else

namespace treememory {
namespace {

// Slabs of blocks of one size, handed out in address order: freed blocks are reused lowest
// first, so that a fill after removals still writes its items one after another (a tree
// built from blocks scattered by earlier frees waited on memory for every item), and once no
// block is left the slabs are handed out from the start again.
template <size_t Size, size_t Align>
class CSlabs {
 public:
  static CSlabs& Instance() {
    static CSlabs* slabs = new CSlabs;  // outlives every tree
    return *slabs;
  }
  void* Take() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_live;
    if (m_freeCount > 0) {
      while (m_freeBits[m_scan] == 0) ++m_scan;
      uint64_t& word = m_freeBits[m_scan];
      const size_t bit = size_t(__builtin_ctzll(word));
      word &= word - 1;
      --m_freeCount;
      const size_t at = m_scan * 64 + bit;
      return &m_slabs[at / kPerSlab][at % kPerSlab];
    }
    if (m_used == kPerSlab) {
      if (m_inUse == m_slabs.size()) AddSlab();
      ++m_inUse;
      m_used = 0;
    }
    return &m_slabs[m_inUse - 1][m_used++];
  }
  // Slabs enough for `count` more blocks; the ones made here are fresh memory.
  void Reserve(size_t count, std::vector<CFreshRange>& fresh) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t room = m_freeCount + (kPerSlab - m_used) + (m_slabs.size() - m_inUse) * kPerSlab;
    while (room < count) {
      AddSlab();
      fresh.push_back(
          {reinterpret_cast<std::byte*>(m_slabs.back().get()), kPerSlab * sizeof(Block)});
      room += kPerSlab;
    }
  }
  void Give(void* p) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (--m_live == 0) {
      std::fill(m_freeBits.begin(), m_freeBits.end(), 0);
      m_freeCount = 0;
      m_scan = 0;
      m_inUse = 0;
      m_used = kPerSlab;
      return;
    }
    // The slab holding p: the last one starting at or before it.
    auto slab =
        std::upper_bound(m_bases.begin(), m_bases.end(), std::make_pair(uintptr_t(p), SIZE_MAX));
    --slab;
    const size_t at = slab->second * kPerSlab + (uintptr_t(p) - slab->first) / sizeof(Block);
    m_freeBits[at / 64] |= uint64_t(1) << (at % 64);
    ++m_freeCount;
    m_scan = std::min(m_scan, at / 64);
  }

 private:
  static constexpr size_t kPerSlab = 4096;  // a multiple of 64
  void AddSlab() {
    // Left unzeroed: a block is constructed over when it is handed out.
    m_slabs.push_back(std::make_unique_for_overwrite<Block[]>(kPerSlab));
    const uintptr_t base = uintptr_t(m_slabs.back().get());
    m_bases.insert(
        std::upper_bound(m_bases.begin(), m_bases.end(), std::make_pair(base, size_t(0))),
        {base, m_slabs.size() - 1});
    m_freeBits.resize(m_slabs.size() * kPerSlab / 64, 0);
  }
  struct Block {
    alignas(Align) std::byte bytes[Size];
  };
  std::mutex m_lock;
  std::vector<std::unique_ptr<Block[]> > m_slabs;
  std::vector<std::pair<uintptr_t, size_t> > m_bases;  // slab starts in address order, and slab
  size_t m_inUse = 0;                                  // slabs handed out from, the last one partly
  size_t m_used = kPerSlab;                            // blocks taken from the last slab in use
  size_t m_live = 0;
  std::vector<uint64_t> m_freeBits;  // per block of every slab: freed and not taken again
  size_t m_freeCount = 0;
  size_t m_scan = 0;  // no free block lies in a word before this one
};

// Blocks of exactly one T come from T's slabs; anything else (a derived class) from the heap.
template <typename T>
void* TakeBlock(size_t size) {
  if (size != sizeof(T)) return ::operator new(size);
  return CSlabs<sizeof(T), alignof(T)>::Instance().Take();
}

template <typename T>
void GiveBlock(void* p, size_t size) {
  if (p == nullptr) return;
  if (size != sizeof(T)) return ::operator delete(p);
  CSlabs<sizeof(T), alignof(T)>::Instance().Give(p);
}

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

bool Tuned() { return true; }
void ReserveItems(size_t items, std::vector<CFreshRange>& fresh) {
  CSlabs<sizeof(CTreeItem), alignof(CTreeItem)>::Instance().Reserve(items, fresh);
  CSlabs<sizeof(CTreeItemParam), alignof(CTreeItemParam)>::Instance().Reserve(items, fresh);
}
void* TakeItem(size_t size) { return TakeBlock<CTreeItem>(size); }
void GiveItem(void* p, size_t size) { GiveBlock<CTreeItem>(p, size); }
// Login requests are larger and rare: they come from the heap.
void* TakeParam(size_t size) { return TakeBlock<CTreeItemParam>(size); }
void GiveParam(void* p, size_t size) { GiveBlock<CTreeItemParam>(p, size); }

// Large runs of index slots lie in 2 MB pages where the system gives them: a fill writes to
// slots all over the run, and with small pages nearly every write also missed the address
// cache.
void* TakeRun(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void GiveRun(void* p, size_t bytes) {
  if (bytes < kHugePage)
    ::operator delete(p);
  else
    std::free(p);
}

}  // namespace treememory

#endif
