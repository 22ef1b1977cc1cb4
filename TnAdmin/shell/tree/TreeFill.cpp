/*
 * Reads every row of a server's node table into an array of records, then answers the lookups
 * needed while those nodes are placed in the tree. Reading is split into parts that may run in
 * parallel; the UniqueID and bandwidth-group lookups are built afterwards in one pass, storing row
 * numbers, so a record's place in the array must stay its row number. Folders and zones are found
 * through a list that AddItem and ForgetItem must keep in step with the tree. Folder captions are
 * worked out once and reused.
 */
#include "TreeFill.h"

#include "CTreeItem.h"
#include "TreeMemory.h"

#include "CKernelData.h"
#include "ItemNames.h"
#include "NodeItemTypes.h"

#include <algorithm>
#include <functional>
#include <new>
#include <type_traits>
#include <unordered_set>

CNodeFields::CNodeFields(const CBaseData* nodes) {
  if (nodes == nullptr) return;
  stamp = nodes->GetLayoutStamp();
  number = nodes->LocateField("Number");
  description = nodes->LocateField("Description");
  ip = nodes->LocateField("StrIPAddress");
  mask = nodes->LocateField("NodeTypeMask");
  uid = nodes->LocateField("UniqueID");
  parentUid = nodes->LocateField("ParentUniqueID");
  bwGroup = nodes->LocateField("BWGroup");
}

// The view points into the row itself, so it must not outlive the row's memory; a null row or
// missing column gives an empty view.
std::string_view FieldView(const uint8_t* row, const CBaseData::FieldLocation& place) {
  if (row == nullptr || place.index < 0) return {};
  const uint8_t* p = row + place.offset;
  return std::string_view(reinterpret_cast<const char*>(p), FieldTextLength(p, place.size));
}

std::string FieldText(const uint8_t* row, const CBaseData::FieldLocation& place) {
  return std::string(FieldView(row, place));
}

// A missing column reads as 0, just like a stored 0, so callers that must tell them apart check
// the place's index first.
int64_t FieldInt(const uint8_t* row, const CBaseData::FieldLocation& place) {
  if (row == nullptr || place.index < 0) return 0;
  return FieldIntValue(row + place.offset, place.size, place.type == FT_BOOL);
}

CNodeRecord ReadNodeRecord(const CNodeFields& fields, const CKernelData* server,
                           const uint8_t* row) {
  CNodeRecord r;
  r.row = row;
  r.mask = uint64_t(FieldInt(row, fields.mask));
  r.uid = int32_t(FieldInt(row, fields.uid));
  r.parentUid = int32_t(FieldInt(row, fields.parentUid));
  r.bwGroup = int32_t(FieldInt(row, fields.bwGroup));
  r.number = FieldText(row, fields.number);
  r.kind = NodeItemTypeOrTemplate(row, server, true, r.mask);
  return r;
}

CTreeFill::CTreeFill(CKernelData* server, const CBaseData* nodes, const CNodeFields& fields,
                     CTreeItem* serverItem, const std::function<void(CNodeRecord&)>& look,
                     std::span<const treememory::CFreshRange> fresh)
    : m_server(server), m_serverItem(serverItem) {
  if (nodes == nullptr) return;
  const size_t count = size_t(nodes->GetRecordCount());
  // Only raw memory so far: each part constructs its own records before filling them.
  m_records.Allocate(count);
  treememory::CRowPrefetch ahead;
  for (const CNodeFields::Place* place :
       {&fields.number, &fields.description, &fields.ip, &fields.mask, &fields.uid,
        &fields.parentUid, &fields.bwGroup})
    if (place->index >= 0) ahead.Add(place->offset, place->size);
  // Parts write only their own records and so need no lock, but look may run in several parts at
  // once. Fresh ranges are shared out in proportion to rows: with 10 ranges and 100 rows, the part
  // 25 to 50 touches ranges 2, 3 and 4, and the next part starts at 5.
  treefill::ForEachPart(count, [&](size_t first, size_t last) {
    constexpr size_t kAhead = 4;
    m_records.Make(first, last);
    for (size_t i = first; i < last; ++i) {
      if (i + kAhead < last) ahead(nodes->GetRecord(int(i + kAhead)));
      CNodeRecord& r = m_records[i];
      r = ReadNodeRecord(fields, server, nodes->GetRecord(int(i)));
      r.inFill = true;
      if (r.kind != 0) look(r);
    }
    // This piece's share of the fresh memory.
    for (size_t i = fresh.size() * first / count; i < fresh.size() * last / count; ++i)
      treememory::TouchFresh(fresh[i]);
  });
  std::unordered_set<int32_t> named;  // UniqueIDs named as a parent or a bandwidth group
  for (size_t i = 0; i < count; ++i) {
    const CNodeRecord& r = m_records[i];
    if (r.parentUid != -1) named.insert(r.parentUid);
    // Without the column every bwGroup reads 0, which would make all nodes members of group 0.
    if (fields.bwGroup.index >= 0 && r.bwGroup != -1) {
      named.insert(r.bwGroup);
      m_members[r.bwGroup].push_back(uint32_t(i));
    }
  }
  if (fields.uid.index < 0) return;
  // Only UniqueIDs that some row names are indexed, which keeps the map small; for duplicates,
  // emplace keeps the first row.
  for (size_t i = 0; i < m_records.size(); ++i)
    if (named.count(m_records[i].uid) != 0) m_byUid.emplace(m_records[i].uid, uint32_t(i));
}

