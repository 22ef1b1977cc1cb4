/*
 * Holds the items picked in a view as three parallel arrays, so adding or removing an entry
 * touches all three and one index addresses the same entry in each. Both changes raise the stale
 * flag, which AccumulateMasks lowers once it has worked through the node kinds. The names sit in a
 * copy-on-write list whose changes go through Own.
 */
#include "CNodeSelection.h"

#include "CKernelData.h"
#include "NodeItemTypes.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_instances{0};
}  // namespace

CNodeNames::CNodeNames(std::vector<std::string> names)
    : m_list(std::make_shared<std::vector<std::string>>(std::move(names))) {}

// A list without storage still has to be returned by reference, so this static outlives the call.
const std::vector<std::string>& CNodeNames::Empty() {
  static const std::vector<std::string> empty;
  return empty;
}

// Without the clone a change would show up in the other holders' names. With a use count of 2,
// this object gets a new list and the other keeps the old one.
std::vector<std::string>& CNodeNames::Own() {
  if (!m_list)
    m_list = std::make_shared<std::vector<std::string>>();
  else if (m_list.use_count() > 1)
    m_list = std::make_shared<std::vector<std::string>>(*m_list);
  return *m_list;
}

CNodeSelection::CNodeSelection() { ++g_instances; }

// Written out member by member: a field added to the class must be added here too, whereas the
// defaulted assignment picks it up by itself.
CNodeSelection::CNodeSelection(const CNodeSelection& other)
    : m_kindOrLow(other.m_kindOrLow),
      m_kindOrHigh(other.m_kindOrHigh),
      m_nodeKindOrLow(other.m_nodeKindOrLow),
      m_nodeKindOrHigh(other.m_nodeKindOrHigh),
      m_stale(other.m_stale),
      m_types(other.m_types),
      m_keys(other.m_keys),
      m_servers(other.m_servers) {
  ++g_instances;
}

uint32_t CNodeSelection::GetInstanceCounter() { return g_instances.load(); }

void CNodeSelection::Add(uint32_t typeLow, uint32_t typeHigh, const char* key,
                         CKernelData* server) {
  // High word 1 and low word 4 are stored as 0x100000004.
  m_types.push_back((uint64_t(typeHigh) << 32) | typeLow);
  m_keys.Append(key ? key : "");
  m_servers.push_back(server);
  m_kindOrLow |= typeLow;
  m_kindOrHigh |= typeHigh;
  m_stale = 1;
}

void CNodeSelection::Add(ItemType type, const std::string& key, CKernelData* server) {
  Add(uint32_t(type), uint32_t(type >> 32), key.c_str(), server);
}

void CNodeSelection::RemoveAt(int i) {
  if (i < 0 || size_t(i) >= m_types.size()) return;
  m_types.erase(m_types.begin() + i);
  m_keys.EraseAt(size_t(i));
  m_servers.erase(m_servers.begin() + i);
  m_kindOrLow = 0;
  m_kindOrHigh = 0;
  for (ItemType type : m_types) {
    m_kindOrLow |= uint32_t(type);
    m_kindOrHigh |= uint32_t(type >> 32);
  }
  m_stale = 1;
}

int CNodeSelection::IndexOf(uint32_t typeLow, uint32_t typeHigh, const std::string& key,
                            const CKernelData* server) const {
  const ItemType type = (uint64_t(typeHigh) << 32) | typeLow;
  // The integer and pointer tests come first, so names are compared only for entries that already
  // match otherwise.
  for (size_t i = 0; i < m_types.size(); ++i)
    if (m_types[i] == type && m_servers[i] == server && m_keys[i] == key) return int(i);
  return -1;
}

void CNodeSelection::AccumulateMasks(bool kinds, bool nodeKinds) {
  for (size_t i = 0; i < m_types.size(); ++i) {
    if (kinds) {
      m_kindOrLow |= uint32_t(m_types[i]);
      m_kindOrHigh |= uint32_t(m_types[i] >> 32);
    }
    if (!nodeKinds) continue;
    ItemType type = m_types[i];
    const uint8_t* row =
        m_servers[i] ? m_servers[i]->FindRecord(m_keys[i], kNodeBaseTableId) : nullptr;
    if (type == ITEM_TEMPLATE) type = NodeItemType(row, m_servers[i]);
    const uint64_t mask =
        NodeTypeMaskOfItemType(uint32_t(type), uint32_t(type >> 32), false, m_servers[i], row);
    m_nodeKindOrLow |= uint32_t(mask);
    m_nodeKindOrHigh |= uint32_t(mask >> 32);
  }
  if (nodeKinds) m_stale = 0;
}
