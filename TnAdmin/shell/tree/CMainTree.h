#pragma once

// The console's main tree without widgets: every open server with its nodes, groups and
// folders, the three column texts of each item, its images, and the reaction to the
// document's hints. A model shows it; the tree tells the model about every row it inserts,
// removes or changes through IMainTreeObserver. GUI thread only.
//
// Lookups go through indexes (server and key, server and unique id, folders and servers by
// type) that answer as the depth-first walk over the children would.

#include "CTreeItemParam.h"
#include "IMainTreeDocument.h"

#include "CNodeSelection.h"
#include "util/ItemTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CBaseData;
class CKernelData;
class CNodeStatus;

// One item of the tree. The root is an item without data.
struct CTreeItem {
  // The children first: a view's walk reads them for every row, and at the item's start they
  // never straddle two cache lines.
  std::vector<std::unique_ptr<CTreeItem>> children;
  CTreeItem* parent = nullptr;
  uint32_t id = 0;  // stable for the item's life, never reused
  int row = 0;      // index among the parent's children
  std::unique_ptr<CTreeItemParam> param;
  std::string caption;    // column 0
  int image = -1;         // item image, -1: none
  int overlay = 0;        // 1: not logged in
  int stateImage = 0;     // 0 none, 1 line boxes, 2 boxes with arrow, 3 outdated disc
  bool disabled = false;  // a server item while its server is not connected
  bool expanded = false;

  // Items come from slabs of their own: a fill makes tens of thousands of them, and a view
  // walking the tree touches every one, so they are made fast and lie close together.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  ItemType Type() const { return param ? param->m_type : 0; }
  CKernelData* Server() const { return param ? param->m_server : nullptr; }
  const std::string& Key() const;
  bool IsFolder() const { return (Type() & ITEM_GROUP_FLAG) != 0; }
};

// The items under one index key: nearly always one, kept without a heap block of its own.
class CTreeItemBucket {
 public:
  void Add(CTreeItem* item);
  void Remove(CTreeItem* item);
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

// Asks for a cache line early. GCC takes a small inline function holding only
// __builtin_prefetch for one without effects and drops the call, so the hint is one it keeps.
inline void PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// Large runs of index slots lie in 2 MB pages where the system gives them: a fill writes to
// slots all over the run, and with small pages nearly every write also missed the address
// cache.
template <typename T>
struct CHugePageAllocator {
  using value_type = T;
  CHugePageAllocator() = default;
  template <typename U>
  CHugePageAllocator(const CHugePageAllocator<U>&) {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t n);
  template <typename U>
  bool operator==(const CHugePageAllocator<U>&) const {
    return true;
  }
};

// Items found by something they carry (server and Number, server and UniqueID), several to a
// key at times: one open-addressed run of (hash, item) slots, so that a fill's tens of
// thousands of entries cost no block each and a lookup reads a short run of slots.
template <typename Traits>
class CTreeItemIndex {
 public:
  using Key = typename Traits::Key;
  void Add(CTreeItem* item) { Add(item, Traits::Hash(Traits::KeyOf(item))); }
  // With the item's hash worked out (and its slot fetched) beforehand.
  void Add(CTreeItem* item, size_t hash);
  static size_t HashOf(const CTreeItem* item) { return Traits::Hash(Traits::KeyOf(item)); }
  // Asks for the home slot of a hash early: an index of a large tree is mostly out of cache.
  void Prefetch(size_t hash) const {
    if (!m_slots.empty()) PrefetchLine(m_slots.data() + (hash & (m_slots.size() - 1)));
  }
  void Remove(CTreeItem* item);
  void Clear() {
    m_slots.clear();
    m_count = 0;
  }
  void Reserve(size_t count);
  size_t Size() const { return m_count; }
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
  void Put(size_t hash, CTreeItem* item);
  std::vector<Slot, CHugePageAllocator<Slot>> m_slots;  // a power of two long, at most half full
  size_t m_count = 0;
};

struct CTreeItemKeyTraits {
  using Key = std::pair<const void*, std::string_view>;
  static size_t Hash(const Key& key);
  static Key KeyOf(const CTreeItem* item);
  static bool Matches(const CTreeItem* item, const Key& key);
};

struct CTreeItemUidTraits {
  using Key = std::pair<const void*, int32_t>;
  static size_t Hash(const Key& key);
  static Key KeyOf(const CTreeItem* item);
  static bool Matches(const CTreeItem* item, const Key& key);
};

class IMainTreeObserver {
 public:
  virtual ~IMainTreeObserver() = default;
  virtual void BeginInsertItems(CTreeItem* parent, int first, int last) = 0;
  virtual void EndInsertItems() = 0;
  virtual void BeginRemoveItems(CTreeItem* parent, int first, int last) = 0;
  virtual void EndRemoveItems() = 0;
  virtual void ItemChanged(CTreeItem* item) = 0;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
  // Children of some items change order.
  virtual void BeginSort() = 0;
  virtual void EndSort() = 0;
  // The item's ancestors were expanded; the view scrolls to it.
  virtual void MakeVisible(CTreeItem* item) = 0;
  // The items shown from the top visible row down, in display order.
  virtual void CollectDisplayedItems(std::vector<CTreeItem*>& items) = 0;
  // Everything needs painting again (texts unchanged).
  virtual void Refresh() = 0;
  // The filter heading changed.
  virtual void HeadingChanged() = 0;
};

class CMainTree {
 public:
  explicit CMainTree(IMainTreeDocument* document = nullptr);
  ~CMainTree();
  CMainTree(const CMainTree&) = delete;
  CMainTree& operator=(const CMainTree&) = delete;

