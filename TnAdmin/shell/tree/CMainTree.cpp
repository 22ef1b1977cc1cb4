/*
 * Builds and updates the console's main tree from the servers' tables and tells an observer of
 * each change. A node row becomes a record; PlaceNode finds its zone, walks the constant placement
 * table to make the folders and devices above it, inserts the item and adds a second one below its
 * bandwidth group. Indexes by id, key, unique id and folder type serve FindItem and must follow
 * every insert, removal and key change. Database messages arrive twice, before and after the
 * stored tables are merged, and each handler relies on its side of that merge. While the reset
 * depth is above zero the observer hears nothing.
 */
#include "CMainTree.h"

#include "MainTreeState.h"
#include "MainTreeTable.h"
#include "TreeFill.h"

#include "CKernelData.h"
#include "CaptionFolding.h"
#include "CNodeStatus.h"
#include "DocumentHints.h"
#include "ItemNames.h"
#include "NodeItemTypes.h"

#include "data/CBaseData.h"
#include "messages/StatusTables.h"
#include "trace/DebugTrace.h"
#include "util/AdminUtilities.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <forward_list>
#include <functional>
#include <locale.h>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <strings.h>

namespace {

constexpr int16_t kAdministrativeGroupsTableId = 4;
constexpr int16_t kAppUpgradeTableId = 7;
constexpr int16_t kBWGroupTableId = 16;
constexpr int16_t kHuntingGroupsDirTableId = 59;
constexpr int16_t kLoginStatusTableId = 71;
constexpr int16_t kDeskTopUserTableId = 120;
constexpr int16_t kZRTHWGeneralTableId = 126;
constexpr int16_t kRoutingLocationsTableId = 89;
constexpr int16_t kTolvanTableId = 103;

constexpr ItemType kGroupsFolder = ITEM_GROUP_FLAG | ITEM_GROUP;
constexpr ItemType kSystemItemsFolder = ITEM_GROUP_FLAG | ITEM_SYSTEM_ITEMS;
constexpr ItemType kLoginRequestsFolder = ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST;
constexpr ItemType kBandwidthGroupsFolder = ITEM_GROUP_FLAG | ITEM_BANDWIDTH_GROUP;
constexpr ItemType kZonesFolder = ITEM_GROUP_FLAG | ITEM_ZONE;
constexpr ItemType kGatewaysFolder = ITEM_GROUP_FLAG | ITEM_GATEWAY;
constexpr ItemType kAccordGatewaysFolder = ITEM_GROUP_FLAG | ITEM_ACCORD_GATEWAY;
constexpr uint64_t kBandwidthGroupNodeBit = 1ull << 53;

// Key() returns a reference, so an item without a param needs an empty string that outlives the
// call.
const std::string kEmpty;

const CBaseData* Nodes(const CKernelData* server) {
  return server ? server->GetTable(kNodeBaseTableId) : nullptr;
}

// A field of a row of any table, by name: the document's readers, which remember where the
// field lies while the table's layout holds.
std::string Text(const CBaseData* table, const uint8_t* row, const char* field) {
  return CKernelData::RowText(table, row, field);
}
int64_t Int(const CBaseData* table, const uint8_t* row, const char* field) {
  return CKernelData::RowInt(table, row, field);
}

// The resource text is itself the format, so its placeholders must take long arguments, in the
// order given here. Results longer than 255 bytes are cut by snprintf.
std::string Printf(unsigned id, long a) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadResString(id).c_str(), a);
  return buffer;
}
std::string Printf(unsigned id, long a, long b) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadResString(id).c_str(), a, b);
  return buffer;
}

// A key component of a received row's old key as text.
std::string KeyText(const CBaseData* table, int row, const char* field) {
  // The old key is read from the message and not from the row, because an update may have changed
  // the key fields themselves. A field that is not part of the key, or that would run past its
  // end, gives an empty text: offset 2 and size 20 do not fit a key of 16 bytes.
  const int offset = table->GetKeyComponentOffset(field);
  const int index = table->GetFieldIndex(field);
  if (offset < 0 || index < 0) return {};
  const uint16_t size = table->GetFieldSizeByIndex(index);
  if (uint64_t(offset) + size > table->GetKeyLength()) return {};
  const char* p = reinterpret_cast<const char*>(table->GetKey(row) + offset);
  return std::string(p, FieldTextLength(reinterpret_cast<const uint8_t*>(p), size));
}
// Copied with memcpy because a key component may lie at an unaligned address. All eight bytes must
// be inside the key: offset 4 passes with a key length of 12 and gives 0 with 11.
int64_t KeyInt64(const CBaseData* table, int row, const char* field) {
  const int offset = table->GetKeyComponentOffset(field);
  if (offset < 0 || uint64_t(offset) + 8 > table->GetKeyLength()) return 0;
  int64_t v = 0;
  std::memcpy(&v, table->GetKey(row) + offset, 8);
  return v;
}

// The kinds on the way from a top of kind topType down to the item of placement table row r,
// topmost first: a function of the constant table, worked out once per row and top kind.
const std::vector<ItemType>& PlacementChain(size_t r, ItemType topType) {
  thread_local std::map<std::pair<size_t, ItemType>, std::vector<ItemType>> chains;
  // Rows of one kind come one after another: the last answer first.
  thread_local struct {
    size_t r = SIZE_MAX;
    ItemType topType = 0;
    const std::vector<ItemType>* chain = nullptr;
  } last;
  // The one-entry memory and the map are thread_local, so threads that ask at the same time share
  // nothing and need no lock.
  if (last.chain != nullptr && last.r == r && last.topType == topType) return *last.chain;
  auto found = chains.find({r, topType});
  if (found != chains.end()) {
    // Keeping a pointer into the map is sound because std::map does not move its entries when
    // others are added. For the same reason callers may hold the returned reference across further
    // calls.
    last = {r, topType, &found->second};
    return found->second;
  }
  size_t count = 0;
  const MainTreeTableRow* table = MainTreeTable(count);
  std::vector<ItemType> chain;
  // The climb starts at the row's parent and ends at topType, at parent 0 or at a kind without a
  // row. For server, folder A, device B, item it collects B then A, and the reverse below turns
  // that into A, B. When topType is not met on the way, the chain runs to the top of the table and
  // can hold the server kind itself. The size test ends a table whose parents loop.
  for (ItemType parent = table[r].parent;
       parent != topType && parent != 0 && chain.size() < count;) {
    chain.push_back(parent);
    const int next = MainTreeTableRowOf(parent);
    parent = next < 0 ? 0 : table[next].parent;
  }
  std::reverse(chain.begin(), chain.end());
  return chains.emplace(std::make_pair(r, topType), std::move(chain)).first->second;
}

// The placement table rows of an item kind, in table order: the table is constant, so its
// rows are grouped by kind once.
const std::vector<size_t>& PlacementRowsOf(ItemType type) {
  // Every row of a fill asks: kinds are looked up by slot, not hashed. The table's kinds are
  // single kinds, so a value without a slot has no rows.
  static const std::array<std::vector<size_t>, kKindSlots> rows = [] {
    std::array<std::vector<size_t>, kKindSlots> bySlot;
    size_t count = 0;
    const MainTreeTableRow* table = MainTreeTable(count);
    for (size_t r = 0; r < count; ++r)
      if (const int slot = KindSlot(table[r].item); slot >= 0) bySlot[size_t(slot)].push_back(r);
    return bySlot;
  }();
  static const std::vector<size_t> kNone;
  // The rows are static, so PlaceNode can keep iterating over the returned list while placing a
  // zone or group calls back into this function.
  const int slot = KindSlot(type);
  return slot >= 0 ? rows[size_t(slot)] : kNone;
}

// Whether some placement of a kind passes a folder captioned from the node's product (any
// top: a few more than needed are read, never fewer).
bool PlacementNeedsProduct(ItemType type) {
  static const std::array<bool, kKindSlots> needs = [] {
    std::array<bool, kKindSlots> bySlot{};
    size_t count = 0;
    const MainTreeTableRow* table = MainTreeTable(count);
    for (size_t r = 0; r < count; ++r) {
      const int slot = KindSlot(table[r].item);
      if (slot < 0) continue;
      size_t steps = 0;
      // The climb ignores where a chain would be cut, so it covers every possible top. The
      // gateways folder counts as well when its Accord counterpart is captioned from the product,
      // because PlaceByTableRow may put that folder in its place. The step count ends a parent
      // loop in the table.
      for (ItemType parent = table[r].parent; parent != 0 && steps++ < count;) {
        if (FolderCaptionFromRow(parent) ||
            (parent == kGatewaysFolder && FolderCaptionFromRow(kAccordGatewaysFolder)))
          bySlot[size_t(slot)] = true;
        const int next = MainTreeTableRowOf(parent);
        parent = next < 0 ? 0 : table[next].parent;
      }
    }
    return bySlot;
  }();
  const int slot = KindSlot(type);
  return slot >= 0 && needs[size_t(slot)];
}

}  // namespace

const std::string& CTreeItem::Key() const { return param ? param->m_key : kEmpty; }

// Lookups over one server's tables, each part made on first use, all dropped whenever the
// tables may have changed.
struct CMainTree::ServerCache {
  // The read flags, not the maps, tell whether a part was made: a server without rows has empty
  // maps and is still not read again.
  bool nodesRead = false;
  std::unordered_map<int32_t, const uint8_t*> byUid;  // the first row of an id
  // The row pointers here point into the server's node table and are good only as long as that
  // table is unchanged, which is why a table hint drops the whole cache.
  std::unordered_map<int32_t, std::vector<const uint8_t*>> byBWGroup;
  bool groupsRead = false;
  // Holds one group per member, the first named in the table, and so gives GroupPath a single way
  // up. The other two maps keep every membership.
  std::unordered_map<std::string, std::string> firstGroupOf;
  std::unordered_map<std::string, std::vector<std::string>> membersOf;
  std::unordered_map<std::string, std::vector<std::string>> groupsOf;
};

CMainTree::CMainTree(IMainTreeDocument* document)
    : m_document(document), m_state(std::make_unique<CState>()) {}
CMainTree::~CMainTree() = default;

size_t CMainTree::ItemCount() const { return m_state->m_itemCount; }
const std::vector<CTreeItem*>& CMainTree::Selection() const { return m_state->m_selected; }

void CMainTree::DropCaches() { m_state->m_caches.clear(); }

void CMainTree::DropCache(CKernelData* server) { m_state->m_caches.erase(server); }

// The caller names the parts it needs and the missing ones are read now. The reference dies with
// DropCache or DropCaches, so a caller that places nodes while it walks a list from here must
// consider whether the cache can go meanwhile.
CMainTree::ServerCache& CMainTree::Cache(CKernelData* server, bool nodes, bool groups) {
  auto& slot = m_state->m_caches[server];
  if (!slot) slot = std::make_unique<ServerCache>();
  if (nodes && !slot->nodesRead) ReadNodeLookups(server, *slot);
  if (groups && !slot->groupsRead) ReadGroupLookups(server, *slot);
  return *slot;
}

void CMainTree::ReadNodeLookups(CKernelData* server, ServerCache& cache) {
  // Set before the table is looked at: a server without a node table counts as read and gives
  // empty lookups until the cache is dropped.
  cache.nodesRead = true;
  const CBaseData* nodes = Nodes(server);
  if (nodes == nullptr) return;
  const CNodeFields& fields = NodeFields(nodes);
  const int count = nodes->GetRecordCount();
  cache.byUid.reserve(size_t(count));
  // The two ids alone: the rest of a record (its Number, its kind) is not asked for here.
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    const int32_t uid = fields.uid.index >= 0 ? int32_t(FieldInt(row, fields.uid)) : -1;
    const int32_t bw = fields.bwGroup.index >= 0 ? int32_t(FieldInt(row, fields.bwGroup)) : -1;
    // emplace keeps the first row of an id, so a duplicate further down the table is ignored.
    // Without an id field every row lands under -1, which NodeByUid refuses before it looks here.
    cache.byUid.emplace(uid, row);
    if (bw != -1) cache.byBWGroup[bw].push_back(row);
  }
}

void CMainTree::ReadGroupLookups(CKernelData* server, ServerCache& cache) {
  cache.groupsRead = true;
  const CBaseData* groups = server ? server->GetTable(kAdministrativeGroupsTableId) : nullptr;
  if (groups == nullptr) return;
  for (int i = 0; i < groups->GetRecordCount(); ++i) {
    const std::string group = Text(groups, groups->GetRecord(i), "AdministrativeGroupNumber");
    const std::string member = Text(groups, groups->GetRecord(i), "MemberNumber");
    // emplace again keeps the first group of a member, while the two lists below collect
    // duplicates as they come, in table order.
    cache.firstGroupOf.emplace(member, group);
    cache.membersOf[group].push_back(member);
    cache.groupsOf[member].push_back(group);
  }
}

const CNodeFields& CMainTree::NodeFields(const CBaseData* nodes) {
  static const CNodeFields kNone(nullptr);
  if (nodes == nullptr) return kNone;
  std::optional<CNodeFields>& fields = m_state->m_nodeFields;
  // One set of field places is kept for the whole tree and is worked out again when the table's
  // layout stamp differs from the one it was made for. A reference returned earlier then shows the
  // new places, so it should not be carried over to a table of another layout.
  if (!fields || fields->stamp != nodes->GetLayoutStamp()) fields.emplace(nodes);
  return *fields;
}

// The returned record is the caller's scratch. It lives as long as that variable and is
// overwritten by the next read into it.
CNodeRecord& CMainTree::NodeRecord(CKernelData* server, const uint8_t* row, CNodeRecord& scratch) {
  scratch = ReadNodeRecord(NodeFields(Nodes(server)), server, row);
  return scratch;
}

// Answers from the running fill when it is for this server, and then the pointer is the fill's own
// record, whose changes last for the whole fill. Otherwise the row found through the cache is read
// into scratch. The id -1 means no node, so a root's parent gives null at once.
CNodeRecord* CMainTree::NodeByUid(CKernelData* server, int32_t uid, CNodeRecord& scratch) {
  if (uid == -1) return nullptr;
  if (m_fill != nullptr && m_fill->Server() == server) return m_fill->ByUid(uid);
  const auto& byUid = Cache(server, true, false).byUid;
  const auto row = byUid.find(uid);
  if (row == byUid.end()) return nullptr;
  scratch = ReadNodeRecord(NodeFields(Nodes(server)), server, row->second);
  return &scratch;
}

CNodeRecord* CMainTree::ZoneOf(CKernelData* server, const CNodeRecord& node, CNodeRecord& scratch) {
  const CBaseData* nodes = Nodes(server);
  const int limit = nodes != nullptr ? nodes->GetRecordCount() : 0;
  // Bounded by the row count: a parent chain that loops ends without a zone.
  CNodeRecord* up = NodeByUid(server, node.parentUid, scratch);
  for (int steps = 0; up != nullptr && steps <= limit; ++steps) {
    if (up->mask == 4) return up;
    // The parent id is copied out first: up usually points at scratch, which the next NodeByUid
    // overwrites. The search begins at the parent, so a zone is not found as its own zone, only
    // the one around it.
    const int32_t next = up->parentUid;
    up = NodeByUid(server, next, scratch);
  }
  return nullptr;
}

