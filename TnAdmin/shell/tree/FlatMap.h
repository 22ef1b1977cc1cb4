#pragma once

// A map of a fixed number of entries known beforehand (private to the tree): open addressing
// over a power of two of slots at most half full, so that tens of thousands of entries cost
// no heap block each and a lookup reads one or two neighbouring slots. Keys are integers or
// pointers; the first value put for a key stays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

template <typename Key, typename Value>
class CFlatMap {
 public:
  void Reserve(size_t count) {
    size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    m_slots.assign(slots, {});
  }
  // Keeps the value there is for the key; the map must have room (Reserve).
  void Put(Key key, Value value) {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = Home(key, mask);; at = (at + 1) & mask) {
      if (!m_slots[at].used) {
        m_slots[at] = {key, value, true};
        return;
      }
      if (m_slots[at].key == key) return;
    }
  }
  const Value* Find(Key key) const {
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = Home(key, mask); m_slots[at].used; at = (at + 1) & mask)
      if (m_slots[at].key == key) return &m_slots[at].value;
    return nullptr;
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool used = false;
  };
  static size_t Home(Key key, size_t mask) {
    const uint64_t h = uint64_t(key) * 0x9E3779B97F4A7C15ull;
    return size_t(h >> 32) & mask;
  }
  std::vector<Slot> m_slots;
};

template <typename T, typename Value>
class CFlatMap<T*, Value> {
 public:
  void Reserve(size_t count) { m_map.Reserve(count); }
  void Put(T* key, Value value) { m_map.Put(uintptr_t(key), value); }
  const Value* Find(T* key) const { return m_map.Find(uintptr_t(key)); }

 private:
  CFlatMap<uintptr_t, Value> m_map;
};