  void SetDocument(IMainTreeDocument* document) { m_document = document; }
  void SetObserver(IMainTreeObserver* observer) { m_observer = observer; }

  CTreeItem* Root() { return &m_root; }
  CTreeItem* ItemById(uint32_t id) const;
  size_t ItemCount() const { return m_itemCount; }

  // --- Building ---
  // The first fill: every server of the document, under a model reset.
  void Fill();
  CTreeItem* InsertItem(CTreeItem* parent, ItemType type, CKernelData* server, const uint8_t* row,
                        std::unique_ptr<CTreeItemParam> param, bool takeUniqueId);
  // First match in depth-first order below parent (null: the root); with a list, every
  // match is appended and the first of the list is returned.
  CTreeItem* FindItem(CTreeItem* parent, const char* key, ItemType type, CKernelData* server,
                      int32_t uniqueId, bool recurse, std::vector<CTreeItem*>* list = nullptr,
                      const char* caption = nullptr) const;
  CTreeItem* FindServerItem(CKernelData* server) const;
  CTreeItem* InsertNodeItem(CKernelData* server, const uint8_t* row, CTreeItem* top);
  void InsertServerNodes(CKernelData* server);
  CTreeItem* InsertServerItem(CKernelData* server);
  void InsertGroupItem(CKernelData* server, const uint8_t* row);
  void InsertBandwidthGroupItem(CKernelData* server, const uint8_t* row);
  // The row's item below its bandwidth group (a group below its parent group), unless an item
  // of the row's Number is there already.
  void PlaceUnderBandwidthGroup(CTreeItem* serverItem, const uint8_t* row);
  void InsertLoginRequests(CKernelData* server, const CBaseData* rows);
  CTreeItem* AddLoginRequestItem(CKernelData* server, CTreeItem* folder, const CBaseData* rows,
                                 const uint8_t* row);
  CTreeItem* FindLoginRequestItem(CTreeItem* folder, uint64_t mask, const std::string& login,
                                  const std::string& mac) const;

  // --- Texts and images ---
  void SetItemCaption(CTreeItem* item, const uint8_t* row, bool redraw);
  void FormatItemText(CTreeItem* item, const uint8_t* row, bool redraw);
  void FormatNodeStatus(CTreeItem* item, bool redraw);
  void UpdateItemImages(CTreeItem* item, bool lineMode);

  // --- Removing and ordering ---
  void RemoveItem(CTreeItem* item, bool childrenOnly);
  void SortChildren(CTreeItem* item, bool recursive, bool ascending);
  void DeleteAllItems();

  // --- Selection ---
  // The view's selected items in selection order.
  void SetSelection(const std::vector<CTreeItem*>& items);
  const std::vector<CTreeItem*>& Selection() const { return m_selected; }
  void BuildSelection(CNodeSelection& selection, bool expandFolders, bool withDescendants,
                      int* groupState = nullptr) const;
  // Builds the selection with its group state and hands it to the document's menu; the
  // chosen command, 0: none.
  unsigned ShowContextMenu(int x, int y);