bool CMainTree::Passes(ItemType type, const std::string& key, CKernelData* server) const {
  // Groups and bandwidth groups are shown whatever the filter says; their members are still put to
  // it one by one. Every other kind is asked for as a selection of one node.
  if (type == ITEM_GROUP || type == ITEM_BANDWIDTH_GROUP || m_document == nullptr) return true;
  if (m_document->GetViewFilterId() <= 1) return true;  // the entire system
  CNodeSelection selection;
  selection.Add(type, key, server);
  return m_document->FilterPasses(selection);
}

// ---------------------------------------------------------------------------------------
// Indexes

CTreeItem* CMainTree::ItemById(uint32_t id) const {
  const CState& s = *m_state;
  // Ids map to slots by subtracting the id of slot 0: with m_firstId 1000, id 1003 is slot 3. The
  // first test keeps 999 from wrapping round in the unsigned subtraction. A slot of a removed item
  // holds null, so the lookup also tells whether an id is still in the tree.
  if (id < s.m_firstId || id - s.m_firstId >= s.m_byId.size()) return nullptr;
  return s.m_byId[id - s.m_firstId];
}

void CMainTree::Index(CTreeItem* item) {
  CState& s = *m_state;
  const size_t slot = item->id - s.m_firstId;
  // Ids only grow, so a new item extends the list at its end. Slots skipped by the resize stay
  // null and read as removed items.
  if (slot >= s.m_byId.size()) s.m_byId.resize(slot + 1, nullptr);
  if (s.m_byId[slot] == nullptr) ++s.m_itemCount;
  s.m_byId[slot] = item;
  const CTreeItemParam* p = item->param.get();
  if (!p->m_key.empty()) s.m_byKey.Add(item);
  if (p->m_uniqueId != -1) {
    // During a fill only the ids some row names (groups, devices, zones) are looked up: the
    // others are indexed in one pass, where their scattered slots are written side by side.
    if (m_fill != nullptr && m_fill->Server() == p->m_server &&
        m_fill->ByUid(p->m_uniqueId) == nullptr)
      s.m_uidLater.push_back(item);
    else
      s.m_byUid.Add(item);
  }
  // Only folders and servers are indexed by kind, because FindItemWalk asks this index for nothing
  // else. Ordinary nodes are found by key or unique id.
  if (item->IsFolder() || p->m_type == ITEM_SERVER)
    s.m_byFolderType[{p->m_server, p->m_type}].Add(item);
}

void CMainTree::IndexLaterUids() const {
  std::vector<CTreeItem*>& later = m_state->m_uidLater;
  // From the back, each one taken off the list once it is in: a failure leaves the rest for
  // the next lookup.
  while (!later.empty()) {
    // The item prefetched is the one that comes up kIndexAhead rounds later, counted from the back
    // because that is the end being taken off. Near the front of the list there is none left and
    // the step is skipped.
    if (later.size() > kIndexAhead) {
      const CTreeItemParam* ahead = later[later.size() - 1 - kIndexAhead]->param.get();
      m_state->m_byUid.Prefetch({ahead->m_server, ahead->m_uniqueId});
    }
    m_state->m_byUid.Add(later.back());
    later.pop_back();
  }
}

// The bucket goes with its last item, so kinds that are no longer shown leave no entries behind in
// the map.
template <typename Map, typename Key>
static void EraseFrom(Map& map, const Key& key, CTreeItem* item) {
  auto it = map.find(key);
  if (it == map.end()) return;
  it->second.Remove(item);
  if (it->second.Empty()) map.erase(it);
}

// Must run while the item, its param and its key are still intact, since the indexes find their
// entries through them. Besides the indexes it clears the running fill's memory, the selection and
// the copied items, all of which hold plain pointers to items.
void CMainTree::Unindex(CTreeItem* item) {
  if (m_fill != nullptr) m_fill->ForgetItem(item);
  if (ItemById(item->id) == item) {
    m_state->m_byId[item->id - m_state->m_firstId] = nullptr;
    --m_state->m_itemCount;
  }
  // The slots before the oldest live item are given back once they are the larger part.
  while (m_state->m_deadSlots < m_state->m_byId.size() &&
         m_state->m_byId[m_state->m_deadSlots] == nullptr)
    ++m_state->m_deadSlots;
  // With 2048 slots of which the first 1024 are dead, the dead ones are erased and m_firstId grows
  // by 1024, so every live id still maps to its item. Waiting until at least half the list is dead
  // keeps the cost of moving the rest small per removal.
  if (m_state->m_deadSlots >= 1024 && m_state->m_deadSlots * 2 >= m_state->m_byId.size()) {
    m_state->m_byId.erase(m_state->m_byId.begin(),
                          m_state->m_byId.begin() + std::ptrdiff_t(m_state->m_deadSlots));
    m_state->m_firstId += uint32_t(m_state->m_deadSlots);
    m_state->m_deadSlots = 0;
  }
  const CTreeItemParam* p = item->param.get();
  if (!p->m_key.empty()) m_state->m_byKey.Remove(item);
  if (p->m_uniqueId != -1) {
    // The item may still be waiting in the list of ids to index later. It has to be in the index
    // before it can be removed from it; otherwise the list would keep a pointer to an item about
    // to be destroyed.
    IndexLaterUids();
    m_state->m_byUid.Remove(item);
  }
  if (item->IsFolder() || p->m_type == ITEM_SERVER)
    EraseFrom(m_state->m_byFolderType, std::make_pair((const void*)p->m_server, p->m_type), item);
  m_state->m_selected.erase(
      std::remove(m_state->m_selected.begin(), m_state->m_selected.end(), item),
      m_state->m_selected.end());
  m_state->m_copied.erase(std::remove(m_state->m_copied.begin(), m_state->m_copied.end(), item),
                          m_state->m_copied.end());
}

// Takes a whole branch out of the indexes, children before parent, but leaves the tree itself
// alone: the caller erases the owning pointers afterwards.
void CMainTree::UnindexSubtree(CTreeItem* item) {
  for (auto& child : item->children) UnindexSubtree(child.get());
  Unindex(item);
}

// The order matters: the item leaves the index under its old key, then gets the new one, then is
// added again. An empty key is not indexed, so an item can enter or leave the index here.
void CMainTree::ChangeKey(CTreeItem* item, const std::string& key) {
  CTreeItemParam* p = item->param.get();
  if (!p->m_key.empty()) m_state->m_byKey.Remove(item);
  p->m_key = key;
  if (!key.empty()) m_state->m_byKey.Add(item);
}

namespace {

// Each argument has a value that means any: a null key, type 0, a null server, id -1 and a null
// caption. An empty key is not such a value: it matches only items whose key is empty.
bool MatchesView(const CTreeItem* item, const std::string_view* key, ItemType type,
                 CKernelData* server, int32_t uniqueId, const char* caption) {
  // The numbers first: an ancestor walk meets mostly folders of another kind.
  const CTreeItemParam* p = item->param.get();
  if (p == nullptr) return false;
  if (type != 0 && p->m_type != type) return false;
  if (server != nullptr && p->m_server != server) return false;
  if (uniqueId != -1 && p->m_uniqueId != uniqueId) return false;
  if (key != nullptr && std::string_view(p->m_key) != *key) return false;
  if (caption != nullptr && item->caption != caption) return false;
  return true;
}

bool PreOrderLess(const CTreeItem* a, const CTreeItem* b) {
  // Row paths from the top compared in order, an item before its descendants.
  auto depth = [](const CTreeItem* item) {
    int d = 0;
    for (; item != nullptr && item->parent != nullptr; item = item->parent) ++d;
    return d;
  };
  // For paths 0/2 and 0/1/5 the second is lifted one level to 0/1; both are now children of item
  // 0, and row 1 comes before row 2, so the deeper item is first. Both items must be in the same
  // tree and their row numbers up to date.
  int da = depth(a), db = depth(b);
  const bool aShallower = da < db;
  for (; da > db; --da) a = a->parent;
  for (; db > da; --db) b = b->parent;
  if (a == b) return aShallower;  // an ancestor comes first
  while (a->parent != b->parent) {
    a = a->parent;
    b = b->parent;
  }
  return a->row < b->row;
}

// The depth-first walk FindItem answers as.
void FindWalk(const CTreeItem* parent, const std::string_view* key, ItemType type,
              CKernelData* server, int32_t uniqueId, bool recurse, std::vector<CTreeItem*>* list,
              const char* caption, CTreeItem*& first) {
  for (const auto& child : parent->children) {
    // Without a list the first match ends the walk on every level. With a list it goes on, but a
    // match is not searched for further matches below it.
    if (first != nullptr && list == nullptr) return;
    if (MatchesView(child.get(), key, type, server, uniqueId, caption)) {
      if (first == nullptr) first = child.get();
      if (list != nullptr) list->push_back(child.get());
    } else if (recurse) {
      FindWalk(child.get(), key, type, server, uniqueId, recurse, list, caption, first);
    }
  }
}

}  // namespace

CTreeItem* CMainTree::FindItem(CTreeItem* parent, const char* key, ItemType type,
                               CKernelData* server, int32_t uniqueId, bool recurse,
                               std::vector<CTreeItem*>* list, const char* caption) const {
  return FindItemWalk(parent, key, type, server, uniqueId, recurse, list, caption);
}

// Answers in one of two ways with the same result. With enough to go by, the candidates come from
// an index and are checked against the place asked for; otherwise the tree is walked. A list is
// appended to, and the return value is then the list's front, so callers here hand in an empty
// one.
CTreeItem* CMainTree::FindItemWalk(CTreeItem* parent, const char* key, ItemType type,
                                   CKernelData* server, int32_t uniqueId, bool recurse,
                                   std::vector<CTreeItem*>* list, const char* caption) const {
  const CTreeItem* top = parent ? parent : &m_root;
  const std::string_view keyView = key != nullptr ? std::string_view(key) : std::string_view();
  const std::string_view* keyAsked = key != nullptr ? &keyView : nullptr;
  // The indexes are keyed by server, so a search without one has to walk. So does a search with
  // neither a key nor an id, unless it asks for a folder or a server. An empty key counts as no
  // key for this choice, though MatchesView still compares it.
  if (server == nullptr || (!(key != nullptr && *key != 0) && uniqueId == -1 &&
                            (type & ITEM_GROUP_FLAG) == 0 && type != ITEM_SERVER)) {
    CTreeItem* first = nullptr;
    FindWalk(top, keyAsked, type, server, uniqueId, recurse, list, caption, first);
    return list != nullptr && !list->empty() ? list->front() : first;
  }
  // The first in pre-order, or every one of them in pre-order for a list.
  CTreeItem* first = nullptr;
  std::vector<CTreeItem*> found;
  auto visit = [&](CTreeItem* c) {
    if (c == top || !MatchesView(c, keyAsked, type, server, uniqueId, caption)) return;
    if (!recurse) {
      if (c->parent != top) return;
    } else {
      // Below top, with no matching item between (a match is not descended into). Most
      // candidates lie elsewhere: the parents alone tell that, without reading their data.
      const CTreeItem* a = c->parent;
      while (a != nullptr && a != top) a = a->parent;
      if (a == nullptr) return;
      for (a = c->parent; a != top; a = a->parent)
        if (MatchesView(a, keyAsked, type, server, uniqueId, caption)) return;
    }
    if (list != nullptr) found.push_back(c);
    // An index yields candidates in no useful order, so the earliest in the tree is kept by
    // comparing positions. This gives the item a depth-first walk would have met first.
    if (first == nullptr || PreOrderLess(c, first)) first = c;
  };
  // The key is tried before the id and the id before the folder type. Whichever index is used,
  // visit tests all the other conditions as well, so the choice affects speed and not the answer.
  if (key != nullptr && *key != 0) {
    m_state->m_byKey.ForEach({server, key}, visit);
  } else if (uniqueId != -1) {
    // An id no row of the fill names may lie among the items not indexed yet.
    if (!(m_fill != nullptr && m_fill->Server() == server && m_fill->ByUid(uniqueId) != nullptr))
      IndexLaterUids();
    m_state->m_byUid.ForEach({server, uniqueId}, visit);
  } else {
    auto it = m_state->m_byFolderType.find({server, type});
    if (it != m_state->m_byFolderType.end()) it->second.ForEach(visit);
  }
  if (list != nullptr) {
    if (found.size() > 1) std::sort(found.begin(), found.end(), PreOrderLess);
    list->insert(list->end(), found.begin(), found.end());
    return list->empty() ? nullptr : list->front();
  }
  return first;
}

CTreeItem* CMainTree::FindServerItem(CKernelData* server) const {
  // A fill keeps its server item at hand and is asked for it for every node. Otherwise only the
  // top level is searched, which is where server items are inserted.
  if (m_fill != nullptr && m_fill->Server() == server) return m_fill->ServerItem();
  return FindItem(nullptr, nullptr, ITEM_SERVER, server, -1, false);
}

// ---------------------------------------------------------------------------------------
// Notifications

void CMainTree::Changed(CTreeItem* item) {
  // An item still being made has no parent and is passed over, so the text and image methods can
  // end with a call to this one whether or not the item is in the tree yet. A raised reset depth
  // silences the call as well.
  if (m_observer != nullptr && m_state->m_resetDepth == 0 && item != nullptr &&
      item->parent != nullptr && ItemById(item->id) != nullptr)
    m_observer->ItemChanged(item);
}

void CMainTree::EnsureVisible(CTreeItem* item) {
  // The ancestors are marked expanded even while the observer is silenced, so the state is there
  // when it reads the tree again.
  for (CTreeItem* a = item->parent; a != nullptr && a != &m_root; a = a->parent) a->expanded = true;
  if (m_observer != nullptr && m_state->m_resetDepth == 0) m_observer->MakeVisible(item);
}

// ---------------------------------------------------------------------------------------
// Building

void CMainTree::LookOfNewItem(CTreeItem* item, const uint8_t* row, CNodeRecord* lender,
                              bool askOutdated) {
  // During a fill a node's later items (below its bandwidth group) take the texts and images
  // of its first of the same kind: the same row, kind and tables give the same ones.
  CTreeItemParam* p = item->param.get();
  const ItemType type = p->m_type;
  CKernelData* server = p->m_server;
  // A record lends its look only during a fill and only to items of its own kind. A device can be
  // inserted as the kind its placement chain names, and such an item has to work out its own texts
  // and image.
  if (lender != nullptr && (!lender->inFill || lender->kind != type)) lender = nullptr;
  if (lender != nullptr && lender->hasLook) {
    const CItemLook& look = lender->look;
    item->caption = look.caption;
    p->m_numberText = look.numberText;
    p->m_stateText = look.stateText;
    p->m_lineStates = look.lineStates;
    item->image = look.image;
    item->overlay = look.overlay;
    item->stateImage = look.stateImage;
    return;
  }
  // A template is shown with the image of the kind it stands for, read from the row's type mask,
  // while its item type stays template.
  ItemType imageType = type;
  if (type == ITEM_TEMPLATE && row != nullptr) {
    const uint64_t mask = uint64_t(Int(Nodes(server), row, "NodeTypeMask"));
    imageType = KindItemType(uint32_t(mask), uint32_t(mask >> 32), server, row);
  }
  item->image = NodeTypeToImageIndex(imageType);
  SetItemCaption(item, row, false);
  FormatItemText(item, row, false);
  // The node's status record is looked up once for the images and the state text.
  const bool live = HasLiveStatus(type) && server != nullptr && !p->m_key.empty();
  CNodeStatus* status = live ? server->FindNodeStatus(p->m_key) : nullptr;
  // The first call sets the overlay, the state image and the state text. The second one reads the
  // lines and is made only when a status report has arrived, so a new item shows at once what
  // later status hints would have brought.
  UpdateItemImages(item, false, status);
  if (status != nullptr && (status->GetChangeFlags() & NODE_STATUS_REPORT))
    UpdateItemImages(item, true, status);
  // Comes after the image updates, which would put 0, 1 or 2 in place of a state image that is not
  // yet 3. The bulk fill passes askOutdated as false for its probes and puts the question itself
  // afterwards.
  if (askOutdated && (type & ITEM_GROUP_FLAG) == 0 && server != nullptr && row != nullptr &&
      m_document != nullptr && m_document->IsNodeOutdated(server, row))
    item->stateImage = 3;
  // Later items of this record are served from this copy, the outdated disc included.
  if (lender != nullptr) {
    lender->look = {item->caption, p->m_numberText, p->m_stateText,  p->m_lineStates,
                    item->image,   item->overlay,   item->stateImage};
    lender->hasLook = true;
  }
}

