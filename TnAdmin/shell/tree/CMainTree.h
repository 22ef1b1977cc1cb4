#pragma once

// The console's main tree without widgets: every open server with its nodes, groups and
// folders, the three column texts of each item, its images, and the reaction to the
// document's hints. A model shows it; the tree tells the model about every row it inserts,
// removes or changes through IMainTreeObserver. GUI thread only.
//
// Lookups go through indexes (server and Number, server and UniqueID, folders and servers by
// kind) that answer as the depth-first walk over the children would. A server's first fill
// runs as its own pipeline (TreeFill.h); everything else inserts and finds item by item.

#include "CTreeItem.h"
#include "IMainTreeDocument.h"
#include "IMainTreeObserver.h"

#include "CNodeSelection.h"
#include "util/ItemTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseData;
class CKernelData;
class CNodeStatus;
class CTreeFill;
struct CNodeFields;
struct CNodeRecord;

class CMainTree {
 public:
  explicit CMainTree(IMainTreeDocument* document = nullptr);
  ~CMainTree();
  CMainTree(const CMainTree&) = delete;
  CMainTree& operator=(const CMainTree&) = delete;

  void SetDocument(IMainTreeDocument* document) { m_document = document; }
  IMainTreeDocument* Document() const { return m_document; }
  void SetObserver(IMainTreeObserver* observer) { m_observer = observer; }
  // The sound file of a kind's style (empty: none); unset, the built-in styles' sounds.
  using ItemSoundLookup = std::function<const std::string&(ItemType)>;
  void SetItemSoundLookup(ItemSoundLookup lookup) { m_itemSound = std::move(lookup); }

  CTreeItem* Root() { return &m_root; }
  CTreeItem* ItemById(uint32_t id) const;
  size_t ItemCount() const;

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
  const std::vector<CTreeItem*>& Selection() const;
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
  static void WriteStoredText(CBaseData* table, const uint8_t* row, const char* field,
                              const std::string& value);
  static void WriteStoredShort(CBaseData* table, const uint8_t* row, const char* field,
                               int16_t value);

 private:
  struct CState;  // indexes, selection and the reload's saved rows (MainTreeState.h)
  struct ServerCache;
  // The server's lookups, its node rows' and its administrative groups' as asked.
  ServerCache& Cache(CKernelData* server, bool nodes, bool groups);
  void ReadNodeLookups(CKernelData* server, ServerCache& cache);
  void ReadGroupLookups(CKernelData* server, ServerCache& cache);
  void DropCaches();
  void DropCache(CKernelData* server);

  // A node row read into `scratch`; by UniqueID, the fill's record during a fill.
  const CNodeFields& NodeFields(const CBaseData* nodes);
  CNodeRecord& NodeRecord(CKernelData* server, const uint8_t* row, CNodeRecord& scratch);
  // The first node of a UniqueID, and the zone a node lies in (null: none).
  CNodeRecord* NodeByUid(CKernelData* server, int32_t uid, CNodeRecord& scratch);
  CNodeRecord* ZoneOf(CKernelData* server, const CNodeRecord& node, CNodeRecord& scratch);
  bool Passes(ItemType type, const std::string& key, CKernelData* server) const;
  bool Shown(CKernelData* server, const CNodeRecord& node) const;

  // Placement of a node: below its zone, by every placement table row of its kind, below its
  // bandwidth group.
  CTreeItem* PlaceNode(CKernelData* server, CNodeRecord& node, CTreeItem* top);
  // none: the node has a zone but no zone item.
  CTreeItem* ZoneItemFor(CKernelData* server, const CNodeRecord& node, CTreeItem* top, bool& none);
  // abandon: the node goes nowhere (its parent device has no row).
  CTreeItem* PlaceByTableRow(size_t tableRow, ItemType topType, CTreeItem* top, CKernelData* server,
                             CNodeRecord& node, bool& abandon);
  CTreeItem* FindOrMakeChainFolder(CTreeItem* parent, ItemType type, CKernelData* server,
                                   const CNodeRecord& node);
  CTreeItem* FindOrMakeParentDevice(CTreeItem* current, ItemType kind, CKernelData* server,
                                    const CNodeRecord& node, bool& abandon);
  void PlaceUnderBandwidthGroup(CTreeItem* serverItem, CNodeRecord& node);
  void InsertBandwidthGroupItem(CKernelData* server, CNodeRecord& group);
  // An administrative group's path, itself first; empty when broken.
  std::vector<std::string> GroupPath(CKernelData* server, const uint8_t* row);
  CTreeItem* FindOrMakeFolder(CTreeItem* parent, ItemType type, CKernelData* server,
                              const uint8_t* row, bool recurse);
  void InsertChecked(CTreeItem* parent, CKernelData* server, const uint8_t* row);