  // --- Updates ---
  void OnUpdate(int hint, CKernelData* server);
  void MergeNodeUpdate(CKernelData* server, const CBaseData* newRows);
  void MergeLoginStatusUpdate(CKernelData* server, const CBaseData* newRows);
  void ReevaluateFilter(CKernelData* server, int hint);

  // Column-0 heading and whether it is bold (a filter is active).
  std::string HeadingText(bool* bold = nullptr) const;

  // "path<TAB>column 1<TAB>column 2" per item in pre-order, path parts joined by " / ".
  std::string Dump() const;

  // Writes a new field value into a server's stored row (hint 6 takes the new MAC address
  // and board type before the merge).
  static void WriteStoredText(CBaseData* table, uint8_t* row, const char* field,
                              const std::string& value);
  static void WriteStoredShort(CBaseData* table, uint8_t* row, const char* field, int16_t value);

 private:
  struct ServerCache;
  // FindItem of a folder or zone by kind (and caption of `length` bytes) while a server's
  // nodes go in, through the memo.
  CTreeItem* FindItemMemo(CTreeItem* parent, ItemType type, CKernelData* server, int32_t uniqueId,
                          bool recurse, const char* caption, size_t length) const;
  ServerCache& Cache(CKernelData* server);
  void DropCaches();
  void DropCache(CKernelData* server);
  const uint8_t* RowByUid(CKernelData* server, int32_t uid);
  // A NodeBase integer field of a row, from the server cache while the server's nodes go in,
  // from the row otherwise. Asked several times per row.
  int64_t NodeInt(CKernelData* server, const uint8_t* row, int field) {
    if (server == m_bulkServer && m_bulk.ints != nullptr && uintptr_t(row) >= m_bulk.base) {
      const size_t at = m_bulk.RowIndex(uintptr_t(row));
      if (at < m_bulk.ints->size()) return (*m_bulk.ints)[at][size_t(field)];
    }
    return NodeIntOutsideBulk(server, row, field);
  }
  int64_t NodeIntOutsideBulk(CKernelData* server, const uint8_t* row, int field);
  const uint8_t* ZoneRowOf(CKernelData* server, const uint8_t* row);
  const uint8_t* ZoneRowFrom(CKernelData* server, int32_t parentUid);
  struct ZoneAnswer {
    bool asked = false;
    int32_t parentUid = -1;
    const uint8_t* zone = nullptr;
  };
  std::array<ZoneAnswer, 16> m_bulkZones{};  // by parent UniqueID, while a server's nodes go in
  bool Passes(ItemType type, const std::string& key, CKernelData* server) const;
  // The item type of a NodeBase row (remembered per row during a bulk insertion).
  ItemType RowType(CKernelData* server, const uint8_t* row);
  // The row's position while its server's nodes go in in bulk, SIZE_MAX otherwise (the rows
  // stay where they are meanwhile).
  size_t BulkRowAt(CKernelData* server, const uint8_t* row) const {
    if (server != m_bulkServer || row == nullptr || m_bulk.length == 0 ||
        uintptr_t(row) < m_bulk.base)
      return SIZE_MAX;
    const size_t at = m_bulk.RowIndex(uintptr_t(row));
    return at < m_bulkTypes.size() ? at : SIZE_MAX;
  }
  // A row's Number, read once while the row's items go in (see RowKeyScope).
  std::string RowNumber(CKernelData* server, const uint8_t* row) const;
  struct RowKey {
    CKernelData* server = nullptr;
    const uint8_t* row = nullptr;
    const std::string* key = nullptr;
  };
  class RowKeyScope {
   public:
    RowKeyScope(CMainTree* tree, CKernelData* server, const uint8_t* row, const std::string& key)
        : m_tree(tree), m_saved(tree->m_rowKey) {
      tree->m_rowKey = {server, row, &key};
    }
    ~RowKeyScope() { m_tree->m_rowKey = m_saved; }
    RowKeyScope(const RowKeyScope&) = delete;
    RowKeyScope& operator=(const RowKeyScope&) = delete;

