#pragma once

// The items a view hands to the document's commands and to the property sheet: parallel
// arrays of item types, keys (a node's Number; empty for a server) and servers (not owned),
// the OR of the item types and the OR of their NodeTypeMask equivalents, and a stale flag
// telling that entries changed since the ORs were last accumulated.

#include "util/ItemTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKernelData;

// A list of node names shared by its copies until one of them changes it: a selection may
// name thousands of nodes, and the sheet and each of its pages keep the names they show.
class CNodeNames {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  CNodeNames() = default;
  explicit CNodeNames(std::vector<std::string> names);

  const std::vector<std::string>& Vector() const { return m_list ? *m_list : Empty(); }
  operator const std::vector<std::string>&() const { return Vector(); }
  size_t size() const { return Vector().size(); }
  bool empty() const { return Vector().empty(); }
  const std::string& operator[](size_t i) const { return Vector()[i]; }
  const std::string& front() const { return Vector().front(); }
  const_iterator begin() const { return Vector().begin(); }
  const_iterator end() const { return Vector().end(); }

  void Set(size_t i, const std::string& name) { Own()[i] = name; }
  void EraseAt(size_t i) { Own().erase(Own().begin() + long(i)); }
  void Append(const char* name) { Own().emplace_back(name); }

  friend bool operator==(const CNodeNames& a, const CNodeNames& b) {
    return a.m_list == b.m_list || a.Vector() == b.Vector();
  }
  friend bool operator==(const CNodeNames& a, const std::vector<std::string>& b) {
    return a.Vector() == b;
  }

 private:
  static const std::vector<std::string>& Empty();
  // The list to change: a copy of its own first while others share it.
  std::vector<std::string>& Own();
  std::shared_ptr<std::vector<std::string>> m_list;
};

class CNodeSelection {
 public:
  CNodeSelection();
  CNodeSelection(const CNodeSelection& other);
  CNodeSelection& operator=(const CNodeSelection& other) = default;

  // Every construction counts, copies included; the count is never reset. Caches keyed by a
  // selection use it to tell selections apart.
  static uint32_t GetInstanceCounter();

  // Appends one entry (null key: empty), ORs its type and marks the selection stale.
  void Add(uint32_t typeLow, uint32_t typeHigh, const char* key, CKernelData* server);
  void Add(ItemType type, const std::string& key, CKernelData* server);
  // Removes entry i. The type OR is made again from the entries that stay (an entry of the
  // same kind keeps its bits) and the selection is marked stale.
  void RemoveAt(int i);
  // A renamed node's entry takes its new key.
  void SetKey(int i, const std::string& key) { m_keys.Set(size_t(i), key); }
  // The first entry with exactly that type, an equal key (letter case counts) and that
  // server; -1 when none.
  int IndexOf(uint32_t typeLow, uint32_t typeHigh, const std::string& key,
              const CKernelData* server) const;
  // Recomputes the ORs: `kinds` the item-type OR, `nodeKinds` the NodeTypeMask OR (which
  // clears the stale flag). A template entry counts with its row's kind.
  void AccumulateMasks(bool kinds, bool nodeKinds);

  int GetCount() const { return int(m_types.size()); }
  bool IsEmpty() const { return m_types.empty(); }
  ItemType GetType(int i) const { return m_types[size_t(i)]; }
  const std::string& GetKey(int i) const { return m_keys[size_t(i)]; }
  CKernelData* GetServer(int i) const { return m_servers[size_t(i)]; }
  const std::vector<ItemType>& Types() const { return m_types; }
  const std::vector<std::string>& Keys() const { return m_keys.Vector(); }
  // The keys as a shared list: keeping them copies no name.
  const CNodeNames& Names() const { return m_keys; }
  const std::vector<CKernelData*>& Servers() const { return m_servers; }

  uint32_t m_kindOrLow = 0;
  uint32_t m_kindOrHigh = 0;
  uint32_t m_nodeKindOrLow = 0;
  uint32_t m_nodeKindOrHigh = 0;
  uint8_t m_stale = 1;

 private:
  std::vector<ItemType> m_types;
  CNodeNames m_keys;
  std::vector<CKernelData*> m_servers;
};
