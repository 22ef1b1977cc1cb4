#pragma once

// One fill of a server's nodes into the main tree (private to the tree). The stages:
//   1. read: each NodeBase row once into a record (kind, Number, ids, mask, and what its
//      items of its own kind show);
//   2. place: CMainTree places every record by the placement rules, asking the fill for the
//      records and for the folders it made below each parent (a per-parent map), and each
//      record's first item of its own kind lends its texts and images to the later ones;
//   3. sort: CMainTree sorts every parent's children once.
// The object lives in InsertServerNodes's scope: when the fill ends, normally or by an
// exception, nothing of it stays behind.

#include "CItemText.h"
#include "TreeMemory.h"

#include "data/CBaseData.h"
#include "util/ItemTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CKernelData;
struct CTreeItem;

namespace treefill {

// Runs part(first, last) over the rows [0, count) in pieces. The plain form is one piece on
// the calling thread; the tuned one (ZLM_TREE_PARALLEL_FILL, TreeFillParts.cpp) gives pieces
// of a large fill to helper threads beside it. A piece writes only its own rows' records.
using Part = std::function<void(size_t first, size_t last)>;
void ForEachPart(size_t count, const Part& part);
void ForEachPartPlain(size_t count, const Part& part);
void ForEachPartParallel(size_t count, const Part& part);

// Which form ForEachPart takes: the build's, or one of the two (the tests compare them).
enum class PartMode { kBuild, kPlain, kParallel };
void SetPartMode(PartMode mode);
// Whether the tuned form is this build's.
bool ParallelBuild();

}  // namespace treefill

// The places of the NodeBase fields the tree reads, found by name once per table layout.
struct CNodeFields {
  using Place = CBaseData::FieldLocation;
  explicit CNodeFields(const CBaseData* nodes);
  uint64_t stamp = 0;  // the layout they were found in
  Place number, description, ip, mask, uid, parentUid, bwGroup;
};

std::string FieldText(const uint8_t* row, const CBaseData::FieldLocation& place);
std::string_view FieldView(const uint8_t* row, const CBaseData::FieldLocation& place);
int64_t FieldInt(const uint8_t* row, const CBaseData::FieldLocation& place);

// What a node's item shows: the same for every item of the row and kind.
struct CItemLook {
  std::string caption;
  CItemText numberText;
  std::string stateText;
  uint16_t lineStates = 0;
  int image = -1;
  int overlay = 0;
  int stateImage = 0;
};

// A NodeBase row as the placement reads it.
struct CNodeRecord {
  const uint8_t* row = nullptr;
  bool inFill = false;  // one of a fill's records (the others are read for one use)
  ItemType kind = 0;    // 0: a row the tree does not show
  // NodeTypeMask, UniqueID, ParentUniqueID and BWGroup as the row holds them (0 without the
  // field, as a row read through the table gives).
  uint64_t mask = 0;
  int32_t uid = 0;
  int32_t parentUid = 0;
  int32_t bwGroup = 0;
  std::string number;
  bool bandwidthDone = false;  // placed below its bandwidth group (or never to be) in the fill
  bool hasLook = false;        // look holds the first item's of kind `kind`
  CItemLook look;
  bool productRead = false;  // product holds the product name of the row's Number
  std::string product;
};

CNodeRecord ReadNodeRecord(const CNodeFields& fields, const CKernelData* server,
                           const uint8_t* row);

class CTreeFill {
 public:
  // look: fills a shown kind's record's look while its row is still in the cache (the rows of
  // a large table lie kilobytes apart: read a second time, each one is a miss again). It is
  // called for several records at once (treefill::ForEachPart), each record by one caller.
  // fresh: memory the placement will make its items in, written to by the pieces as well
  // (treememory::ReserveItems).
  CTreeFill(CKernelData* server, const CBaseData* nodes, const CNodeFields& fields,
            CTreeItem* serverItem, const std::function<void(CNodeRecord&)>& look,
            std::span<const treememory::CFreshRange> fresh = {});
  CTreeFill(const CTreeFill&) = delete;
  CTreeFill& operator=(const CTreeFill&) = delete;

  CKernelData* Server() const { return m_server; }
  CTreeItem* ServerItem() const { return m_serverItem; }
  std::span<CNodeRecord> Records() { return m_records.All(); }
  // The first record of a UniqueID that some record names as its parent or bandwidth group
  // (none for -1), and the positions of a bandwidth group's members in table order.
  CNodeRecord* ByUid(int32_t uid);
  const std::vector<uint32_t>* Members(int32_t bwGroup) const;

  // The folder of a kind and caption, and the zone item of a UniqueID, made below parent
  // during the fill, or null.
  CTreeItem* Folder(const CTreeItem* parent, ItemType kind, const std::string& caption) const;
  CTreeItem* Zone(const CTreeItem* parent, int32_t uniqueId) const;
  // Every item made during the fill, and every one removed (folders and zones are kept).
  void AddItem(CTreeItem* item);
  void ForgetItem(const CTreeItem* item);
  // The caption of a folder on a node's placement path: one per kind, or per product name
  // for the kinds captioned from the row.
  const std::string& FolderCaption(ItemType kind, const CNodeRecord& node);

 private:
  CKernelData* m_server;
  CTreeItem* m_serverItem;
  // One record per row, made by the piece that reads the row (its fresh pages are faulted in
  // by whichever thread reads there).
  class CRecords {
   public:
    CRecords() = default;
    CRecords(const CRecords&) = delete;
    CRecords& operator=(const CRecords&) = delete;
    ~CRecords();
    // Room for count records, none made yet.
    void Allocate(size_t count);
    // Makes the records [first, last); every one is made once before the run goes.
    void Make(size_t first, size_t last);
    CNodeRecord& operator[](size_t i) { return m_records[i]; }
    size_t size() const { return m_count; }
    std::span<CNodeRecord> All() { return {m_records, m_count}; }

   private:
    CNodeRecord* m_records = nullptr;
    size_t m_count = 0;
    // Records made so far: every piece runs once any does, so a run that failed before its
    // first piece (memory for its setup) leaves none made, and none is destroyed.
    std::atomic<size_t> m_made{0};
  };
  CRecords m_records;
  std::unordered_map<int32_t, uint32_t> m_byUid;  // the parents' and groups' only: a few
  std::unordered_map<int32_t, std::vector<uint32_t>> m_members;
  // Folders and zones by parent and kind; folders of one kind below one parent differ by
  // caption (product folders), zones by UniqueID, and there are few of them.
  struct PairHash {
    size_t operator()(const std::pair<const CTreeItem*, ItemType>& k) const;
  };
  std::unordered_map<std::pair<const CTreeItem*, ItemType>, std::vector<CTreeItem*>, PairHash>
      m_folders;
  // Folder captions: one per kind, or per kind and product name.
  struct KindCaption {
    bool fromRow = false;
    std::string caption;  // of a kind not captioned from the row
  };
  std::unordered_map<ItemType, KindCaption> m_kindCaptions;
  std::map<std::pair<ItemType, std::string>, std::string> m_productCaptions;
};