   private:
    CMainTree* m_tree;
    RowKey m_saved;
  };
  // The same with the status record looked up already.
  void UpdateItemImages(CTreeItem* item, bool lineMode, CNodeStatus* found);
  void FormatNodeStatus(CTreeItem* item, bool redraw, const CNodeStatus* found);
  std::string StateText(unsigned id) const;
  // The caption of a folder on a node's placement path (one per kind during a bulk insertion
  // unless read from the row); `scratch` holds it otherwise.
  const std::string& ChainFolderCaption(ItemType folder, CKernelData* server, const uint8_t* row,
                                        std::string& scratch);

  // The hashes of an item for the key and id indexes, its slots asked for early.
  struct IndexHashes {
    size_t key = 0;
    size_t uid = 0;
  };
  IndexHashes PrefetchIndexSlots(const CTreeItem* item) const;
  void Index(CTreeItem* item, const IndexHashes& hashes);
  void Unindex(CTreeItem* item);
  void UnindexSubtree(CTreeItem* item);
  void ChangeKey(CTreeItem* item, const std::string& key);
  bool Matches(const CTreeItem* item, const char* key, ItemType type, CKernelData* server,
               int32_t uniqueId, const char* caption) const;
  static bool MatchesView(const CTreeItem* item, const std::string_view* key, ItemType type,
                          CKernelData* server, int32_t uniqueId, const char* caption);
  CTreeItem* FindItemWalk(CTreeItem* parent, const char* key, ItemType type, CKernelData* server,
                          int32_t uniqueId, bool recurse, std::vector<CTreeItem*>* list,
                          const char* caption) const;
  // Kinds whose FindItem answers are remembered during a bulk insertion.
  static bool Memoised(ItemType type);
  void FindWalk(const CTreeItem* parent, const char* key, ItemType type, CKernelData* server,
                int32_t uniqueId, bool recurse, std::vector<CTreeItem*>* list, const char* caption,
                CTreeItem*& first) const;
  static bool PreOrderLess(const CTreeItem* a, const CTreeItem* b);
  void Changed(CTreeItem* item);
  void EnsureVisible(CTreeItem* item);
  CTreeItem* FindOrMakeFolder(CTreeItem* parent, ItemType type, CKernelData* server,
                              const uint8_t* row, bool recurse);
  void RemoveOne(CTreeItem* item);
  // Byte folding of captions for the sort (see CMainTree.cpp).
  using CaptionFold = std::array<uint8_t, 256>;
  void SortRecursive(CTreeItem* item, bool recursive, bool ascending, const CaptionFold& fold);
  void InsertChecked(CTreeItem* parent, ItemType type, CKernelData* server, const uint8_t* row);
  bool SelectedWithin(CTreeItem* item) const;

