#pragma once

// CMainTree's own data besides the root (private to the tree).

#include "CMainTree.h"
#include "TreeFill.h"
#include "TreeItemIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct CMainTree::CState {
  uint32_t m_nextId = 1;
  int m_resetDepth = 0;
  // Items by id: ids are handed out in order and never reused, so slot id - m_firstId holds
  // the item (null once removed); a full clear starts the slots again at the next id.
  std::vector<CTreeItem*> m_byId;
  uint32_t m_firstId = 1;
  size_t m_itemCount = 0;
  size_t m_deadSlots = 0;  // leading slots known to be empty
  struct PairHash {
    size_t operator()(const std::pair<const void*, uint64_t>& p) const {
      return std::hash<uint64_t>()(p.second) ^ (std::hash<const void*>()(p.first) << 1);
    }
  };
  CTreeItemIndex<CTreeItemKeyTraits> m_byKey;
  CTreeItemIndex<CTreeItemUidTraits> m_byUid;
  // Items of a fill whose UniqueID no row names, not in m_byUid yet (CMainTree::Index).
  std::vector<CTreeItem*> m_uidLater;
  // Folders and server items by server and kind.
  std::unordered_map<std::pair<const void*, uint64_t>, CTreeItemBucket, PairHash> m_byFolderType;
  std::vector<CTreeItem*> m_selected;
  std::vector<CTreeItem*> m_copied;
  // (type, key, server) of the rows shown when a server reload began.
  CNodeSelection m_savedRows;
  std::unordered_set<std::string> m_savedIndex;
  // Lookups over each server's tables, made on first use, dropped when the tables change.
  std::unordered_map<CKernelData*, std::unique_ptr<ServerCache>> m_caches;
  std::unordered_set<const uint8_t*> m_inserting;  // zone rows being inserted
  bool m_sorting = false;
  // The server whose node table was empty when its added rows arrived (set before the merge,
  // read after it): their rows are placed by one bulk fill.
  const CKernelData* m_firstLoad = nullptr;
  std::optional<CNodeFields> m_nodeFields;  // of the last NodeBase layout asked about
};