// A row without a ready param goes the record's way and gets key and id from it. In all other
// cases the param is taken as it is, and the row serves only for caption and texts; folders
// therefore have no key of their own.
CTreeItem* CMainTree::InsertItem(CTreeItem* parent, ItemType type, CKernelData* server,
                                 const uint8_t* row, std::unique_ptr<CTreeItemParam> param,
                                 bool takeUniqueId) {
  if (!param && row != nullptr && (type & ITEM_GROUP_FLAG) == 0) {
    CNodeRecord scratch;
    return InsertRowItem(parent, type, server, NodeRecord(server, row, scratch), takeUniqueId);
  }
  // A folder made for a node takes the node's row for its caption only.
  if (!param) param = std::make_unique<CTreeItemParam>(type, server);
  auto item = std::make_unique<CTreeItem>();
  item->param = std::move(param);
  LookOfNewItem(item.get(), row, nullptr);
  return AddItem(parent, std::move(item));
}

void CMainTree::PrefetchIndexSlots(CKernelData* server, const CNodeRecord& node) const {
  m_state->m_byKey.Prefetch({server, node.number});
}

// The node is looked up by number and, if wanted, by unique id. Without takeUniqueId the item
// carries no id and neither takes nor gives a stored look. No filter is asked here: callers decide
// before they come.
CTreeItem* CMainTree::InsertRowItem(CTreeItem* parent, ItemType type, CKernelData* server,
                                    CNodeRecord& node, bool takeUniqueId) {
  // The index slots the item goes to lie anywhere in large runs: asked for while its data is
  // made (a fill asked for them a few records ahead).
  if (m_fill == nullptr) {
    m_state->m_byKey.Prefetch({server, node.number});
    if (takeUniqueId) m_state->m_byUid.Prefetch({server, node.uid});
  }
  auto item = std::make_unique<CTreeItem>();
  item->param = std::make_unique<CTreeItemParam>(type, server);
  item->param->m_key = node.number;
  if (takeUniqueId) item->param->m_uniqueId = node.uid;
  LookOfNewItem(item.get(), node.row, takeUniqueId ? &node : nullptr);
  return AddItem(parent, std::move(item));
}

CTreeItem* CMainTree::AddItem(CTreeItem* parent, std::unique_ptr<CTreeItem> owned) {
  if (parent == nullptr) parent = &m_root;
  CState& s = *m_state;
  CTreeItem* item = owned.get();
  // Ids are handed out in rising order and not used twice, which the slot arithmetic of ItemById
  // depends on.
  item->id = s.m_nextId++;
  // New items go to the end of their parent's children. Callers that add many sort once afterwards
  // instead of looking for the right place each time.
  const int at = int(parent->children.size());
  const bool notify = m_observer != nullptr && s.m_resetDepth == 0;
  // The observer must be told before the list of children changes and again after it, with the row
  // the item is going to have. The item is complete before the first call, so it can be read as
  // soon as the second one is made.
  if (notify) m_observer->BeginInsertItems(parent, at, at);
  item->parent = parent;
  item->row = at;
  parent->children.push_back(std::move(owned));
  Index(item);
  if (m_fill != nullptr) m_fill->AddItem(item);
  if (notify) m_observer->EndInsertItems();

  const ItemType type = item->Type();
  if (!s.m_savedIndex.empty() && !item->Key().empty()) {
    // The text has the same form as the one OnServerReload saves: type, key and server address,
    // joined by bars. The server address keeps equal keys on two servers apart. This comes after
    // the insertion, because the observer can show only a row it already knows.
    const std::string saved =
        std::to_string(type) + '|' + item->Key() + '|' + std::to_string(uintptr_t(item->Server()));
    if (s.m_savedIndex.count(saved)) EnsureVisible(item);
  }
  if (m_document != nullptr) {
    // A sound table set on the tree replaces the built-in sounds as a whole: an empty entry there
    // means silence, not the built-in sound.
    if (m_itemSound) {
      const std::string& sound = m_itemSound(type);
      if (!sound.empty()) m_document->PlayItemSound(sound);
    } else if (const char* sound = BuiltInItemStyle(type).sound; *sound) {
      m_document->PlayItemSound(sound);
    }
  }
  return item;
}

// Matches the folder by type alone, unlike FindOrMakeChainFolder, so it suits folders of which
// there is one below the parent. The row, if given, is used only when the folder has to be made.
CTreeItem* CMainTree::FindOrMakeFolder(CTreeItem* parent, ItemType type, CKernelData* server,
                                       const uint8_t* row, bool recurse) {
  CTreeItem* folder = FindItem(parent, nullptr, type, server, -1, recurse);
  return folder ? folder : InsertItem(parent, type, server, row, nullptr, false);
}

// Used for the members of a group: the item goes directly below the parent given, with no
// placement table and no zone. Kind 0 marks a row the tree has no item for.
void CMainTree::InsertChecked(CTreeItem* parent, CKernelData* server, const uint8_t* row) {
  CNodeRecord scratch;
  CNodeRecord& node = NodeRecord(server, row, scratch);
  if (node.kind != 0 && Passes(node.kind, node.number, server))
    InsertRowItem(parent, node.kind, server, node, true);
}

// The caption is part of the identity here: two folders of one type can stand side by side below a
// parent when their captions differ, as those named after a product do. Searching by type alone
// would put a node into the wrong one.
CTreeItem* CMainTree::FindOrMakeChainFolder(CTreeItem* parent, ItemType type, CKernelData* server,
                                            const CNodeRecord& node) {
  if (!node.inFill) {
    const std::string caption = GetItemCaption(type, server, node.row, nullptr, false);
    CTreeItem* folder = FindItem(parent, nullptr, type, server, -1, true, nullptr, caption.c_str());
    return folder ? folder : InsertItem(parent, type, server, node.row, nullptr, false);
  }
  // During a fill: the folders the fill made below this parent.
  const std::string& caption = m_fill->FolderCaption(type, node);
  CTreeItem* folder = m_fill->Folder(parent, type, caption);
  return folder ? folder : InsertItem(parent, type, server, node.row, nullptr, false);
}

CTreeItem* CMainTree::FindOrMakeParentDevice(CTreeItem* current, ItemType kind, CKernelData* server,
                                             const CNodeRecord& node, bool& abandon) {
  // The last item of the device outside the bandwidth groups, or else the first one.
  std::vector<CTreeItem*> matches;
  FindItem(current, nullptr, 0, server, node.parentUid, true, &matches);
  CTreeItem* device = nullptr;
  for (CTreeItem* m : matches) {
    bool inBandwidthGroups = false;
    for (CTreeItem* a = m->parent; a != nullptr; a = a->parent)
      if (a->Type() == kBandwidthGroupsFolder) inBandwidthGroups = true;
    // Each match outside the bandwidth groups replaces the one before, so the last one stands. A
    // device shown there and once more below a bandwidth group therefore collects its services at
    // its ordinary place.
    if (!inBandwidthGroups) device = m;
  }
  if (device == nullptr && !matches.empty()) device = matches.front();
  if (device != nullptr) return device;
  CNodeRecord scratch;
  CNodeRecord* parent = NodeByUid(server, node.parentUid, scratch);
  if (parent == nullptr) {
    dbg_PrintModule(TRC_MAINVIEW, DBG_ERROR,
                    "No H323 parent device found for node %s. Node wasn't added.\n",
                    Text(Nodes(server), node.row, "Description").c_str());
    abandon = true;
    return nullptr;
  }
  // The device is made here ahead of its own turn, directly below the current item and without
  // asking the filter. When its own row comes, PlaceByTableRow finds it and makes no second one.
  return InsertRowItem(current, kind, server, *parent, true);
}

CTreeItem* CMainTree::PlaceByTableRow(size_t tableRow, ItemType topType, CTreeItem* top,
                                      CKernelData* server, CNodeRecord& node, bool& abandon) {
  // The chain lists what must lie between top and the new item. It is a shared, cached list, so
  // the Accord case below changes a copy and points here at that.
  const std::vector<ItemType>* chain = &PlacementChain(tableRow, topType);
  // A service of an Accord gateway hangs below the Accord gateways instead (a chain of its
  // own; every other node walks the table's).
  std::vector<ItemType> accord;
  if (node.kind == ITEM_GATEWAY_SERVICE) {
    CNodeRecord scratch;
    const CNodeRecord* device = NodeByUid(server, node.parentUid, scratch);
    if (device != nullptr && device->mask == 0x0000008000000000ull) {
      accord = *chain;
      for (ItemType& entry : accord) {
        if (entry == kGatewaysFolder) entry = kAccordGatewaysFolder;
        if (entry == ITEM_GATEWAY) entry = ITEM_ACCORD_GATEWAY;
      }
      chain = &accord;
    }
  }
  CTreeItem* current = top;
  // Each entry moves one level down: a folder is found or made, the server item is looked up, and
  // a parent device is found or made. Any other kind in a chain, or a step that gives nothing,
  // ends this placement without an item, though folders made before that stay.
  for (ItemType entry : *chain) {
    if ((entry & ITEM_GROUP_FLAG) != 0)
      current = FindOrMakeChainFolder(current, entry, server, node);
    else if (entry == ITEM_SERVER)
      current = FindServerItem(server);
    else if (IsParentDeviceKind(entry))
      current = FindOrMakeParentDevice(current, entry, server, node, abandon);
    else
      return nullptr;
    if (current == nullptr) return nullptr;
  }
  // A parent device or a zone can already be there, made on behalf of a node that came earlier.
  // Without this test its own row would add a second item.
  if ((IsParentDeviceKind(node.kind) || node.kind == ITEM_ZONE) &&
      FindItem(current, nullptr, node.kind, server, node.uid, true) != nullptr)
    return nullptr;
  return InsertRowItem(current, node.kind, server, node, true);
}

CTreeItem* CMainTree::InsertNodeItem(CKernelData* server, const uint8_t* row, CTreeItem* top) {
  if (server == nullptr || row == nullptr || top == nullptr) return nullptr;
  CNodeRecord scratch;
  return PlaceNode(server, NodeRecord(server, row, scratch), top);
}

// Says whether a row gets an item at all. The rules that concern the row itself come first, the
// view filter last. A hunting group without a directory row is not hidden for that: only type 7
// is.
bool CMainTree::Shown(CKernelData* server, const CNodeRecord& node) const {
  const CBaseData* nodes = Nodes(server);
  if (node.kind == 0) return false;
  if (node.kind == ITEM_NONREGISTERED && Text(nodes, node.row, "StrIPAddress") == "0.0.0.0")
    return false;
  if (node.kind == ITEM_HUNTING_GROUP) {
    if (Text(nodes, node.row, "Description") == "Hidden MR HG") return false;
    const uint8_t* dir = server->FindRecord(node.number, kHuntingGroupsDirTableId);
    if (dir != nullptr &&
        Int(server->GetTable(kHuntingGroupsDirTableId), dir, "HuntingGroupType") == 7)
      return false;
  }
  return Passes(node.kind, node.number, server);
}

// There are three answers. An item is the zone to place the node in. Null with none false means
// the node is in no zone and keeps its given top. Null with none true means its zone cannot be
// shown, and then the node is not shown either.
CTreeItem* CMainTree::ZoneItemFor(CKernelData* server, const CNodeRecord& node, CTreeItem* top,
                                  bool& none) {
  CNodeRecord scratch;
  CNodeRecord* zoneNode = ZoneOf(server, node, scratch);
  if (zoneNode == nullptr) return nullptr;
  none = true;
  const uint8_t* zone = zoneNode->row;
  // Take zones A and B, each naming the other as parent. Placing A places B first, which asks for
  // A; placing A once more asks for B, which is already in the set. That answers none, so A is not
  // placed, then B is not, and the recursion ends with neither shown.
  if (m_state->m_inserting.count(zone)) return nullptr;  // zones naming each other
  const int32_t zoneUid = zoneNode->uid;
  auto findZone = [&]() -> CTreeItem* {
    // During a fill: the zones the fill put below the Zones folder it made below top.
    if (zoneNode->inFill) {
      const std::string& caption = m_fill->FolderCaption(kZonesFolder, *zoneNode);
      if (CTreeItem* zones = m_fill->Folder(top, kZonesFolder, caption))
        if (CTreeItem* zoneItem = m_fill->Zone(zones, zoneUid)) return zoneItem;
    }
    CTreeItem* zones = FindItem(top, nullptr, kZonesFolder, server, -1, true);
    return zones ? FindItem(zones, nullptr, ITEM_ZONE, server, zoneUid, true) : nullptr;
  };
  CTreeItem* zoneItem = findZone();
  if (zoneItem == nullptr) {
    m_state->m_inserting.insert(zone);
    PlaceNode(server, *zoneNode, top);
    m_state->m_inserting.erase(zone);
    // Looked for again instead of taking PlaceNode's result, since the zone's own rules or the
    // filter may have refused it. Placing the zone goes through this method too, so zones inside
    // zones are made from the outside in.
    zoneItem = findZone();
  }
  none = zoneItem == nullptr;
  return zoneItem;
}

// Returns the first item made through the placement table. Groups and bandwidth groups go their
// own way and give null although items may have been added, so null does not mean that the tree is
// unchanged.
CTreeItem* CMainTree::PlaceNode(CKernelData* server, CNodeRecord& node, CTreeItem* top) {
  if (!Shown(server, node)) return nullptr;
  // A node of a zone hangs below its zone item as below a server.
  CTreeItem* serverItem = FindServerItem(server);
  ItemType topType = top->Type();
  bool none = false;
  if (CTreeItem* zoneItem = ZoneItemFor(server, node, top, none)) {
    // The zone item takes the server's place: with ITEM_SERVER as top kind, the chains are cut
    // where the server would be, and the folders are made below the zone instead.
    top = zoneItem;
    topType = ITEM_SERVER;
  } else if (none) {
    return nullptr;
  }
  if (node.kind == ITEM_GROUP) {
    InsertGroupItem(server, node.row);
    return nullptr;
  }
  if (node.kind == ITEM_BANDWIDTH_GROUP) {
    InsertBandwidthGroupItem(server, node);
    return nullptr;
  }
  // Below every parent the table gives the kind; a service whose parent device has no row
  // goes nowhere.
  CTreeItem* result = nullptr;
  // A kind may have several rows in the table and then gets an item for each. A missing parent
  // device stops them all and also skips the bandwidth group below, since that step needs the same
  // device.
  for (const size_t r : PlacementRowsOf(node.kind)) {
    bool abandon = false;
    CTreeItem* item = PlaceByTableRow(r, topType, top, server, node, abandon);
    if (abandon) return result;
    if (result == nullptr) result = item;
  }
  if (serverItem != nullptr) PlaceUnderBandwidthGroup(serverItem, node);
  return result;
}