  IMainTreeDocument* m_document = nullptr;
  IMainTreeObserver* m_observer = nullptr;
  CTreeItem m_root;
  uint32_t m_nextId = 1;
  int m_resetDepth = 0;
  // Items by id: ids are handed out in order and never reused, so slot id - m_firstId holds
  // the item (null once removed); a full clear starts the slots again at the next id.
  std::vector<CTreeItem*> m_byId;
  uint32_t m_firstId = 1;
  size_t m_itemCount = 0;
  size_t m_deadSlots = 0;  // leading slots known to be empty
  struct PairHash {
    size_t operator()(const std::pair<const void*, uint64_t>& p) const;
  };
  CTreeItemIndex<CTreeItemKeyTraits> m_byKey;
  CTreeItemIndex<CTreeItemUidTraits> m_byUid;
  std::unordered_map<std::pair<const void*, uint64_t>, CTreeItemBucket, PairHash> m_byFolderType;
  std::vector<CTreeItem*> m_selected;
  std::vector<CTreeItem*> m_copied;
  // (type, key, server) of the rows shown when a server reload began.
  CNodeSelection m_savedRows;
  std::unordered_set<std::string> m_savedIndex;
  std::unordered_map<CKernelData*, std::unique_ptr<ServerCache>> m_caches;
  std::pair<CKernelData*, ServerCache*> m_lastCache{nullptr, nullptr};  // the last one asked for
  std::unordered_set<const uint8_t*> m_inserting;                       // zone rows being inserted
  bool m_sorting = false;
  // The server whose nodes are being inserted in bulk, with its rows' item types.
  CKernelData* m_bulkServer = nullptr;
  std::vector<ItemType> m_bulkTypes;
  struct BulkRows {
    uintptr_t base = 0;  // the server's first NodeBase row
    uint32_t length = 0;
    const std::vector<std::array<int64_t, 4>>* ints = nullptr;  // the server cache's, once asked
    // The row at an address at or after base: a multiplication by the rounded-up inverse of
    // the length divides exactly (positions stay far below 2^32), without a division per row.
    uint64_t inverse = 0;
    size_t RowIndex(uintptr_t address) const {
      return size_t((unsigned __int128)(address - base) * inverse >> 64);
    }
  } m_bulk;
  std::vector<CTreeItem*> m_bulkFirst;  // per row: its first item made from the row
  // Per row: every item keyed by the row's Number, while that is all the items of the Number
  // (the Numbers are distinct, the server had no items when the rows began to go in, and no
  // item has gone since); then "is there an item of this Number below that one" is answered
  // from them alone.
  bool m_bulkRowItemsExact = false;
  CTreeItem* m_bulkServerItem = nullptr;  // the bulk server's item while its rows go in
  std::vector<std::array<CTreeItem*, 2>> m_bulkRowItems;
  std::unordered_map<size_t, std::vector<CTreeItem*>> m_bulkMoreRowItems;
  void AddBulkRowItem(size_t at, CTreeItem* item);
  bool BulkRowItemBelow(size_t at, const CTreeItem* top) const;
  struct FindMemoKey {
    const CTreeItem* top;
    ItemType type;
    int32_t uniqueId;
    bool recurse;
    bool operator==(const FindMemoKey&) const = default;
  };
  struct FindMemoAnswer {
    bool hasCaption;
    std::string caption;
    CTreeItem* item;
  };
  // The answers by question: a few dozen questions, asked tens of thousands of times, and
  // forgotten all at once (often, so forgetting only moves a generation on).
  class CFindMemo {
   public:
    std::vector<FindMemoAnswer>& operator[](const FindMemoKey& key);
    // Moves on whenever the answers are forgotten.
    uint64_t Epoch() const { return m_epoch; }
    void clear() {
      m_used = 0;
      ++m_epoch;
      if (++m_generation != 0) return;
      for (Slot& slot : m_slots) slot.generation = 0;  // wrapped: no stale slot may match
      m_generation = 1;
    }

   private:
    struct Slot {
      FindMemoKey key{};
      uint32_t generation = 0;  // current: the slot holds an answer list
      std::vector<FindMemoAnswer> answers;
    };
    std::vector<Slot> m_slots;  // a power of two long, at most half in use
    uint32_t m_generation = 1;
    uint64_t m_epoch = 1;
    size_t m_used = 0;
  };
  mutable CFindMemo m_findMemo;
  // The last answers of the memo by question, direct-mapped: the rows of a pass ask the same
  // few questions one after another, and a hit here spares the memo's search.
  struct FindFront {
    uint64_t epoch = 0;
    FindMemoKey key{};
    bool hasCaption = false;
    std::string caption;
    CTreeItem* item = nullptr;
  };
  mutable std::array<FindFront, 256> m_findFront;
  // The last answer to "the first item of this unique id below that one, of any kind": the
  // members of a bandwidth group ask it for their parent device one after another. It holds
  // until the memo forgets (an item goes, the order changes) or an item of that id comes.
  struct UidFront {
    uint64_t epoch = 0;
    const CTreeItem* top = nullptr;
    CKernelData* server = nullptr;
    int32_t uniqueId = -1;
    bool recurse = false;
    CTreeItem* item = nullptr;
  };
  mutable UidFront m_uidFront;
  std::map<std::pair<ItemType, std::string>, std::string> m_bulkFolderCaptions;
  const std::pair<const std::pair<ItemType, std::string>, std::string>* m_lastFolderCaption =
      nullptr;  // the last one asked for
  // Per folder kind: captioned from the row (then by product name in m_bulkFolderCaptions),
  // or its one caption.
  struct BulkFolderKind {
    bool known = false;
    bool fromRow = false;
    std::string caption;
  };
  std::array<BulkFolderKind, kKindSlots> m_bulkFolderKinds;  // by kind slot
  // Login-state texts by id while a server's nodes go in.
  mutable std::array<std::pair<unsigned, std::string>, 16> m_bulkStateTexts{};
  RowKey m_rowKey;
};
