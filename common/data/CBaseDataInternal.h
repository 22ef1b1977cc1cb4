#pragma once

// What the files of CBaseData share and nothing else includes: the table's limits, small
// buffer and text helpers, the value index and the look-up that goes through it.

#include "data/CBaseData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace table_detail {

constexpr size_t kMaxRecords = 0xFFFF;
// Below this many rows a look-up scans; from it on it goes through an index.
constexpr int kIndexedRows = 32;
// A deletion that would move more bytes than this leaves the rows in place instead.
constexpr size_t kInPlaceBytes = size_t(256) << 10;

inline bool IsTextType(int32_t type) { return type == FT_TEXT; }

inline size_t BoundedLength(const uint8_t* text, size_t limit) {
  const void* nul = std::memchr(text, 0, limit);
  return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - text) : limit;
}

inline int CompareTextNoCase(const uint8_t* a, const uint8_t* b, size_t size) {
  return CompareFieldText(a, b, size, true);
}

inline int CompareTextExact(const uint8_t* a, const uint8_t* b, size_t size) {
  return CompareFieldText(a, b, size, false);
}

// For buffers that are copied over in full right away: no fill pass.
inline CBaseData::Buffer NewUnfilled(size_t bytes) { return CBaseData::NewBuffer(bytes); }

inline CBaseData::Buffer NewFilled(size_t bytes, uint8_t fill) {
  CBaseData::Buffer buffer = CBaseData::NewBuffer(bytes);
  std::memset(buffer.get(), fill, bytes ? bytes : 1);
  return buffer;
}

}  // namespace table_detail

// Rows by the value of one field (or of the whole key entry), as the field compares values:
// text folded the way CompareFieldValue folds it and cut the way it cuts, other types byte
// for byte. A value is known by a 32-bit hash of that form; each hash lists its rows' slots
// in ascending order. Look-ups check every row they return against the value, so the rare
// values that share a hash only share a list.
struct CBaseData::ValueIndex {
  struct Part {
    uint32_t offset;
    uint16_t size;
    bool text;
  };
  int fieldIndex = -1;  // -1: the whole key entry
  bool inKey = false;
  std::vector<Part> parts;

  // Open addressing by a 32-bit hash (0: empty), linear probing, at most half full. An
  // entry is 8 bytes so that the indexes of a large server stay in the caches. Most values
  // have one row: its slot sits in the entry; a value with more rows keeps them in a list.
  static constexpr uint32_t kList = 0x80000000u;  // in `ref`: a list number, not a slot
  struct Entry {
    uint32_t hash;
    uint32_t ref;
  };
  struct Slots {
    const uint32_t* first;
    const uint32_t* last;
    const uint32_t* begin() const { return first; }
    const uint32_t* end() const { return last; }
  };
  std::vector<Entry> entries;
  size_t used = 0;
  std::vector<std::vector<uint32_t>> lists;
  std::vector<uint32_t> freeLists;