CTreeItem* CMainTree::InsertServerItem(CKernelData* server) {
  CTreeItem* item = InsertItem(&m_root, ITEM_SERVER, server, nullptr, nullptr, false);
  // Set after the insertion, so the observer has to be told once more.
  item->disabled = !server->IsConnected();
  Changed(item);
  return item;
}

// Fills a server in three passes: read every row into a record with its finished look, place the
// records in table order, then sort each list of children once. The items are made from the stored
// looks, so the costly texts are not formed again for a node's second item. The server item must
// be there already; its existing children are not removed.
void CMainTree::InsertServerNodes(CKernelData* server) {
  CTreeItem* serverItem = FindServerItem(server);
  if (serverItem == nullptr) return;
  // The row pointers of an earlier cache may belong to a table that has since been replaced or
  // extended.
  DropCache(server);
  const CBaseData* nodes = Nodes(server);
  if (nodes == nullptr || nodes->GetRecordCount() == 0) {
    if (m_observer != nullptr && m_state->m_resetDepth == 0) m_observer->Refresh();
    return;
  }
  CWaitCursor wait;
  // Read: every row once, with what its items of its own kind show. The tables hold still
  // while the fill runs. Several rows are read at once (treefill::ForEachPart): the lookups
  // the tables build on first use are built here first, each row's look is worked out on a
  // probe of its own, and the document is asked whether a node is outdated afterwards, on
  // this thread alone.
  for (const int16_t table : {kZRTHWGeneralTableId, kDeskTopUserTableId, kBWGroupTableId,
                              kRoutingLocationsTableId, kTolvanTableId})
    server->FindRecord(std::string_view(), table);
  const auto look = [&](CNodeRecord& node) {
    CTreeItem probe;
    CTreeItemParam param(node.kind, server);
    param.m_key = node.number;
    // The probe borrows the param on the stack: handed back before the probe goes.
    probe.param.reset(&param);
    // Destroyed before the probe because it is declared after it, on an exception too. Releasing
    // the pointer keeps the probe from deleting a param that lives on the stack.
    struct Lent {
      std::unique_ptr<CTreeItemParam>& param;
      ~Lent() { (void)param.release(); }
    } lent{probe.param};
    LookOfNewItem(&probe, node.row, nullptr, false);
    // The probe's texts are the record's from now on: moved, not copied.
    node.look = {std::move(probe.caption),
                 std::move(param.m_numberText),
                 std::move(param.m_stateText),
                 param.m_lineStates,
                 probe.image,
                 probe.overlay,
                 probe.stateImage};
    node.hasLook = true;
    // The product its folders may be captioned with.
    if (PlacementNeedsProduct(node.kind)) {
      node.product = ProductNameOfNumber(server, node.number);
      node.productRead = true;
    }
  };
  // A node has its item and most often a second one below its bandwidth group.
  const size_t newItems = size_t(nodes->GetRecordCount()) * 2 + 64;
  const size_t expected = m_state->m_byKey.Size() + newItems;
  std::vector<treememory::CFreshRange> fresh;
  treememory::ReserveItems(newItems, fresh);
  CTreeFill fill(server, nodes, NodeFields(nodes), serverItem, look, fresh);
  if (m_document != nullptr)
    for (CNodeRecord& node : fill.Records())
      if (node.hasLook && (node.kind & ITEM_GROUP_FLAG) == 0 &&
          m_document->IsNodeOutdated(server, node.row))
        node.look.stateImage = 3;
  // Clears the fill pointer when placing throws, so that no later call reaches a fill that is
  // gone. It is declared after the fill and so runs before the fill is destroyed. Indexing may run
  // out of memory, and an exception must not leave a destructor.
  struct Scope {
    CMainTree& tree;
    ~Scope() {
      tree.m_fill = nullptr;
      try {
        tree.IndexLaterUids();
      } catch (const std::bad_alloc&) {
        // What is left is indexed by the next lookup.
      }
    }
  } scope{*this};
  m_fill = &fill;
  // Room for two items each, so that the indexes are not rebuilt halfway through.
  m_state->m_byKey.Reserve(expected);
  m_state->m_byUid.Reserve(expected);
  // Place.
  const std::span<CNodeRecord> records = fill.Records();
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + kIndexAhead < records.size()) PrefetchIndexSlots(server, records[i + kIndexAhead]);
    PlaceNode(server, records[i], serverItem);
  }
  // The fill ends here on the normal way: sorting and later lookups use the tree's own indexes,
  // which are completed first.
  m_fill = nullptr;
  IndexLaterUids();
  // Sort: every parent's children once.
  SortChildren(serverItem, true, true);
}

void CMainTree::InsertFirstLoad(CKernelData* server, CTreeItem* serverItem) {
  // Nothing is shown below the server yet: the observer hears of its children once, when they
  // are all in place and sorted, rather than of every item as it comes. Not while a reload
  // brings back the rows shown before: each of those is made visible as it comes.
  CState& s = *m_state;
  // The quiet way is open only to an observer that is listening now and has no saved rows to make
  // visible. Inside a reset the enclosing call reports everything, and saved rows need the
  // observer to know each item as it comes.
  if (m_observer == nullptr || s.m_resetDepth != 0 || !s.m_savedIndex.empty()) {
    InsertServerNodes(server);
    return;
  }
  {
    // Counts down again when the fill throws too; a depth left raised would silence the observer
    // for good.
    struct Quiet {
      int& depth;
      ~Quiet() { --depth; }
    } quiet{++s.m_resetDepth};
    InsertServerNodes(server);
  }
  if (!serverItem->children.empty()) {
    // The observer asks for the rows' count before the insertion: the children stand aside.
    std::vector<std::unique_ptr<CTreeItem>> children;
    children.swap(serverItem->children);
    // With three children the observer sees a count of 0 here, is told of rows 0 to 2, and sees 3
    // by the time of the closing call. Parent and row were set during the fill, so the items need
    // nothing more.
    m_observer->BeginInsertItems(serverItem, 0, int(children.size()) - 1);
    children.swap(serverItem->children);
    m_observer->EndInsertItems();
  }
  Changed(serverItem);
}

std::vector<std::string> CMainTree::GroupPath(CKernelData* server, const uint8_t* row) {
  // The group and the groups holding it, each an administrative work group of the directory;
  // a broken path, a group of another type or a loop is traced and gives none.
  const CBaseData* dirs = server->GetTable(kHuntingGroupsDirTableId);
  const ServerCache& cache = Cache(server, false, true);
  std::vector<std::string> path;
  unsigned error = 0;
  // The path runs from the group upwards: Sales in East in All gives Sales, East, All.
  // InsertGroupItem relies on the first entry being the group itself. Each name must have a
  // directory row of type 3, or the whole path is given up.
  for (std::string name = Text(Nodes(server), row, "Number");;) {
    const uint8_t* dir = server->FindRecord(name, kHuntingGroupsDirTableId);
    if (dir == nullptr) {
      error = 2006;
      break;
    }
    if (Int(dirs, dir, "HuntingGroupType") != 3) {
      error = 2004;
      break;
    }
    path.push_back(name);
    auto parent = cache.firstGroupOf.find(name);
    if (parent == cache.firstGroupOf.end()) break;
    // The names collected so far include the group asked for, so a group that holds itself,
    // directly or through others, is caught when the name comes round.
    if (std::find(path.begin(), path.end(), parent->second) != path.end()) {
      error = 2005;
      break;
    }
    name = parent->second;
  }
  if (error == 0) return path;
  dbg_PrintModule(TRC_MAINVIEW, DBG_ERROR, "%s\n", LoadResString(error).c_str());
  return {};
}

void CMainTree::InsertGroupItem(CKernelData* server, const uint8_t* row) {
  CTreeItem* serverItem = FindServerItem(server);
  if (serverItem == nullptr || row == nullptr) return;
  const std::vector<std::string> path = GroupPath(server, row);
  if (path.empty()) return;
  // The groups from the top down, each made where missing.
  CTreeItem* current = FindOrMakeFolder(serverItem, kGroupsFolder, server, nullptr, true);
  // The path is walked from its back, the topmost group, and each level is looked for only among
  // the direct children of the one above. A group that is already shown is used again.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    CTreeItem* group = FindItem(current, it->c_str(), 0, server, -1, false);
    if (group == nullptr) {
      const uint8_t* groupRow = server->FindRecord(*it, kNodeBaseTableId);
      std::unique_ptr<CTreeItemParam> param;
      // A group can be in the directory without having a node row. It then gets a param with the
      // key alone, so that the members below it still have a place.
      if (groupRow == nullptr) {
        param = std::make_unique<CTreeItemParam>(ITEM_GROUP, server);
        param->m_key = *it;
      }
      group = InsertItem(current, ITEM_GROUP, server, groupRow, std::move(param), true);
    }
    current = group;
  }
  // Then the group's members.
  const ServerCache& cache = Cache(server, false, true);
  auto members = cache.membersOf.find(path.front());
  if (members == cache.membersOf.end()) return;
  // A member that is itself a group gets just its item here. When its own row is placed, GroupPath
  // leads to this same item and its members are added then.
  for (const std::string& member : members->second) {
    const uint8_t* memberRow = server->FindRecord(member, kNodeBaseTableId);
    if (memberRow == nullptr || FindItem(current, member.c_str(), 0, server, -1, false)) {
      dbg_PrintModule(TRC_MAINVIEW, DBG_WARN,
                      "Garbage in the AdminWorkGroups Table or Second inserting(After Rrefresh "
                      "command)");
      continue;
    }
    InsertChecked(current, server, memberRow);
  }
}

void CMainTree::InsertBandwidthGroupItem(CKernelData* server, const uint8_t* row) {
  if (row == nullptr) return;
  CNodeRecord scratch;
  InsertBandwidthGroupItem(server, NodeRecord(server, row, scratch));
}

void CMainTree::InsertBandwidthGroupItem(CKernelData* server, CNodeRecord& head) {
  CTreeItem* serverItem = FindServerItem(server);
  if (serverItem == nullptr) return;
  // The group's path of parent groups, topmost last (rows read here are kept in `read`).
  const int32_t uid = head.uid;
  // A deque, because adding at its end leaves the earlier records where they are and path points
  // at them. Each step up gets a record of its own; with one shared scratch every pointer in path
  // would show the last group read.
  std::deque<CNodeRecord> read;
  std::vector<CNodeRecord*> path{&head};
  for (CNodeRecord* up = NodeByUid(server, head.parentUid, read.emplace_back()); up != nullptr;) {
    const uint8_t* row = up->row;
    // Comparing rows ends a chain of parents that loops. The path collected up to there is still
    // used.
    if (std::any_of(path.begin(), path.end(), [row](auto* r) { return r->row == row; })) break;
    path.push_back(up);
    up = NodeByUid(server, up->parentUid, read.emplace_back());
  }
  CTreeItem* current = FindItem(serverItem, nullptr, kBandwidthGroupsFolder, server, -1, true);
  if (current == nullptr) {
    CTreeItem* systemItems =
        FindOrMakeFolder(serverItem, kSystemItemsFolder, server, nullptr, false);
    current = InsertItem(systemItems, kBandwidthGroupsFolder, server, nullptr, nullptr, false);
  }
  // From the topmost parent group down, each is found by its number among the direct children or
  // made. Parent groups are made here when missing, so the order of the groups in the table does
  // not matter.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    CNodeRecord& group = **it;
    CTreeItem* item = FindItem(current, group.number.c_str(), 0, server, -1, false);
    current = item ? item : InsertRowItem(current, ITEM_BANDWIDTH_GROUP, server, group, true);
  }
  // Its members: the fill's records, or the rows (copied: placing them may drop the cache).
  if (m_fill != nullptr && m_fill->Server() == server) {
    // Members are added as soon as their group exists, whether or not their own rows have had
    // their turn. A member asked for again later is found and left alone.
    if (const std::vector<uint32_t>* members = m_fill->Members(uid)) {
      const std::span<CNodeRecord> records = m_fill->Records();
      for (size_t i = 0; i < members->size(); ++i) {
        if (i + kIndexAhead < members->size())
          PrefetchIndexSlots(server, records[(*members)[i + kIndexAhead]]);
        PlaceUnderBandwidthGroup(serverItem, records[(*members)[i]]);
      }
    }
    return;
  }
  ServerCache& cache = Cache(server, true, false);
  auto members = cache.byBWGroup.find(uid);
  if (members == cache.byBWGroup.end()) return;
  const std::vector<const uint8_t*> rows = members->second;
  for (const uint8_t* member : rows) PlaceUnderBandwidthGroup(serverItem, member);
}

void CMainTree::PlaceUnderBandwidthGroup(CTreeItem* serverItem, const uint8_t* row) {
  if (serverItem == nullptr || row == nullptr) return;
  CNodeRecord scratch;
  PlaceUnderBandwidthGroup(serverItem, NodeRecord(serverItem->Server(), row, scratch));
}

void CMainTree::PlaceUnderBandwidthGroup(CTreeItem* serverItem, CNodeRecord& node) {
  // A fill asks for each member twice (for its row, and for its group's); once its group was
  // there, the answer stays: nothing goes or moves during a fill.
  if (node.bandwidthDone) return;
  CKernelData* server = serverItem->Server();
  // A group hangs below its parent group, named by the parent id, and every other node below the
  // group in its bandwidth group field. The bit is tested within the mask, so other bits may be
  // set beside it.
  const bool isGroup = (node.mask & kBandwidthGroupNodeBit) != 0;
  const int32_t target = isGroup ? node.parentUid : node.bwGroup;
  if (target == -1) return;
  CTreeItem* group = FindItem(serverItem, nullptr, ITEM_BANDWIDTH_GROUP, server, target, true);
  // The group may come later in the table. Nothing is marked as done then, so the member is asked
  // for again from InsertBandwidthGroupItem once the group's item has been made.
  if (group == nullptr) return;
  node.bandwidthDone = node.inFill;
  if (FindItem(group, node.number.c_str(), 0, server, -1, true) != nullptr) return;  // there
  if (node.kind == 0 || !Passes(node.kind, node.number, server)) return;
  CTreeItem* parent = group;
  // A node with a parent device is shown below that device inside the group. With parent id 40 and
  // group 7, item 40 is looked for below group 7 and made there if missing, and the node goes
  // under it. Without a row for the device the node is left out.
  if (!isGroup && node.parentUid != -1) {
    parent = FindItem(group, nullptr, 0, server, node.parentUid, true);
    if (parent == nullptr) {
      CNodeRecord scratch;
      CNodeRecord* device = NodeByUid(server, node.parentUid, scratch);
      if (device == nullptr) return;
      parent = InsertRowItem(group, device->kind, server, *device, true);
    }
  }
  InsertRowItem(parent, node.kind, server, node, true);
}

