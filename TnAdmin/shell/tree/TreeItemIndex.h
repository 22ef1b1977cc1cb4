#pragma once

// The tree's indexes (private to the tree): items found by something they carry, several to a
// key at times.

#include "CTreeItem.h"
#include "TreeMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// The items under one key: nearly always one, kept without a heap block of its own.
class CTreeItemBucket {
 public:
  void Add(CTreeItem* item) {
    if (m_first == nullptr)
      m_first = item;
    else
      m_more.push_back(item);
  }
  void Remove(CTreeItem* item) {
    m_more.erase(std::remove(m_more.begin(), m_more.end(), item), m_more.end());
    if (m_first != item) return;
    m_first = nullptr;
    if (m_more.empty()) return;
    m_first = m_more.front();
    m_more.erase(m_more.begin());
  }
  bool Empty() const { return m_first == nullptr; }
  template <typename F>
  void ForEach(F&& f) const {
    if (m_first != nullptr) f(m_first);
    for (CTreeItem* item : m_more) f(item);
  }

 private:
  CTreeItem* m_first = nullptr;
  std::vector<CTreeItem*> m_more;
};

// One open-addressed run of (hash, item) slots, so that a fill's tens of thousands of entries
// cost no block each and a lookup reads a short run of slots.
template <typename Traits>
class CTreeItemIndex {
 public:
  using Key = typename Traits::Key;
  void Add(CTreeItem* item) {
    Reserve(m_count + 1);
    Put(Traits::Hash(Traits::KeyOf(item)), item);
    ++m_count;
  }
  void Remove(CTreeItem* item) {
    if (m_slots.empty()) return;
    const size_t mask = m_slots.size() - 1;
    size_t i = Traits::Hash(Traits::KeyOf(item)) & mask;
    for (; m_slots[i].item != item; i = (i + 1) & mask)
      if (m_slots[i].item == nullptr) return;
    // Later slots of the run move up where their probe would pass the freed one.
    for (size_t j = (i + 1) & mask; m_slots[j].item != nullptr; j = (j + 1) & mask) {
      const size_t home = m_slots[j].hash & mask;
      const bool passes = i <= j ? (home <= i || home > j) : (home <= i && home > j);
      if (!passes) continue;
      m_slots[i] = m_slots[j];
      i = j;
    }
    m_slots[i] = {};
    --m_count;
  }
  void Clear() {
    m_slots.clear();
    m_count = 0;
  }
  void Reserve(size_t count) {
    if (count * 2 <= m_slots.size()) return;
    size_t size = 64;
    while (size < count * 2) size *= 2;
    std::vector<Slot, treememory::CRunAllocator<Slot>> old(size);
    old.swap(m_slots);
    for (const Slot& slot : old)
      if (slot.item != nullptr) Put(slot.hash, slot.item);
  }
  size_t Size() const { return m_count; }
  // The slot a key starts at, asked for before an item of the key is added.
  void Prefetch(const Key& key) const {
    if (!m_slots.empty()) treememory::Prefetch(&m_slots[Traits::Hash(key) & (m_slots.size() - 1)]);
  }
  template <typename F>
  void ForEach(const Key& key, F&& f) const {
    if (m_slots.empty()) return;
    const size_t hash = Traits::Hash(key), mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].item != nullptr; i = (i + 1) & mask)
      if (m_slots[i].hash == hash && Traits::Matches(m_slots[i].item, key)) f(m_slots[i].item);
  }

 private:
  struct Slot {
    size_t hash = 0;
    CTreeItem* item = nullptr;  // null: free
  };
  void Put(size_t hash, CTreeItem* item) {
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].item != nullptr) i = (i + 1) & mask;
    m_slots[i] = {hash, item};
  }
  std::vector<Slot, treememory::CRunAllocator<Slot>> m_slots;  // a power of two, at most half full
  size_t m_count = 0;
};

// By server and Number.
struct CTreeItemKeyTraits {
  using Key = std::pair<const void*, std::string_view>;
  static size_t Hash(const Key& key) {
    return std::hash<std::string_view>()(key.second) ^ (std::hash<const void*>()(key.first) << 1);
  }
  static Key KeyOf(const CTreeItem* item) { return {item->param->m_server, item->param->m_key}; }
  static bool Matches(const CTreeItem* item, const Key& key) {
    return item->param->m_server == key.first && item->param->m_key == key.second;
  }
};

// By server and UniqueID.
struct CTreeItemUidTraits {
  using Key = std::pair<const void*, int32_t>;
  static size_t Hash(const Key& key) {
    // Ids run in order: mixed, so that neighbours do not crowd one run of slots.
    uint64_t h = uint64_t(uint32_t(key.second)) ^ (uint64_t(uintptr_t(key.first)) << 32);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return size_t(h ^ (h >> 31));
  }
  static Key KeyOf(const CTreeItem* item) {
    return {item->param->m_server, item->param->m_uniqueId};
  }
  static bool Matches(const CTreeItem* item, const Key& key) {
    return item->param->m_server == key.first && item->param->m_uniqueId == key.second;
  }
};
