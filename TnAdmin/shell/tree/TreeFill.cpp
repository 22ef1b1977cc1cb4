#include "TreeFill.h"

#include "CTreeItem.h"

#include "CKernelData.h"
#include "ItemNames.h"
#include "NodeItemTypes.h"

#include <algorithm>
#include <functional>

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

std::string_view FieldView(const uint8_t* row, const CBaseData::FieldLocation& place) {
  if (row == nullptr || place.index < 0) return {};
  const uint8_t* p = row + place.offset;
  return std::string_view(reinterpret_cast<const char*>(p), FieldTextLength(p, place.size));
}

std::string FieldText(const uint8_t* row, const CBaseData::FieldLocation& place) {
  return std::string(FieldView(row, place));
}

int64_t FieldInt(const uint8_t* row, const CBaseData::FieldLocation& place) {
  if (row == nullptr || place.index < 0) return 0;
  return FieldIntValue(row + place.offset, place.size, place.type == FT_BOOL);
}

size_t CTreeFill::RowHome(const uint8_t* row, size_t mask) {
  const uint64_t h = uint64_t(uintptr_t(row)) * 0x9E3779B97F4A7C15ull;
  return size_t(h >> 32) & mask;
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
                     CTreeItem* serverItem)
    : m_server(server), m_serverItem(serverItem) {
  if (nodes == nullptr) return;
  const int count = nodes->GetRecordCount();
  m_records.reserve(size_t(count));
  size_t slots = 16;
  while (slots < size_t(count) * 2) slots *= 2;
  m_byRow.assign(slots, {});
  for (int i = 0; i < count; ++i) {
    m_records.push_back(ReadNodeRecord(fields, server, nodes->GetRecord(i)));
    CNodeRecord& r = m_records.back();
    r.inFill = true;
    size_t at = RowHome(r.row, slots - 1);
    while (m_byRow[at].row != nullptr) at = (at + 1) & (slots - 1);
    m_byRow[at] = {r.row, uint32_t(i)};
  }
}

CNodeRecord* CTreeFill::RecordOf(CKernelData* server, const uint8_t* row) {
  if (server != m_server || row == nullptr || m_byRow.empty()) return nullptr;
  const size_t mask = m_byRow.size() - 1;
  for (size_t at = RowHome(row, mask); m_byRow[at].row != nullptr; at = (at + 1) & mask)
    if (m_byRow[at].row == row) return &m_records[m_byRow[at].at];
  return nullptr;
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

void CTreeFill::AddFolder(CTreeItem* folder) {
  m_folders[{folder->parent, folder->Type()}].push_back(folder);
}

void CTreeFill::ForgetFolder(const CTreeItem* folder) {
  const auto found = m_folders.find({folder->parent, folder->Type()});
  if (found == m_folders.end()) return;
  auto& folders = found->second;
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
}

const std::string& CTreeFill::FolderCaption(ItemType kind, const uint8_t* row,
                                            const std::string& number) {
  auto known = m_kindCaptions.find(kind);
  if (known == m_kindCaptions.end()) {
    // Whether the row names the folder is a fixed property of the kind.
    KindCaption caption;
    caption.fromRow = FolderCaptionFromRow(kind);
    if (!caption.fromRow) caption.caption = GetItemCaption(kind, m_server, row, nullptr, false);
    known = m_kindCaptions.emplace(kind, std::move(caption)).first;
  }
  if (!known->second.fromRow) return known->second.caption;
  std::pair<ItemType, std::string> key{
      kind, row != nullptr ? ProductNameOfNumber(m_server, number) : std::string()};
  auto found = m_productCaptions.find(key);
  if (found == m_productCaptions.end())
    found = m_productCaptions
                .emplace(std::move(key), GetItemCaption(kind, m_server, row, nullptr, false))
                .first;
  return found->second;
}