CTreeItem* CMainTree::FindLoginRequestItem(CTreeItem* folder, uint64_t mask,
                                           const std::string& login, const std::string& mac) const {
  if (folder == nullptr) return nullptr;
  for (const auto& child : folder->children) {
    // Login requests have no key, so mask, MAC address and login name together identify one. The
    // names are cut to 64 and 32 characters before comparing, the lengths MergeLoginStatusUpdate
    // stores, so that a longer login is still found by its first 32.
    const auto* p = dynamic_cast<const CLSTreeItemParam*>(child->param.get());
    if (p != nullptr && p->m_nodeTypeMask == mask && p->m_macAddress == mac.substr(0, 64) &&
        p->m_loginName == login.substr(0, 32))
      return child.get();
  }
  return nullptr;
}

CTreeItem* CMainTree::AddLoginRequestItem(CKernelData* server, CTreeItem* folder,
                                          const CBaseData* rows, const uint8_t* row) {
  const uint64_t mask = uint64_t(Int(rows, row, "NodeTypeMask"));
  auto param = std::make_unique<CLSTreeItemParam>(server, mask, Text(rows, row, "LoginName"),
                                                  Text(rows, row, "StrMACAddress"),
                                                  Text(rows, row, "StrIPAddress"));
  CTreeItem* item =
      InsertItem(folder, ITEM_LOGIN_REQUEST, server, nullptr, std::move(param), false);
  // The general look gives the item the image of a login request; the image of the device that is
  // asking, taken from its type mask, replaces it once the item is there.
  item->image = NodeTypeToImageIndex(KindItemType(uint32_t(mask), uint32_t(mask >> 32)));
  Changed(item);
  return item;
}

void CMainTree::InsertLoginRequests(CKernelData* server, const CBaseData* rows) {
  CTreeItem* serverItem = FindServerItem(server);
  if (serverItem == nullptr || rows == nullptr) return;
  CTreeItem* folder = FindItem(serverItem, nullptr, kLoginRequestsFolder, server, -1, false);
  bool made = false, any = false;
  for (int i = rows->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = rows->GetRecord(i);
    // Status 2 marks a request that is waiting, and other rows get no item. The folder is made
    // with the first waiting row, so a table without any leaves no empty folder.
    if (Int(rows, row, "Status") != 2) continue;
    any = true;
    if (folder == nullptr) {
      folder = InsertItem(serverItem, kLoginRequestsFolder, server, nullptr, nullptr, false);
      made = true;
    }
    if (!FindLoginRequestItem(folder, uint64_t(Int(rows, row, "NodeTypeMask")),
                              Text(rows, row, "LoginName"), Text(rows, row, "StrMACAddress")))
      AddLoginRequestItem(server, folder, rows, row);
  }
  if (made) SortChildren(serverItem, false, true);
  if (any) SortChildren(folder, false, true);
  if (m_observer != nullptr && m_state->m_resetDepth == 0) m_observer->Refresh();
}

// ---------------------------------------------------------------------------------------
// Texts and images

void CMainTree::SetItemCaption(CTreeItem* item, const uint8_t* row, bool redraw) {
  const CTreeItemParam* p = item->param.get();
  if (p->m_type == ITEM_LOGIN_REQUEST) {
    const auto* request = dynamic_cast<const CLSTreeItemParam*>(p);
    item->caption = request && !request->m_loginName.empty() ? request->m_loginName : "N/A";
  } else {
    // An empty key is handed over as null, so that the caption is made from type, server and row
    // alone, as for folders and the server.
    item->caption = GetItemCaption(p->m_type, p->m_server, row,
                                   p->m_key.empty() ? nullptr : p->m_key.c_str(), false);
  }
  if (redraw) Changed(item);
}

void CMainTree::FormatItemText(CTreeItem* item, const uint8_t* row, bool redraw) {
  CTreeItemParam* p = item->param.get();
  const ItemType t = p->m_type;
  CKernelData* server = p->m_server;
  const CBaseData* nodes = Nodes(server);
  // Callers without a row may pass null. For a node with a key the stored row is looked up, so the
  // text then shows the stored values, while during an update the caller passes the new row
  // instead.
  if (row == nullptr && !p->m_key.empty() && server != nullptr && (t & ITEM_GROUP_FLAG) == 0)
    row = server->FindRecord(p->m_key, kNodeBaseTableId);
  const CNodeFields& fields = NodeFields(nodes);
  const std::string_view number = FieldView(row, fields.number);
  const std::string_view ip = FieldView(row, fields.ip);
  constexpr ItemType kN = ITEM_MCU_SERVICE | ITEM_GATEWAY_SERVICE | ITEM_SHORT_DIAL |
                          ITEM_ACCORD_MEETING_ROOM | ITEM_TNB_SERVICE | ITEM_TNB_SERVICE_B |
                          ITEM_TNB_SERVICE_C;
  constexpr ItemType kNI = ITEM_H323_ENDPOINT | ITEM_GATEKEEPER | ITEM_DESKTOP | ITEM_QUILL |
                           ITEM_BASTION | ITEM_SKIFF | ITEM_CASTOR14 | ITEM_MIRO | ITEM_CASTOR12 |
                           ITEM_ZONE | ITEM_PERMANENT_NONREGISTERED | ITEM_CASTOR16 |
                           ITEM_SIP_USER_AGENT | ITEM_ORBIS | ITEM_MIRO_SOFT | ITEM_SOFTWARE_ONLY |
                           ITEM_KT70 | ITEM_KT90 | ITEM_ORBIS_PRO;
  constexpr ItemType kIP = ITEM_ZUDOZEROVOZOZ | ITEM_MCU | ITEM_GATEWAY | ITEM_LDAP_PROXY |
                           ITEM_NONREGISTERED | ITEM_TNB | ITEM_ZQA_SERVER | ITEM_AUTH_PROXY |
                           ITEM_LATTIX | ITEM_SIP_PROXY | ITEM_ALG_PROXY | ITEM_STEWARD |
                           ITEM_TNB410_BRIDGES | ITEM_TNB460_BRIDGES;
  // A value with one bit set gives 0 here: 8 and 7 is 0, but 12 and 11 is 8. Folders carry the
  // group flag beside their kind and so are not single; their text is left alone. The tests below
  // can then check a kind against a whole set of kinds with one AND.
  const bool single = t != 0 && (t & (t - 1)) == 0;
  if (!single) {
  } else if (t & kN) {
    p->m_numberText = number;
  } else if (t & kNI) {
    // Number 4711 with address A becomes "4711 (A)". Assign copies the parts into the item, which
    // is needed because number and ip are views into the row.
    p->m_numberText.Assign({number, " (", ip, ")"});
  } else if (t & kIP) {
    p->m_numberText = ip == "0.0.0.0" ? std::string_view("localhost") : ip;
  } else if (t == ITEM_SONORA_PHONE) {
    p->m_numberText = ip;
  } else if (t == ITEM_BANDWIDTH_GROUP) {
    p->m_numberText = Text(nodes, row, "Description");
  } else if (t == ITEM_HUNTING_GROUP) {
    const std::string description = Text(nodes, row, "Description");
    // A hunting group that still has a default name shows no number, with Attendant as the
    // exception.
    p->m_numberText =
        description != "Attendant" && IsDefaultGroupName(description) ? std::string() : number;
  } else if (t == ITEM_SERVER) {
    const CAdminKernelConnection* connection = server ? server->GetConnection() : nullptr;
    p->m_numberText = connection ? connection->GetServerAddress() : std::string();
  } else if (t == ITEM_LOGIN_REQUEST) {
    const auto* request = dynamic_cast<const CLSTreeItemParam*>(p);
    p->m_numberText = request && !request->m_ipAddress.empty() ? request->m_ipAddress : "N/A";
  }
  if (redraw) Changed(item);
}

void CMainTree::FormatNodeStatus(CTreeItem* item, bool redraw) {
  const CTreeItemParam* p = item->param.get();
  const bool live = HasLiveStatus(p->m_type) && p->m_server != nullptr && !p->m_key.empty();
  FormatNodeStatus(item, redraw, live ? p->m_server->FindNodeStatus(p->m_key) : nullptr);
}

namespace {

// Column 2 of a bandwidth group: the bandwidth its members use.
std::string BandwidthGroupStateText(const CKernelData* server, const std::string& key) {
  const uint8_t* bw = server ? server->FindRecord(key, kBWGroupTableId) : nullptr;
  if (bw == nullptr) return {};
  const CBaseData* table = server->GetTable(kBWGroupTableId);
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "IRx:%d ITx:%d ERx:%d ETx:%d",
                int(Int(table, bw, "UsedInternalRXBW")), int(Int(table, bw, "UsedInternalTXBW")),
                int(Int(table, bw, "UsedExternalRXBW")), int(Int(table, bw, "UsedExternalTXBW")));
  return buffer;
}

// Column 2 of a server or folder: the server's calls, multicasts and ISDN calls.
std::string ServerStateText(const CKernelData& server) {
  // Two talking parties make one call, rounded up: 2 give 1 and 5 give 3.
  const int calls = (server.GetTalkingCalls() + 1) / 2;
  const int multicast = server.GetMulticastMasters();
  const int isdn = server.GetEndpointCalls();
  std::string text;
  if (calls == 1) text = Printf(2032, long(server.GetTalkingBandwidth()));
  if (calls > 1) text = Printf(2030, long(calls), long(server.GetTalkingBandwidth()));
  std::string multi;
  if (multicast == 1) multi = Printf(2044, long(server.GetMulticastBandwidth()));
  if (multicast > 1) multi = Printf(2045, long(multicast), long(server.GetMulticastBandwidth()));
  // The parts are joined with a full stop and a blank, and only where something stands before
  // them. A server with nothing to report gets the text 1527, so the column is not left empty.
  if (!multi.empty()) text = text.empty() ? multi : text + ". " + multi;
  if (isdn > 0) {
    const std::string isdnText = isdn == 1 ? LoadResString(1617) : Printf(1618, long(isdn));
    text = text.empty() ? isdnText : text + ". " + isdnText;
  }
  return text.empty() ? LoadResString(1527) : text;
}

// Column 2 of a node: its login state, or its multicast role or calls.
std::string NodeStateText(ItemType t, const CNodeStatus& status) {
  const uint32_t low = uint32_t(t), high = uint32_t(t >> 32);
  const bool a = (low & 0x10000u) || (high & 0x1600083u);
  const bool b = (low & 0x21e8200u) || (high & 0x987008u);
  const unsigned id = GetLoginStateTextId(a, b, status);
  const std::string login = id ? LoadResString(id) : std::string();
  // This login state outranks all that follows. Any other login text is shown only when the node
  // is neither in a multicast nor in a call.
  if (id == 1150) return login;
  const uint32_t word = status.GetNodeWord();
  const auto& pbx = status.GetPBXCalls();
  const auto& endpoint = status.GetEndpointCalls();
  const size_t total = pbx.size() + endpoint.size();
  if (word & TEL_MULTICAST_MASTER)
    return Printf(1538, long(status.GetPBXBandwidth()), long(pbx.size()));
  if (word & TEL_MULTICAST_SLAVE) return LoadResString(1537);
  // A single call is described by itself, with its bandwidth when it has one to show. From two
  // calls on, the two kinds are counted apart and joined: two PBX calls and one endpoint call give
  // both texts with a full stop between.
  if (total == 1) {
    if (pbx.empty()) return Printf(1619, long(endpoint.front().bandwidth));
    return (pbx.front().state & 0x400) ? Printf(2029, long(pbx.front().bandwidth))
                                       : LoadResString(2033);
  }
  if (total == 0) return login;
  std::string text;
  if (!pbx.empty()) text = Printf(2030, long(pbx.size()), long(status.GetPBXBandwidth()));
  if (!endpoint.empty()) {
    const std::string isdn = Printf(1618, long(endpoint.size()));
    text = text.empty() ? isdn : text + ". " + isdn;
  }
  return text;
}

}  // namespace

void CMainTree::FormatNodeStatus(CTreeItem* item, bool redraw, const CNodeStatus* found) {
  CTreeItemParam* p = item->param.get();
  const ItemType t = p->m_type;
  CKernelData* server = p->m_server;
  if (t == ITEM_BANDWIDTH_GROUP) {
    p->m_stateText = BandwidthGroupStateText(server, p->m_key);
  } else if ((t == ITEM_SERVER || (t & ITEM_GROUP_FLAG) != 0) && server != nullptr) {
    p->m_stateText = ServerStateText(*server);
  } else if (HasLiveStatus(t) && server != nullptr && !p->m_key.empty()) {
    // Shared by all nodes without a record, so that NodeStateText needs no case of its own for
    // them.
    static const CNodeStatus kNoStatus;  // a node without a record reads as an empty one
    p->m_stateText = NodeStateText(t, found ? *found : kNoStatus);
  }
  if (redraw) Changed(item);
}

// State images: the outdated disc (3) belongs to InsertItem and the AppUpgrade updates and
// is never taken away here. Otherwise a Quill, KT 90 or Castor 16 whose status report has
// arrived shows its line boxes: image 2 (boxes with the arrow) while it is in a call,
// image 1 otherwise; any other node shows none.
void CMainTree::UpdateItemImages(CTreeItem* item, bool lineMode) {
  const CTreeItemParam* p = item->param.get();
  if (!HasLiveStatus(p->m_type) || p->m_server == nullptr || p->m_key.empty()) return;
  UpdateItemImages(item, lineMode, p->m_server->FindNodeStatus(p->m_key));
}

void CMainTree::UpdateItemImages(CTreeItem* item, bool lineMode, CNodeStatus* found) {
  CTreeItemParam* p = item->param.get();
  if (!HasLiveStatus(p->m_type) || p->m_server == nullptr || p->m_key.empty()) return;
  static CNodeStatus noStatus;  // a node without a record reads as an empty one
  CNodeStatus& status = found ? *found : noStatus;
  if (item->stateImage != 3) {
    const bool lines =
        p->m_type == ITEM_QUILL || p->m_type == ITEM_KT90 || p->m_type == ITEM_CASTOR16;
    const CDatabaseMsg* tables = status.GetStatusTables();
    if (lines && tables != nullptr && tables->GetTableCount() > 0)
      item->stateImage = status.GetPBXCalls().empty() && status.GetEndpointCalls().empty() ? 1 : 2;
    else
      item->stateImage = 0;
  }
  // The two modes touch different things: the node's own status sets overlay and state text, the
  // line mode only the line boxes. The state image above is brought up to date in both.
  if (!lineMode) {
    const uint32_t low = uint32_t(p->m_type), high = uint32_t(p->m_type >> 32);
    const bool a = (low & 0x10000u) || (high & 0x1600083u);
    // The two sets of kinds are read in opposite ways. The first counts as logged in once either
    // connect bit is set, the second unless the disconnect bit is set. A word of 0 is therefore
    // not logged in for the first and logged in for the second.
    const uint32_t word = status.GetNodeWord();
    const bool notLoggedIn = a ? (word & (TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE)) == 0
                               : (word & TEL_NODE_DISCONNECT_STATE) != 0;
    if (p->m_type != ITEM_BANDWIDTH_GROUP) item->overlay = notLoggedIn ? 1 : 0;
    FormatNodeStatus(item, false, found);
  } else if (status.GetChangeFlags() & NODE_STATUS_REPORT) {
    // A line without a cable row keeps the state it had; only the lines reported are written.
    for (int line = 1; line <= 3; ++line) {
      const uint8_t* bri = status.FindBRILine(line);
      if (bri == nullptr) continue;
      const CBaseData* cables = status.GetStatusTables()->FindTableById(STATUS_TABLE_CABLES);
      const int state = int(Int(cables, bri, "F_CABLES_STATE")) & 3;
      const int shift = 2 * (line - 1);
      p->m_lineStates = uint16_t((p->m_lineStates & ~(3 << shift)) | (state << shift));
    }
  }
  Changed(item);
}