  static uint64_t Mix(uint64_t h, const Part& part, const uint8_t* p) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    if (!part.text) {
      for (size_t i = 0; i < part.size; ++i) h = (h ^ p[i]) * kPrime;
      return h;
    }
    const size_t n = FieldTextLength(p, part.size);
    for (size_t i = 0; i < n; ++i)
      h = (h ^ uint8_t(p[i] >= 'A' && p[i] <= 'Z' ? p[i] + 32 : p[i])) * kPrime;
    return (h ^ 0x100) * kPrime;  // ends the text
  }
  static uint32_t Finish(uint64_t h) {
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return uint32_t(h) ? uint32_t(h) : 1;
  }
  // `base`: a record or key entry.
  uint32_t Hash(const uint8_t* base) const {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Part& part : parts) h = Mix(h, part, base + part.offset);
    return Finish(h);
  }
  // A single field's value, laid out over the field's size.
  uint32_t HashValue(const uint8_t* value) const {
    return Finish(Mix(0xcbf29ce484222325ull, parts.front(), value));
  }

  size_t Probe(uint32_t hash) const {
    const size_t mask = entries.size() - 1;
    size_t i = size_t(hash) & mask;
    while (entries[i].hash != 0 && entries[i].hash != hash) i = (i + 1) & mask;
    return i;
  }
  // Slots listed under the hash, ascending; empty when none.
  Slots Find(uint32_t hash) const {
    if (entries.empty()) return {nullptr, nullptr};
    const Entry& e = entries[Probe(hash)];
    if (e.hash == 0) return {nullptr, nullptr};
    if (!(e.ref & kList)) return {&e.ref, &e.ref + 1};
    const std::vector<uint32_t>& list = lists[e.ref & ~kList];
    return {list.data(), list.data() + list.size()};
  }
  // Room for `values` distinct values without growing.
  void Reserve(size_t values) {
    size_t size = 64;
    while (size < 2 * values + 2) size *= 2;
    if (used == 0 && size > entries.size()) entries.assign(size, Entry{0, 0});
  }
  void Grow() {
    std::vector<Entry> old = std::move(entries);
    entries.assign(std::max<size_t>(64, old.size() * 2), Entry{0, 0});
    for (const Entry& e : old)
      if (e.hash != 0) entries[Probe(e.hash)] = e;
  }
  void Insert(uint32_t hash, uint32_t slot) {
    if ((used + 1) * 2 > entries.size()) Grow();
    Entry& e = entries[Probe(hash)];
    if (e.hash == 0) {
      e = Entry{hash, slot};
      ++used;
      return;
    }
    if (!(e.ref & kList)) {
      if (e.ref == slot) return;
      const uint32_t held = e.ref;
      uint32_t list;
      if (freeLists.empty()) {
        list = uint32_t(lists.size());
        lists.emplace_back();
      } else {
        list = freeLists.back();
        freeLists.pop_back();
      }
      e.ref = kList | list;
      lists[list].push_back(held);
    }
    std::vector<uint32_t>& list = lists[e.ref & ~kList];
    if (list.empty() || list.back() < slot) {
      list.push_back(slot);
      return;
    }
    auto at = std::lower_bound(list.begin(), list.end(), slot);
    if (*at != slot) list.insert(at, slot);
  }
  void Erase(uint32_t hash, uint32_t slot) {
    if (entries.empty()) return;
    size_t i = Probe(hash);
    if (entries[i].hash == 0) return;
    if (!(entries[i].ref & kList)) {
      if (entries[i].ref != slot) return;
    } else {
      const uint32_t number = entries[i].ref & ~kList;
      std::vector<uint32_t>& list = lists[number];
      auto at = std::lower_bound(list.begin(), list.end(), slot);
      if (at != list.end() && *at == slot) list.erase(at);
      if (!list.empty()) return;
      freeLists.push_back(number);
    }
    // Backward-shift deletion keeps every later entry of the probe run reachable.
    const size_t mask = entries.size() - 1;
    for (size_t j = (i + 1) & mask; entries[j].hash != 0; j = (j + 1) & mask) {
      const size_t home = size_t(entries[j].hash) & mask;
      if (((j - home) & mask) >= ((j - i) & mask)) {
        entries[i] = entries[j];
        i = j;
      }
    }
    entries[i] = Entry{0, 0};
    --used;
  }
};

template <typename Holds, typename Take>
void CBaseData::FindRows(int fieldIndex, bool inKey, const uint8_t* probe, bool wholeEntry,
                         Holds holds, Take take) const {
  if (m_count < table_detail::kIndexedRows) {
    for (int i = 0; i < m_count; ++i)
      if (holds(inKey ? GetKey(i) : GetRecord(i))) take(i);
    return;
  }
  const ValueIndex* index = IndexOn(fieldIndex, inKey);
  if (index == nullptr) return;
  const uint32_t hash = wholeEntry ? index->Hash(probe) : index->HashValue(probe);
  for (uint32_t slot : index->Find(hash)) {
    // The entry is checked where it lies (another value may share the hash); its row number
    // is looked up only for a match.
    const uint8_t* base = inKey ? KeyAt(slot) : RecordAt(slot);
    if (!holds(base)) continue;
    const int row = RowOfSlot(slot);
    if (row >= 0) take(row);
  }
}
