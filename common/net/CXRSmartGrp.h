#pragma once

// An indexed group: elements in insertion order plus a hash map from a key to each
// element, so that an element can be found by key or by position. A group made with
// ownsElements deletes an element when it is removed or when the group is destroyed.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

template <typename TYPE, typename KEY>
struct CXRGrpItem {
  TYPE* element = nullptr;
  std::unique_ptr<KEY> key;  // owned copy of the key
  int index = -1;            // cached position, refreshed when found stale
};

template <typename TYPE, typename KEY, typename ARG_KEY = const KEY&>
class CXRSmartGrp {
 public:
  explicit CXRSmartGrp(bool ownsElements = false) : m_ownsElements(ownsElements) {}
  ~CXRSmartGrp() { RemoveAll(); }
  CXRSmartGrp(const CXRSmartGrp&) = delete;
  CXRSmartGrp& operator=(const CXRSmartGrp&) = delete;

  // -2 when the key is already present, -1 for a position past the end; otherwise the
  // new item's index. Position -1 appends.
  int Add(ARG_KEY key, TYPE* element, int position = -1) {
    if (m_map.find(key) != m_map.end()) return -2;
    int count = GetCount();
    if (position < 0) position = count;
    if (position > count) return -1;
    auto item = std::make_unique<Item>();
    item->element = element;
    item->key = std::make_unique<KEY>(key);
    item->index = position;
    Item* raw = item.get();
    m_items.insert(m_items.begin() + position, std::move(item));
    m_map.emplace(*raw->key, raw);
    return position;
  }

  TYPE* Find(ARG_KEY key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second->element;
  }

  int IndexOf(ARG_KEY key) {
    auto it = m_map.find(key);
    if (it == m_map.end()) return -1;
    Item* item = it->second;
    int cached = item->index;
    if (cached >= 0 && cached < GetCount() && m_items[cached]->element == item->element)
      return cached;
    for (int i = 0; i < GetCount(); ++i) {
      if (m_items[i].get() == item) {
        item->index = i;
        return i;
      }
    }
    return -1;
  }

  // 1 when an item was removed, 0 for an index out of range.
  int RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) return 0;
    std::unique_ptr<Item> item = std::move(m_items[index]);
    m_items.erase(m_items.begin() + index);
    m_map.erase(*item->key);
    if (m_ownsElements) delete item->element;
    return 1;
  }

  int Remove(ARG_KEY key) {
    int index = IndexOf(key);
    return index < 0 ? 0 : RemoveAt(index);
  }

  // Takes the element out without deleting it, whatever the ownership.
  TYPE* Detach(ARG_KEY key) {
    int index = IndexOf(key);
    if (index < 0) return nullptr;
    TYPE* element = m_items[index]->element;
    m_items[index]->element = nullptr;
    bool owns = m_ownsElements;
    m_ownsElements = false;
    RemoveAt(index);
    m_ownsElements = owns;
    return element;
  }

  TYPE* ElementAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[index]->element;
  }

  int GetCount() const { return static_cast<int>(m_items.size()); }

  void RemoveAll() {
    while (!m_items.empty()) RemoveAt(GetCount() - 1);
  }

 private:
  using Item = CXRGrpItem<TYPE, KEY>;
  std::vector<std::unique_ptr<Item>> m_items;
  std::unordered_map<KEY, Item*> m_map;
  bool m_ownsElements;
};