// ---------------------------------------------------------------------------------------
// Removing and ordering

bool CMainTree::SelectedWithin(CTreeItem* item) const {
  // Counts an item as selected when it or anything below it is, by climbing from each selected
  // item. Removing a branch loses the selection inside it, so this is what RemoveItem has to know.
  for (const CTreeItem* s : m_state->m_selected)
    for (const CTreeItem* a = s; a != nullptr; a = a->parent)
      if (a == item) return true;
  return false;
}

// The item is destroyed here. It leaves the indexes first, while its data can still be read, then
// the list of children. The later siblings move up, so of rows 0 to 4 without row 2 the old 3 and
// 4 become 2 and 3. The observer is told before and after.
void CMainTree::RemoveOne(CTreeItem* item) {
  CTreeItem* parent = item->parent;
  const int at = item->row;
  const bool notify = m_observer != nullptr && m_state->m_resetDepth == 0;
  if (notify) m_observer->BeginRemoveItems(parent, at, at);
  UnindexSubtree(item);
  parent->children.erase(parent->children.begin() + at);
  for (size_t i = size_t(at); i < parent->children.size(); ++i) parent->children[i]->row = int(i);
  if (notify) m_observer->EndRemoveItems();
}

void CMainTree::RemoveItem(CTreeItem* item, bool childrenOnly) {
  if (item == nullptr) return;
  // Has to be asked first: unindexing takes the removed items out of the selection.
  const bool wasSelected = SelectedWithin(item);
  if (childrenOnly) {
    if (!item->children.empty()) {
      const bool notify = m_observer != nullptr && m_state->m_resetDepth == 0;
      // All children are announced as one range and leave together. The item itself stays, even if
      // it is a folder that is now empty.
      if (notify) m_observer->BeginRemoveItems(item, 0, int(item->children.size()) - 1);
      for (auto& child : item->children) UnindexSubtree(child.get());
      item->children.clear();
      if (notify) m_observer->EndRemoveItems();
    }
  } else {
    CTreeItem* parent = item->parent;
    RemoveOne(item);
    // Folders emptied by the removal go as well, level by level, until one still has children or
    // the parent is no folder. A caller that holds a pointer to a folder must therefore look it up
    // again after removing something below it.
    while (parent != nullptr && parent != &m_root && parent->IsFolder() &&
           parent->children.empty()) {
      CTreeItem* up = parent->parent;
      RemoveOne(parent);
      parent = up;
    }
  }
  // The property sheet is refreshed with what is left of the selection, so it does not go on
  // showing a removed node. During a sort this is left out.
  if (wasSelected && !m_state->m_sorting && m_document != nullptr) {
    CNodeSelection selection;
    BuildSelection(selection, false, false);
    m_document->RefreshPropertySheet(selection);
  }
}

void CMainTree::DeleteAllItems() {
  const bool notify = m_observer != nullptr && m_state->m_resetDepth == 0;
  if (notify) m_observer->BeginReset();
  // The whole tree is freed without unindexing item by item, so every structure that points at
  // items has to be emptied right here. A new one added to the state must be cleared here too.
  m_root.children.clear();
  m_state->m_byId.clear();
  // Numbering goes on from the next id instead of starting over, so an id from before the clearing
  // finds nothing and cannot name a new item.
  m_state->m_firstId = m_state->m_nextId;
  m_state->m_itemCount = 0;
  m_state->m_deadSlots = 0;
  m_state->m_byKey.Clear();
  m_state->m_byUid.Clear();
  m_state->m_uidLater.clear();
  m_state->m_byFolderType.clear();
  m_state->m_selected.clear();
  m_state->m_copied.clear();
  if (notify) m_observer->EndReset();
}

namespace {

// Children ordered by their captions compared without regard to case, folders (items with
// children) first. A caption's key is its text case-folded, compared as UTF-8 bytes: ASCII
// captions are folded byte by byte through a table as they are read, any other caption is
// folded by Unicode once (so "émile A" comes before "Émile B"). The first sixteen bytes of
// each key are packed into two numbers once, and the keys themselves are compared only where
// those tie.
struct CSortEntry {
  uint64_t high;
  uint64_t low;
  const char* caption;  // the caption, or its folded key when it is not ASCII
  // Leads back to the child's owning pointer, so the sort moves these small entries and the items
  // are moved once at the end.
  uint32_t at;          // position before the sort
  bool leaf;            // no children
  bool longer;          // the key runs past the packed bytes
};

// ASCII upper case to lower case, every other byte as it is: the same on every locale. A key
// folded by Unicode holds no ASCII capitals, so the table leaves it as it is.
std::array<uint8_t, 256> MakeCaptionFold() {
  std::array<uint8_t, 256> fold;
  for (int c = 0; c < 256; ++c) fold[size_t(c)] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return fold;
}

// Packs the first sixteen folded bytes; returns the OR of the bytes read.
uint8_t PackKey(CSortEntry& e, const uint8_t* p, const std::array<uint8_t, 256>& fold) {
  // The first byte goes to the top of the number, so comparing numbers compares texts: "Ab" gives
  // 0x6162 followed by zeros. Unused places stay 0, which puts a shorter key before a longer one
  // that begins with it.
  e.high = e.low = 0;
  uint8_t any = 0;
  size_t i = 0;
  for (; i < 16 && p[i] != 0; ++i) {
    any |= p[i];
    const uint64_t b = fold[p[i]];
    if (i < 8)
      e.high |= b << (56 - 8 * i);
    else
      e.low |= b << (56 - 8 * (i - 8));
  }
  // Byte 16 is read only when sixteen bytes other than zero came before it, so the read does not
  // go past the end mark.
  e.longer = i == 16 && p[16] != 0;
  return any;
}

bool HasNonAscii(const char* text) {
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p)
    if (*p & 0x80) return true;
  return false;
}

// folded: where the keys of captions that are not ASCII are kept while the sort runs.
CSortEntry MakeSortEntry(const CTreeItem& item, uint32_t at, const std::array<uint8_t, 256>& fold,
                         std::forward_list<std::string>& folded) {
  CSortEntry e{0, 0, item.caption.c_str(), at, item.children.empty(), false};
  const uint8_t any = PackKey(e, reinterpret_cast<const uint8_t*>(e.caption), fold);
  // PackKey has seen the first sixteen bytes only, so the rest is searched when the caption goes
  // on. One byte above ASCII anywhere makes the whole caption take the folded form, as a mixture
  // would not sort consistently.
  if ((any & 0x80) || (e.longer && HasNonAscii(e.caption + 16))) {
    // The entry keeps a pointer to the folded text. A forward_list does not move its strings when
    // others are added, as a vector would, so the pointer holds until the sort is over.
    e.caption = folded.emplace_front(CaseFoldedCaption(e.caption)).c_str();
    PackKey(e, reinterpret_cast<const uint8_t*>(e.caption), fold);
  }
  return e;
}

// The keys past their equal packed bytes, as the table folds them: the C locale's
// case-insensitive compare folds ASCII alone, whatever the user's locale, and is the
// library's fast one. Kept out of line: most comparisons end on the packed bytes.
[[gnu::noinline]] int CompareTails(const char* a, const char* b,
                                   const std::array<uint8_t, 256>& fold) {
  static const locale_t cLocale = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
  if (cLocale != locale_t(0)) {
    const int cmp = strcasecmp_l(a, b, cLocale);
    return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
  }
  // Used when the C locale cannot be had. It folds with the same table as the packed bytes and
  // compares unsigned, so keys above ASCII come in byte order.
  const auto* x = reinterpret_cast<const uint8_t*>(a);
  const auto* y = reinterpret_cast<const uint8_t*>(b);
  for (;; ++x, ++y) {
    if (fold[*x] != fold[*y]) return fold[*x] < fold[*y] ? -1 : 1;
    if (*x == 0) return 0;
  }
}

inline int CompareEntries(const CSortEntry& a, const CSortEntry& b,
                          const std::array<uint8_t, 256>& fold) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  // Equal packed bytes: a key that ended within them ends the other one too; past them, one
  // that stops at sixteen comes before one that goes on.
  if (a.longer != b.longer) return a.longer ? 1 : -1;
  if (!a.longer) return 0;
  return CompareTails(a.caption + 16, b.caption + 16, fold);
}

using CaptionFold = std::array<uint8_t, 256>;
constexpr size_t kMergedRuns = 16;

void SortRecursive(CTreeItem* item, bool recursive, bool ascending, const CaptionFold& fold) {
  auto& c = item->children;
  // Whether each child has children of its own, read once with its caption: a long list's
  // children are not read again after the sort unless they moved.
  std::vector<CSortEntry> entries;
  std::forward_list<std::string> folded;
  if (c.size() > 1) {
    entries.reserve(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
      entries.push_back(MakeSortEntry(*c[i], uint32_t(i), fold, folded));
      // Every row is set to the present position first. If the children turn out to be in order
      // nothing more is written, and otherwise only those that move are corrected.
      c[i]->row = int(i);
    }
    auto less = [ascending, &fold](const CSortEntry& a, const CSortEntry& b) {
      // Items with children come first in both directions; ascending or descending turns round
      // only the order of the captions.
      if (a.leaf != b.leaf) return b.leaf;
      const int cmp = CompareEntries(a, b, fold);
      return ascending ? cmp < 0 : cmp > 0;
    };
    // Children mostly arrive in a few ordered runs (numbered captions of one length after
    // another): those are merged, stably as the sort is, and anything else is sorted.
    std::vector<size_t> runs{0};
    // A new run starts where an entry belongs before the one in front of it: b, c, a, d has runs
    // at 0 and 2. Counting stops at the seventeenth start, since the list is then sorted as a
    // whole. A single run means the children are in order already.
    for (size_t i = 1; i < entries.size() && runs.size() <= kMergedRuns; ++i)
      if (less(entries[i], entries[i - 1])) runs.push_back(i);
    if (runs.size() > 1) {
      if (runs.size() > kMergedRuns) {
        std::stable_sort(entries.begin(), entries.end(), less);
      } else {
        runs.push_back(entries.size());
        // The last entry is the end, so two entries are one run and the work is done. Starts 0, 3,
        // 5 with end 9 become 0, 5, 9 after one pass, which merges the first two runs and carries
        // the third over, and 0, 9 after the next.
        while (runs.size() > 2) {
          std::vector<size_t> merged{0};
          for (size_t r = 0; r + 2 < runs.size(); r += 2) {
            std::inplace_merge(entries.begin() + std::ptrdiff_t(runs[r]),
                               entries.begin() + std::ptrdiff_t(runs[r + 1]),
                               entries.begin() + std::ptrdiff_t(runs[r + 2]), less);
            merged.push_back(runs[r + 2]);
          }
          if (runs.size() % 2 == 0) merged.push_back(runs.back());  // an odd run left over
          runs.swap(merged);
        }
      }
      std::vector<std::unique_ptr<CTreeItem>> sorted;
      sorted.reserve(c.size());
      // Entry positions are the new rows and e.at the old ones. The owning pointers move to a
      // second list, which then replaces the first, so the items themselves keep their addresses
      // and the indexes stay right.
      for (const CSortEntry& e : entries) {
        sorted.push_back(std::move(c[e.at]));
        if (e.at != sorted.size() - 1) sorted.back()->row = int(sorted.size() - 1);
      }
      c.swap(sorted);
    }
  } else if (c.size() == 1) {
    c[0]->row = 0;
  }
  // Entries and children are in the same order at this point, so entries[i] describes c[i]. With
  // one child no entries were made and the child is asked itself.
  if (recursive)
    for (size_t i = 0; i < c.size(); ++i)
      if (entries.empty() ? !c[i]->children.empty() : !entries[i].leaf)
        SortRecursive(c[i].get(), true, ascending, fold);
}

}  // namespace

// Sorts the children of the item given, and with recursive those of every item below it. Row
// numbers are rewritten, so the observer is told around the whole sort, not for each list.
void CMainTree::SortChildren(CTreeItem* item, bool recursive, bool ascending) {
  if (item == nullptr) return;
  const bool notify = m_observer != nullptr && m_state->m_resetDepth == 0;
  m_state->m_sorting = true;
  if (notify) m_observer->BeginSort();
  SortRecursive(item, recursive, ascending, MakeCaptionFold());
  if (notify) m_observer->EndSort();
  m_state->m_sorting = false;
}

// ---------------------------------------------------------------------------------------
// Selection

void CMainTree::SetSelection(const std::vector<CTreeItem*>& items) { m_state->m_selected = items; }

void CMainTree::BuildSelection(CNodeSelection& selection, bool expandFolders, bool withDescendants,
                               int* groupState) const {
  if (groupState != nullptr) {
    // The state is -1 when every selected item lies in a group and 1 when none does. It is 0 for a
    // mixture, for items of several servers, for a server item and for no selection. One item that
    // breaks the rule settles it and ends the loop.
    int state = 0;
    bool inside = false, outside = false;
    const CKernelData* reference =
        m_state->m_selected.empty() ? nullptr : m_state->m_selected.front()->Server();
    for (const CTreeItem* item : m_state->m_selected) {
      if (item->parent == nullptr || item->parent == &m_root || item->Server() != reference) {
        state = 0;
        break;
      }
      // Tested as a bit, so it holds for a group item and for the Groups folder, whose type
      // combines this bit with the folder flag.
      if (item->parent->Type() & ITEM_GROUP) {
        if (outside) {
          state = 0;
          break;
        }
        inside = true;
        state = -1;
      } else {
        if (inside) {
          state = 0;
          break;
        }
        outside = true;
        state = 1;
      }
    }
    *groupState = state;
  }
  std::unordered_set<std::string> seen;
  // Starts with what the selection already contains, so items are added to it without repeating
  // any. A node shown in several places has the same type, key and server each time and is added
  // once.
  for (int i = 0; i < selection.GetCount(); ++i)
    seen.insert(std::to_string(selection.GetType(i)) + '|' + selection.GetKey(i) + '|' +
                std::to_string(uintptr_t(selection.GetServer(i))));
  std::function<void(const CTreeItem*)> add = [&](const CTreeItem* item) {
    // When folders are expanded, their contents take their place, and items without a live status
    // are left out. withDescendants makes the same descent below ordinary items; without
    // expandFolders it has no effect.
    if (expandFolders) {
      if ((item->IsFolder() || withDescendants) && !item->children.empty())
        for (const auto& child : item->children) add(child.get());
      if (!HasLiveStatus(item->Type()) || item->IsFolder()) return;
    }
    const std::string id = std::to_string(item->Type()) + '|' + item->Key() + '|' +
                           std::to_string(uintptr_t(item->Server()));
    if (seen.insert(id).second) selection.Add(item->Type(), item->Key(), item->Server());
  };
  for (const CTreeItem* item : m_state->m_selected) add(item);
}

unsigned CMainTree::ShowContextMenu(int x, int y) {
  if (m_document == nullptr) return 0;
  CNodeSelection selection;
  int groupState = 0;
  BuildSelection(selection, false, false, &groupState);
  return m_document->TrackSelectionMenu(selection, groupState, x, y);
}