// Make has no rollback, so a constructor that threw midway would leave built records uncounted.
static_assert(std::is_nothrow_default_constructible_v<CNodeRecord>);

void CTreeFill::CRecords::Allocate(size_t count) {
  m_records = static_cast<CNodeRecord*>(::operator new(count * sizeof(CNodeRecord)));
  m_count = count;
}

void CTreeFill::CRecords::Make(size_t first, size_t last) {
  for (size_t i = first; i < last; ++i) new (&m_records[i]) CNodeRecord();
  m_made.fetch_add(last - first, std::memory_order_relaxed);
}

// The counter tells how many records were built, not which, so destructors run only when all were;
// after 75 of 100, just the raw memory is released.
CTreeFill::CRecords::~CRecords() {
  if (m_made.load(std::memory_order_relaxed) == m_count)
    for (size_t i = 0; i < m_count; ++i) m_records[i].~CNodeRecord();
  ::operator delete(m_records);
}

namespace treefill {
namespace {

PartMode g_mode = PartMode::kBuild;

}  // namespace

void ForEachPartPlain(size_t count, const Part& part) {
  if (count > 0) part(0, count);
}

void SetPartMode(PartMode mode) { g_mode = mode; }

bool ParallelBuild() { return ZLM_TREE_PARALLEL_FILL != 0; }

void ForEachPart(size_t count, const Part& part) {
  // kBuild follows the compile-time switch; the other modes override it.
  const bool parallel =
      g_mode == PartMode::kBuild ? ParallelBuild() : g_mode == PartMode::kParallel;
  if (parallel)
    ForEachPartParallel(count, part);
  else
    ForEachPartPlain(count, part);
}

}  // namespace treefill

// Null also for a node that exists but that no row names as parent or bandwidth group. The pointer
// lasts as long as the fill's record array.
CNodeRecord* CTreeFill::ByUid(int32_t uid) {
  const auto found = uid != -1 ? m_byUid.find(uid) : m_byUid.end();
  return found != m_byUid.end() ? &m_records[found->second] : nullptr;
}

// Row numbers come in ascending order; a group without members gives null, not an empty list.
const std::vector<uint32_t>* CTreeFill::Members(int32_t bwGroup) const {
  const auto found = m_members.find(bwGroup);
  return found != m_members.end() ? &found->second : nullptr;
}

size_t CTreeFill::PairHash::operator()(const std::pair<const CTreeItem*, ItemType>& k) const {
  return std::hash<const void*>()(k.first) ^ (std::hash<uint64_t>()(k.second) * 31);
}

CTreeItem* CTreeFill::Folder(const CTreeItem* parent, ItemType kind,
                             const std::string& caption) const {
  const auto found = m_folders.find({parent, kind});
  if (found == m_folders.end()) return nullptr;
  for (CTreeItem* folder : found->second)
    if (folder->caption == caption) return folder;
  return nullptr;
}

// Zones are told apart by UniqueID, not caption, so each listed zone needs its param set.
CTreeItem* CTreeFill::Zone(const CTreeItem* parent, int32_t uniqueId) const {
  const auto found = m_folders.find({parent, ITEM_ZONE});
  if (found == m_folders.end()) return nullptr;
  for (CTreeItem* zone : found->second)
    if (zone->param->m_uniqueId == uniqueId) return zone;
  return nullptr;
}

// The parent is part of the key, so it must be set before this call.
void CTreeFill::AddItem(CTreeItem* item) {
  if (item->IsFolder() || item->Type() == ITEM_ZONE)
    m_folders[{item->parent, item->Type()}].push_back(item);
}

// Call this while parent and type are still those AddItem saw; otherwise the key misses and the
// list keeps a stale pointer.
void CTreeFill::ForgetItem(const CTreeItem* item) {
  if (!item->IsFolder() && item->Type() != ITEM_ZONE) return;
  const auto found = m_folders.find({item->parent, item->Type()});
  if (found == m_folders.end()) return;
  auto& items = found->second;
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

const std::string& CTreeFill::FolderCaption(ItemType kind, const CNodeRecord& node) {
  const uint8_t* row = node.row;
  auto known = m_kindCaptions.find(kind);
  if (known == m_kindCaptions.end()) {
    // Whether the row names the folder is a fixed property of the kind.
    KindCaption caption;
    caption.fromRow = FolderCaptionFromRow(kind);
    // The first row asked about supplies the caption for every later node of this kind.
    if (!caption.fromRow) caption.caption = GetItemCaption(kind, m_server, row, nullptr, false);
    known = m_kindCaptions.emplace(kind, std::move(caption)).first;
  }
  if (!known->second.fromRow) return known->second.caption;
  // The product is looked up by number only if the record has not read it yet. The kind is in the
  // key because one product may need a different caption under another kind.
  std::pair<ItemType, std::string> key{kind, row == nullptr ? std::string()
                                             : node.productRead
                                                 ? node.product
                                                 : ProductNameOfNumber(m_server, node.number)};
  auto found = m_productCaptions.find(key);
  if (found == m_productCaptions.end())
    found = m_productCaptions
                .emplace(std::move(key), GetItemCaption(kind, m_server, row, nullptr, false))
                .first;
  return found->second;
}