  // New items: a node's item from its record, any other from its data; then its texts and
  // images (lent by the record's first item of the kind during a fill), then into the tree.
  CTreeItem* InsertRowItem(CTreeItem* parent, ItemType type, CKernelData* server, CNodeRecord& node,
                           bool takeUniqueId);
  // askOutdated false: the outdated disc is left to the caller (the document's filter is
  // asked on the GUI thread alone).
  // A fill's lookups and insertions land anywhere in the indexes' large runs: the slots of a
  // record a few places ahead are asked for early (the tuned memory build).
  static constexpr size_t kIndexAhead = 8;
  void PrefetchIndexSlots(CKernelData* server, const CNodeRecord& node) const;
  void LookOfNewItem(CTreeItem* item, const uint8_t* row, CNodeRecord* lender,
                     bool askOutdated = true);
  CTreeItem* AddItem(CTreeItem* parent, std::unique_ptr<CTreeItem> item);
  void UpdateItemImages(CTreeItem* item, bool lineMode, CNodeStatus* found);
  void FormatNodeStatus(CTreeItem* item, bool redraw, const CNodeStatus* found);

  // Indexes and lookups.
  void Index(CTreeItem* item);
  // Puts the items whose UniqueID a fill left aside into the index (const: lookups ask).
  void IndexLaterUids() const;
  void Unindex(CTreeItem* item);
  void UnindexSubtree(CTreeItem* item);
  void ChangeKey(CTreeItem* item, const std::string& key);
  CTreeItem* FindItemWalk(CTreeItem* parent, const char* key, ItemType type, CKernelData* server,
                          int32_t uniqueId, bool recurse, std::vector<CTreeItem*>* list,
                          const char* caption) const;
  void Changed(CTreeItem* item);
  void EnsureVisible(CTreeItem* item);

  // Removing and ordering.
  void RemoveOne(CTreeItem* item);
  bool SelectedWithin(CTreeItem* item) const;

  // The hints, one function each (see OnUpdate).
  void OnServerReload(CTreeItem* serverItem);
  void OnStatusHint(int hint, CKernelData* server, CTreeItem* serverItem);
  void OnDatabaseMessage(bool before, CKernelData* server, CTreeItem* serverItem);
  void InsertFirstLoad(CKernelData* server, CTreeItem* serverItem);
  void OnNodeRows(int action, bool before, CKernelData* server, CTreeItem* serverItem,
                  const CBaseData* rows);
  void OnGroupRows(int action, bool before, CKernelData* server, CTreeItem* serverItem,
                   const CBaseData* groups);
  void OnLoginStatusRows(int action, bool before, CKernelData* server, CTreeItem* serverItem,
                         const CBaseData* requests);
  void OnBandwidthRows(CKernelData* server, CTreeItem* serverItem, const CBaseData* bandwidth);
  void OnDesktopUserRows(bool before, CKernelData* server, CTreeItem* serverItem,
                         const CBaseData* users);
  void OnBoardRows(CKernelData* server, CTreeItem* serverItem, const CBaseData* boards);
  void OnAppUpgrade(CKernelData* server, CTreeItem* serverItem);
  // One updated node row before the merge: its stored (old) row and its new one.
  struct NodeChange {
    CKernelData* server;
    CTreeItem* serverItem;
    CBaseData* nodes;
    const uint8_t* old;
    const CBaseData* newRows;
    const uint8_t* row;
  };
  // Each says whether the tree needs sorting again.
  bool MergeNodeAddress(const NodeChange& change, std::vector<CTreeItem*>& items);
  bool MergeNodeTexts(const NodeChange& change, std::vector<CTreeItem*>& items);
  bool MergeNodeBandwidthGroup(const NodeChange& change);

  IMainTreeDocument* m_document = nullptr;
  IMainTreeObserver* m_observer = nullptr;
  ItemSoundLookup m_itemSound;
  CTreeItem m_root;
  std::unique_ptr<CState> m_state;
  CTreeFill* m_fill = nullptr;  // the server fill under way (InsertServerNodes), or null
};