std::string CMainTree::HeadingText(bool* bold) const {
  const int filter = m_document ? m_document->GetViewFilterId() : 1;
  // Filter ids up to 1 mean the whole system, as in Passes. Only a real filter is set in bold and
  // named in the heading.
  if (bold != nullptr) *bold = filter > 1;
  if (filter <= 1) return LoadResString(1111);
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadResString(1262).c_str(),
                m_document->GetViewFilterName().c_str());
  return buffer;
}

// ---------------------------------------------------------------------------------------
// Updates

void CMainTree::Fill() {
  const bool notify = m_observer != nullptr && m_state->m_resetDepth == 0;
  if (notify) m_observer->BeginReset();
  // Raised after the observer has heard of the reset, so everything inside, DeleteAllItems and the
  // sorts included, stays silent and the observer reads the finished tree once at the end.
  ++m_state->m_resetDepth;
  {
    CWaitCursor wait;
    DeleteAllItems();
    DropCaches();
    if (m_document != nullptr)
      for (CKernelData* server : m_document->GetServers()) {
        CTreeItem* serverItem = InsertServerItem(server);
        InsertServerNodes(server);
        InsertLoginRequests(server, server->GetTable(kLoginStatusTableId));
        // Comes last for each server; the new server item was formatted while it was being
        // inserted and is brought up to date here.
        FormatNodeStatus(serverItem, false);
      }
  }
  --m_state->m_resetDepth;
  if (notify) m_observer->EndReset();
}

void CMainTree::WriteStoredText(CBaseData* table, const uint8_t* row, const char* field,
                                const std::string& value) {
  // Through the table, so that its value indexes see the new text.
  const int index = table ? table->GetFieldIndex(field) : -1;
  if (index < 0 || row == nullptr) return;
  // The size includes the end mark, so that a shorter text does not leave the tail of the old one
  // readable.
  table->SetFieldOfRecord(row, index, value.c_str(), value.size() + 1);
}

void CMainTree::WriteStoredShort(CBaseData* table, const uint8_t* row, const char* field,
                                 int16_t value) {
  const int index = table ? table->GetFieldIndex(field) : -1;
  // The value is written as two raw bytes, so a field of another width is left alone.
  if (index < 0 || row == nullptr || table->GetFieldSizeByIndex(index) != 2) return;
  table->SetFieldOfRecord(row, index, &value, 2);
}

// Adds and removes the nodes whose answer from the view filter has changed. Code 1 is a node that
// now passes and code 2 one that no longer does. The document finds the changes; this method only
// brings the tree into line with them.
void CMainTree::ReevaluateFilter(CKernelData* server, int hint) {
  if (m_document == nullptr) return;
  CTreeItem* serverItem = FindServerItem(server);
  if (serverItem == nullptr) return;
  std::vector<std::pair<std::string, int>> changes;
  m_document->CollectFilterChanges(server, hint, changes);
  bool sort = false;
  for (const auto& [key, code] : changes) {
    if (code == 1) {
      // One item with this key anywhere below the server is enough to count as shown, and the node
      // is not placed again.
      if (FindItem(serverItem, key.c_str(), 0, server, -1, true)) continue;
      const uint8_t* row = server->FindRecord(key, kNodeBaseTableId);
      if (row == nullptr) continue;
      InsertNodeItem(server, row, serverItem);
      ServerCache& cache = Cache(server, false, true);
      auto groups = cache.groupsOf.find(key);
      CTreeItem* folder = FindItem(serverItem, nullptr, kGroupsFolder, server, -1, true);
      if (groups != cache.groupsOf.end() && folder != nullptr) {
        // InsertNodeItem puts the node at its table place but not into administrative groups, so
        // each group that names it and is shown gets its own item here. The names are copied, so
        // the loop does not depend on the cache staying as it is.
        const std::vector<std::string> names = groups->second;
        for (const std::string& group : names) {
          std::vector<CTreeItem*> groupItems;
          FindItem(folder, group.c_str(), ITEM_GROUP, server, -1, true, &groupItems);
          for (CTreeItem* g : groupItems)
            if (!FindItem(g, key.c_str(), 0, server, -1, false)) InsertChecked(g, server, row);
        }
      }
      PlaceUnderBandwidthGroup(serverItem, row);
      sort = true;
    } else if (code == 2) {
      std::vector<CTreeItem*> items;
      FindItem(serverItem, key.c_str(), 0, server, -1, true, &items);
      for (CTreeItem* item : items)
        if (ItemById(item->id) != nullptr) RemoveItem(item, false);
    }
  }
  if (sort) SortChildren(serverItem, true, true);
}

// Runs before the merge, with the old rows in the stored table and the new ones in the message.
// Each changed field is compared between the two and only the affected part of the tree is
// touched. The address comes first, because it can remove a node's items and so leave nothing for
// the text step.
void CMainTree::MergeNodeUpdate(CKernelData* server, const CBaseData* newRows) {
  CTreeItem* serverItem = FindServerItem(server);
  CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  if (serverItem == nullptr || newRows == nullptr || nodes == nullptr) return;
  bool sort = false;
  for (int i = 0; i < newRows->GetRecordCount(); ++i) {
    // The new row may carry another number, so the stored row and its items are found through the
    // old key that came with the message.
    const std::string oldKey = KeyText(newRows, i, "Number");
    const uint8_t* old = server->FindRecord(oldKey, kNodeBaseTableId);
    if (old == nullptr) {
      dbg_PrintModule(TRC_MAINVIEW, DBG_WARN,
                      "Error finding node old record for updated one. Key is %s\n", oldKey.c_str());
      continue;
    }
    const NodeChange change{server, serverItem, nodes, old, newRows, newRows->GetRecord(i)};
    std::vector<CTreeItem*> items;
    FindItem(serverItem, Text(nodes, old, "Number").c_str(), 0, server, -1, true, &items);
    sort |= MergeNodeAddress(change, items);
    if (!items.empty()) sort |= MergeNodeTexts(change, items);
    // Done even for a node without items outside its group, since a change of bandwidth group is
    // judged from the rows and not from the items found above.
    sort |= MergeNodeBandwidthGroup(change);
  }
  if (sort) SortChildren(serverItem, true, true);
}

bool CMainTree::MergeNodeAddress(const NodeChange& c, std::vector<CTreeItem*>& items) {
  const std::string newIp = Text(c.newRows, c.row, "StrIPAddress");
  const std::string oldIp = Text(c.nodes, c.old, "StrIPAddress");
  if (newIp == oldIp) return false;
  // A non-registered device shows while it has an address.
  const uint64_t newMask = uint64_t(Int(c.newRows, c.row, "NodeTypeMask"));
  // The device has lost its address and disappears. The list is emptied so that the caller does
  // not go on to update the items just removed.
  if (newMask == 32 && newIp == "0.0.0.0") {
    for (CTreeItem* item : items)
      if (ItemById(item->id) != nullptr) RemoveItem(item, false);
    items.clear();
    return false;
  }
  // The opposite case: a device that had no address and no item has one now and is placed from the
  // new row, since the stored row still has the old address.
  if (newMask == 32 && oldIp == "0.0.0.0" && items.empty()) {
    CTreeItem* systemItems =
        FindOrMakeFolder(c.serverItem, kSystemItemsFolder, c.server, nullptr, false);
    InsertNodeItem(c.server, c.row, systemItems);
    return true;
  }
  for (CTreeItem* item : items) FormatItemText(item, c.row, true);
  return false;
}

// Returns whether something changed that the order of the children depends on. The caller gathers
// this over all rows and sorts once.
bool CMainTree::MergeNodeTexts(const NodeChange& c, std::vector<CTreeItem*>& items) {
  bool sort = false;
  if (Text(c.newRows, c.row, "Description") != Text(c.nodes, c.old, "Description")) {
    for (CTreeItem* item : items) SetItemCaption(item, c.row, true);
    sort = true;
  }
  const std::string newNumber = Text(c.newRows, c.row, "Number");
  if (newNumber != Text(c.nodes, c.old, "Number")) {
    for (CTreeItem* item : items) {
      // The key goes first, because the caption is made from the item's key together with the new
      // row.
      ChangeKey(item, newNumber);
      SetItemCaption(item, c.row, false);
      FormatItemText(item, c.row, true);
    }
    sort = true;
  }
  // A new MAC address can mean another machine and kind: the new address is written into the
  // stored row before the merge, and the node is placed again (in a group only its image
  // changes).
  const std::string newMac = Text(c.newRows, c.row, "MACAddress");
  if (newMac != Text(c.nodes, c.old, "MACAddress")) {
    WriteStoredText(c.nodes, c.old, "MACAddress", newMac);
    bool reinsert = false;
    for (CTreeItem* item : items) {
      if (item->parent != nullptr && item->parent->Type() == ITEM_GROUP) {
        item->image = NodeTypeToImageIndex(NodeItemTypeOrTemplate(c.row, c.server, true));
        Changed(item);
      } else {
        RemoveItem(item, false);
        reinsert = true;
      }
    }
    // Placed once, however many items were removed, since a single placement makes an item for
    // every place the table gives, and the one below its bandwidth group as well.
    if (reinsert) InsertNodeItem(c.server, c.row, c.serverItem);
    sort = true;
  }
  return sort;
}

bool CMainTree::MergeNodeBandwidthGroup(const NodeChange& c) {
  // A member that changes group leaves the old one; a group that changes parent leaves its
  // old parent group.
  const std::string key = Text(c.newRows, c.row, "Number");
  const bool isGroup = uint64_t(Int(c.nodes, c.old, "NodeTypeMask")) == kBandwidthGroupNodeBit;
  // The field that names the group depends on the kind: a bandwidth group is held by its parent
  // id, any other node by its bandwidth group field.
  const char* field = isGroup ? "ParentUniqueID" : "BWGroup";
  const int32_t oldGroup = int32_t(Int(c.nodes, c.old, field));
  const int32_t newGroup = int32_t(Int(c.newRows, c.row, field));
  if (oldGroup == newGroup) return false;
  // RemoveItem accepts null, so a node that was not shown in the old group needs no test.
  if (CTreeItem* g =
          FindItem(c.serverItem, nullptr, ITEM_BANDWIDTH_GROUP, c.server, oldGroup, true))
    RemoveItem(FindItem(g, key.c_str(), 0, c.server, -1, true), false);
  if (!isGroup && newGroup != -1) PlaceUnderBandwidthGroup(c.serverItem, c.row);
  return true;
}

void CMainTree::MergeLoginStatusUpdate(CKernelData* server, const CBaseData* newRows) {
  CTreeItem* serverItem = FindServerItem(server);
  const CBaseData* stored = server->GetTable(kLoginStatusTableId);
  if (serverItem == nullptr || newRows == nullptr) return;
  CTreeItem* folder = FindItem(serverItem, nullptr, kLoginRequestsFolder, server, -1, false);
  bool made = false, changed = false;
  for (int i = newRows->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = newRows->GetRecord(i);
    // Login requests are found by mask, login name and MAC address, and an update may change any
    // of them. The old values come from the message's key.
    const uint64_t oldMask = uint64_t(KeyInt64(newRows, i, "NodeTypeMask"));
    const std::string oldLogin = KeyText(newRows, i, "LoginName");
    const std::string oldMac = KeyText(newRows, i, "StrMACAddress");
    // The stored rows are searched only to trace a request that is not known there. What happens
    // to the item does not depend on the result.
    bool foundOld = false;
    for (int r = 0; stored != nullptr && r < stored->GetRecordCount() && !foundOld; ++r) {
      const uint8_t* s = stored->GetRecord(r);
      foundOld = uint64_t(Int(stored, s, "NodeTypeMask")) == oldMask &&
                 Text(stored, s, "LoginName") == oldLogin &&
                 Text(stored, s, "StrMACAddress") == oldMac;
    }
    if (!foundOld)
      dbg_PrintModule(TRC_MAINVIEW, DBG_WARN,
                      "Error finding LoginStatus old record for updated one\n");
    CTreeItem* item = FindLoginRequestItem(folder, oldMask, oldLogin, oldMac);
    const bool waiting = Int(newRows, row, "Status") == 2;
    if (item != nullptr && !waiting) {
      RemoveItem(item, false);
      // Removing the last request takes the emptied folder with it, so the pointer is looked up
      // again and is null if the folder went.
      folder = FindItem(serverItem, nullptr, kLoginRequestsFolder, server, -1, false);
      continue;
    }
    if (item != nullptr) {
      auto* p = dynamic_cast<CLSTreeItemParam*>(item->param.get());
      const std::string login = Text(newRows, row, "LoginName").substr(0, 32);
      const std::string mac = Text(newRows, row, "StrMACAddress").substr(0, 64);
      const std::string ip = Text(newRows, row, "StrIPAddress").substr(0, 16);
      const uint64_t mask = uint64_t(Int(newRows, row, "NodeTypeMask"));
      // Each part of the item is renewed only if its source changed: the login name is the
      // caption, the addresses the second column, the mask the image. Only a new caption asks for
      // a sort.
      if (p->m_loginName != login) {
        p->m_loginName = login;
        SetItemCaption(item, nullptr, true);
        changed = true;
      }
      if (p->m_macAddress != mac || p->m_ipAddress.substr(0, 16) != ip) {
        p->m_macAddress = mac;
        p->m_ipAddress = Text(newRows, row, "StrIPAddress");
        FormatItemText(item, nullptr, true);
      }
      if (p->m_nodeTypeMask != mask) {
        p->m_nodeTypeMask = mask;
        item->image = NodeTypeToImageIndex(KindItemType(uint32_t(mask), uint32_t(mask >> 32)));
        Changed(item);
      }
    } else if (waiting) {
      if (folder == nullptr) {
        folder = InsertItem(serverItem, kLoginRequestsFolder, server, nullptr, nullptr, false);
        made = true;
      }
      AddLoginRequestItem(server, folder, newRows, row);
      changed = true;
    }
  }
  // A new folder has to find its place among the server's children. The requests inside are sorted
  // only if one was added or renamed.
  if (made) SortChildren(serverItem, false, true);
  if (changed && folder != nullptr) SortChildren(folder, false, true);
}

// The one entry for document changes. Hints outside 1 to 12 are ignored, and all except the full
// refresh need a server. The lookups over the tables are dropped before anything else, so that
// every handler below reads the tables as they are now.
void CMainTree::OnUpdate(int hint, CKernelData* server) {
  if (hint < 1 || hint > 12) return;
  // Status, login and caption hints leave the tables as they were.
  if (hint != HINT_SERVER_CONNECTED && hint != HINT_LOGIN_REPLY &&
      hint != HINT_SERVER_DATA_CHANGED && hint != HINT_DISTRIBUTION_STATUS &&
      hint != HINT_ENDPOINT_STATUS)
    DropCaches();
  if (hint == HINT_REFRESH_ALL) {
    Fill();
    return;
  }
  if (server == nullptr) return;
  // Null when the server is not shown yet, as it is for a server just added. Each case below deals
  // with that for itself.
  CTreeItem* serverItem = FindServerItem(server);
  switch (hint) {
    case HINT_SERVER_ADDED:
      serverItem = InsertServerItem(server);
      InsertServerNodes(server);
      InsertLoginRequests(server, server->GetTable(kLoginStatusTableId));
      FormatNodeStatus(serverItem, true);
      return;
    case HINT_SERVER_REMOVED:
      RemoveItem(serverItem, false);
      return;
    case HINT_SERVER_DISCONNECTED:
      if (serverItem == nullptr) return;
      // A lost connection empties the server, and then the same steps as for a new connection
      // renew its caption, state and disabled look.
      RemoveItem(serverItem, true);
      [[fallthrough]];
    case HINT_SERVER_CONNECTED:
      if (serverItem == nullptr) return;
      SetItemCaption(serverItem, nullptr, false);
      FormatNodeStatus(serverItem, false);
      serverItem->disabled = !server->IsConnected();
      Changed(serverItem);
      return;
    case HINT_LOGIN_REPLY:
      if (serverItem != nullptr) SetItemCaption(serverItem, nullptr, true);
      return;
    case HINT_SERVER_RELOAD:
      OnServerReload(serverItem);
      return;
    case HINT_SERVER_DATA_CHANGED:
      if (serverItem == nullptr) return;
      SetItemCaption(serverItem, nullptr, false);
      FormatItemText(serverItem, nullptr, true);
      return;
    case HINT_DISTRIBUTION_STATUS:
    case HINT_ENDPOINT_STATUS:
      OnStatusHint(hint, server, serverItem);
      return;
    case HINT_DB_BEFORE:
    case HINT_DB_AFTER:
      if (serverItem != nullptr) OnDatabaseMessage(hint == HINT_DB_BEFORE, server, serverItem);
      return;
    default:
      return;
  }
}

// Empties the server's branch and leaves the server item, whose nodes come back through later
// messages. Only rows the observer says are displayed are remembered; AddItem opens the way to
// each as it returns. The list must be taken before the children are removed.
void CMainTree::OnServerReload(CTreeItem* serverItem) {
  // The rows shown now are shown again once the reload has put them back.
  CState& s = *m_state;
  s.m_savedRows = CNodeSelection();
  s.m_savedIndex.clear();
  if (m_observer != nullptr) {
    std::vector<CTreeItem*> shown;
    m_observer->CollectDisplayedItems(shown);
    for (const CTreeItem* item : shown) {
      s.m_savedRows.Add(item->Type(), item->Key(), item->Server());
      s.m_savedIndex.insert(std::to_string(item->Type()) + '|' + item->Key() + '|' +
                            std::to_string(uintptr_t(item->Server())));
    }
  }
  RemoveItem(serverItem, true);
}

void CMainTree::OnStatusHint(int hint, CKernelData* server, CTreeItem* serverItem) {
  // The filter goes first: a node that begins to pass with this status gets its items here, and
  // they are then found below with the others.
  ReevaluateFilter(server, hint);
  if (serverItem == nullptr) return;
  const std::string& node = server->GetLastStatusNode();
  std::vector<CTreeItem*> items;
  if (!node.empty()) FindItem(serverItem, node.c_str(), 0, server, -1, true, &items);
  // An endpoint status carries the lines, a distribution status the node's own state, and this
  // picks the mode. The server's line of calls is renewed in both cases.
  for (CTreeItem* item : items) UpdateItemImages(item, hint == HINT_ENDPOINT_STATUS);
  FormatNodeStatus(serverItem, true);
}

// A database message: hint 6 comes before the merge into the stored tables, hint 7 after.
void CMainTree::OnDatabaseMessage(bool before, CKernelData* server, CTreeItem* serverItem) {
  CDatabaseMsg& message = server->GetLastMessage();
  const int action = message.GetAction();
  // Node rows are handled before the rest of the message, so that groups, requests and bandwidth
  // figures that arrive with them find the nodes in the tree. The actions are 1 for added, 2 for
  // changed and 3 for deleted rows.
  if (const CBaseData* rows = message.FindTableById(kNodeBaseTableId))
    OnNodeRows(action, before, server, serverItem, rows);
  const CBaseData* groups = message.FindTableById(kAdministrativeGroupsTableId);
  if (groups != nullptr && groups->GetRecordCount() > 0)
    OnGroupRows(action, before, server, serverItem, groups);
  if (const CBaseData* requests = message.FindTableById(kLoginStatusTableId))
    OnLoginStatusRows(action, before, server, serverItem, requests);
  const CBaseData* bandwidth = message.FindTableById(kBWGroupTableId);
  if (bandwidth != nullptr && bandwidth->GetRecordCount() > 0 && (action == 1 || action == 2) &&
      !before)
    OnBandwidthRows(server, serverItem, bandwidth);
  if (action != 2) return;
  if (const CBaseData* users = message.FindTableById(kDeskTopUserTableId))
    OnDesktopUserRows(before, server, serverItem, users);
  // Board rows are handled before the merge, because the old type has to be read from the stored
  // table for comparison. The upgrade table is used after it, when the filter can see the new
  // records.
  if (before) {
    if (const CBaseData* boards = message.FindTableById(kZRTHWGeneralTableId))
      OnBoardRows(server, serverItem, boards);
  } else if (message.FindTableById(kAppUpgradeTableId) != nullptr && m_document != nullptr) {
    OnAppUpgrade(server, serverItem);
  }
}

void CMainTree::OnNodeRows(int action, bool before, CKernelData* server, CTreeItem* serverItem,
                           const CBaseData* rows) {
  if (action == 1 && before) {
    const CBaseData* stored = Nodes(server);
    // Whether the table was empty can be seen only before the merge. The server is remembered here
    // and checked and cleared when the same message comes back after it.
    m_state->m_firstLoad = stored == nullptr || stored->GetRecordCount() == 0 ? server : nullptr;
  } else if (action == 1 && !before) {
    // Added: placed from the stored rows once they are merged. The first load of a server
    // shown without items yet is the server's whole table: one bulk fill places it as the
    // rows one by one would.
    const bool firstLoad = m_state->m_firstLoad == server;
    m_state->m_firstLoad = nullptr;
    const CBaseData* table = Nodes(server);
    // The bulk fill reads the whole stored table, so it may stand in for the message only if
    // nothing is shown yet and the table holds exactly as many rows as came. With 100 rows
    // received and 120 stored, the rows are placed one by one.
    if (firstLoad && serverItem->children.empty() && rows->GetRecordCount() > 0 &&
        table != nullptr && table->GetRecordCount() == rows->GetRecordCount()) {
      InsertFirstLoad(server, serverItem);
      return;
    }
    CWaitCursor wait;
    if (rows->GetRecordCount() == 0 && m_observer) m_observer->Refresh();
    for (int i = 0; i < rows->GetRecordCount(); ++i) {
      // The stored row is preferred because it stays after the message is gone. The received one
      // serves when no stored row has that number.
      const uint8_t* stored =
          server->FindRecord(Text(rows, rows->GetRecord(i), "Number"), kNodeBaseTableId);
      InsertNodeItem(server, stored ? stored : rows->GetRecord(i), serverItem);
    }
    if (rows->GetRecordCount() > 0) SortChildren(serverItem, true, true);
  } else if (action == 2 && before) {
    MergeNodeUpdate(server, rows);
  } else if (action == 2) {
    ReevaluateFilter(server, HINT_DB_AFTER);
  } else if (action == 3 && before) {
    // Deleted: every item of the row's old key goes.
    CWaitCursor wait;
    for (int i = 0; i < rows->GetRecordCount(); ++i) {
      // The old key is used where the message carries one, and the row's own number otherwise.
      const std::string key = KeyText(rows, i, "Number").empty()
                                  ? Text(rows, rows->GetRecord(i), "Number")
                                  : KeyText(rows, i, "Number");
      std::vector<CTreeItem*> items;
      FindItem(serverItem, key.c_str(), 0, server, -1, true, &items);
      for (CTreeItem* item : items)
        if (ItemById(item->id) != nullptr) RemoveItem(item, false);
    }
  }
}

void CMainTree::OnGroupRows(int action, bool before, CKernelData* server, CTreeItem* serverItem,
                            const CBaseData* groups) {
  if (action == 1 && !before) {
    // New memberships: the members leave the Groups folder's top, then each group named is
    // placed again with its members.
    for (int i = 0; i < groups->GetRecordCount(); ++i) {
      // Looked up for every row, since removing the folder's last child removes the folder as well
      // and the pointer from the round before would be dead.
      CTreeItem* folder = FindOrMakeFolder(serverItem, kGroupsFolder, server, nullptr, true);
      const std::string member = Text(groups, groups->GetRecord(i), "MemberNumber");
      RemoveItem(FindItem(folder, member.c_str(), 0, server, -1, false), false);
    }
    // A message can name one group in many rows, one for each member. InsertGroupItem places all
    // members at once, so each group is placed a single time.
    std::vector<std::string> done;
    for (int i = 0; i < groups->GetRecordCount(); ++i) {
      const std::string group = Text(groups, groups->GetRecord(i), "AdministrativeGroupNumber");
      if (std::find(done.begin(), done.end(), group) != done.end()) continue;
      done.push_back(group);
      if (const uint8_t* row = server->FindRecord(group, kNodeBaseTableId))
        InsertGroupItem(server, row);
    }
    // Groups whose paths are broken leave nothing: no empty folder stays behind.
    CTreeItem* folder = FindItem(serverItem, nullptr, kGroupsFolder, server, -1, true);
    if (folder != nullptr && folder->children.empty()) RemoveOne(folder);
    if (m_observer) m_observer->Refresh();
  } else if (action == 3 && before) {
    for (int i = 0; i < groups->GetRecordCount(); ++i) {
      // Looked up again for every row, as in the branch above; once the folder has gone there is
      // nothing left to remove. Only the member's item in the group named is taken away, and its
      // items elsewhere stay.
      CTreeItem* folder = FindItem(serverItem, nullptr, kGroupsFolder, server, -1, true);
      if (folder == nullptr) break;
      const std::string group = Text(groups, groups->GetRecord(i), "AdministrativeGroupNumber");
      const std::string member = Text(groups, groups->GetRecord(i), "MemberNumber");
      CTreeItem* g = FindItem(folder, group.c_str(), ITEM_GROUP, server, -1, true);
      if (g != nullptr) RemoveItem(FindItem(g, member.c_str(), 0, server, -1, false), false);
    }
  }
}

void CMainTree::OnLoginStatusRows(int action, bool before, CKernelData* server,
                                  CTreeItem* serverItem, const CBaseData* requests) {
  if (action == 1 && !before) {
    InsertLoginRequests(server, requests);
  } else if (action == 2 && before) {
    MergeLoginStatusUpdate(server, requests);
  } else if (action == 3 && !before) {
    for (int i = requests->GetRecordCount() - 1; i >= 0; --i) {
      // The folder can go with its last request, so it is fetched for each row and its absence
      // ends the loop.
      CTreeItem* folder = FindItem(serverItem, nullptr, kLoginRequestsFolder, server, -1, false);
      if (folder == nullptr) break;
      const uint8_t* row = requests->GetRecord(i);
      RemoveItem(FindLoginRequestItem(folder, uint64_t(Int(requests, row, "NodeTypeMask")),
                                      Text(requests, row, "LoginName"),
                                      Text(requests, row, "StrMACAddress")),
                 false);
    }
  }
}

void CMainTree::OnBandwidthRows(CKernelData* server, CTreeItem* serverItem,
                                const CBaseData* bandwidth) {
  // The figures of the groups named are recomputed, then everything is redrawn.
  for (int i = 0; i < bandwidth->GetRecordCount(); ++i) {
    const std::string key = Text(bandwidth, bandwidth->GetRecord(i), "Number");
    std::vector<CTreeItem*> items;
    // The figures are read from the stored table, which is why this runs after the merge. The
    // received rows only say which groups to renew.
    FindItem(serverItem, key.c_str(), ITEM_BANDWIDTH_GROUP, server, -1, true, &items);
    for (CTreeItem* item : items) FormatNodeStatus(item, true);
  }
  if (m_observer) m_observer->Refresh();
}

void CMainTree::OnDesktopUserRows(bool before, CKernelData* server, CTreeItem* serverItem,
                                  const CBaseData* users) {
  // A user's name is part of the caption: redrawn before the merge, captioned after it.
  bool any = false;
  for (int i = users->GetRecordCount() - 1; i >= 0; --i) {
    const std::string key = Text(users, users->GetRecord(i), "Number");
    std::vector<CTreeItem*> items;
    FindItem(serverItem, key.c_str(), 0, server, -1, true, &items);
    // The node's own row goes with the caption request, because the message holds user rows and
    // not node rows.
    const uint8_t* node = server->FindRecord(key, kNodeBaseTableId);
    for (CTreeItem* item : items) {
      if (before)
        Changed(item);
      else
        SetItemCaption(item, node, true);
      any = true;
    }
  }
  if (any) SortChildren(serverItem, true, true);
}

void CMainTree::OnBoardRows(CKernelData* server, CTreeItem* serverItem, const CBaseData* boards) {
  // A machine's new board type can change its node's kind: the node is placed again with the
  // new type written into the stored row.
  CBaseData* storedBoards = server->GetTable(kZRTHWGeneralTableId);
  for (int i = boards->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = boards->GetRecord(i);
    const std::string hw = Text(boards, row, "HWUniqueID");
    const uint8_t* stored = server->FindRecord(hw, kZRTHWGeneralTableId);
    const int16_t board = int16_t(Int(boards, row, "BoardType"));
    // Only a known board whose type really changes needs work; the new value is cut to 16 bits,
    // the width in which it will be stored.
    if (stored == nullptr || Int(storedBoards, stored, "BoardType") == board) continue;
    const uint8_t* node = server->FindNodeByMACAddress(hw);
    if (node != nullptr) {
      const std::string key = Text(Nodes(server), node, "Number");
      RemoveItem(FindItem(serverItem, key.c_str(), 0, server, -1, true), false);
    }
    // The item is removed before the new type is written and placed after it, so that the
    // placement reads the new kind. Without the write it would still see the old one, as the merge
    // has yet to come.
    WriteStoredShort(storedBoards, stored, "BoardType", board);
    if (node != nullptr) {
      InsertNodeItem(server, node, serverItem);
      SortChildren(serverItem, true, true);
    }
  }
}

void CMainTree::OnAppUpgrade(CKernelData* server, CTreeItem* serverItem) {
  std::vector<std::pair<std::string, int>> changes;
  m_document->CollectOutdatedChanges(server, changes);
  for (const auto& [key, code] : changes) {
    std::vector<CTreeItem*> items;
    FindItem(serverItem, key.c_str(), 0, server, -1, true, &items);
    for (CTreeItem* item : items) {
      // The disc is put on and taken off here because UpdateItemImages leaves a state image of 3
      // alone. Codes other than 1 and 2 leave the image as it was.
      if (code == 1) item->stateImage = 3;
      if (code == 2) item->stateImage = 0;
      Changed(item);
    }
  }
}

// Writes the tree as text, one line for each item in display order: the captions from the top
// joined by " / ", then a tab and the second column, then a tab and the state text. Parents come
// before their children, so two trees can be compared line by line.
std::string CMainTree::Dump() const {
  std::string out;
  std::function<void(const CTreeItem*, const std::string&)> walk = [&](const CTreeItem* item,
                                                                       const std::string& path) {
    for (const auto& child : item->children) {
      const std::string p = path.empty() ? child->caption : path + " / " + child->caption;
      out += p + '\t' + child->param->m_numberText + '\t' + child->param->m_stateText + '\n';
      walk(child.get(), p);
    }
  };
  walk(&m_root, "");
  return out;
}
