#include "TreeFill.h"

#include "CTreeItem.h"

#include "CKernelData.h"
#include "ItemNames.h"
#include "NodeItemTypes.h"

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

CTreeFill::CTreeFill(CKernelData* server, const CBaseData* nodes, CTreeItem* serverItem)
    : m_server(server), m_serverItem(serverItem), m_fields(nodes) {
  if (nodes == nullptr) return;
  const CNodeFields& fields = m_fields;
  const int count = nodes->GetRecordCount();
  m_records.resize(size_t(count));
  m_byRow.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    CNodeRecord& r = m_records[size_t(i)];
    r.row = nodes->GetRecord(i);
    r.mask = uint64_t(FieldInt(r.row, fields.mask));
    r.uid = int32_t(FieldInt(r.row, fields.uid));
    r.parentUid = int32_t(FieldInt(r.row, fields.parentUid));
    r.bwGroup = int32_t(FieldInt(r.row, fields.bwGroup));
    r.number = FieldText(r.row, fields.number);
    r.kind = NodeItemTypeOrTemplate(r.row, server, true, r.mask);
    m_byRow.emplace(r.row, uint32_t(i));
  }
}

CNodeRecord* CTreeFill::RecordOf(CKernelData* server, const uint8_t* row) {
  if (server != m_server || row == nullptr) return nullptr;
  const auto found = m_byRow.find(row);
  return found != m_byRow.end() ? &m_records[found->second] : nullptr;
}

size_t CTreeFill::FolderKeyHash::operator()(const FolderKey& k) const {
  return std::hash<const void*>()(k.parent) ^ (std::hash<uint64_t>()(k.kind) << 1) ^
         (std::hash<std::string>()(k.caption) << 2);
}

CTreeItem* CTreeFill::Folder(const CTreeItem* parent, ItemType kind,
                             const std::string& caption) const {
  const auto found = m_folders.find({parent, kind, caption});
  return found != m_folders.end() ? found->second : nullptr;
}

void CTreeFill::AddFolder(CTreeItem* folder) {
  m_folders.emplace(FolderKey{folder->parent, folder->Type(), folder->caption}, folder);
}

void CTreeFill::ForgetFolder(const CTreeItem* folder) {
  const auto found = m_folders.find({folder->parent, folder->Type(), folder->caption});
  if (found != m_folders.end() && found->second == folder) m_folders.erase(found);
}

const std::string& CTreeFill::FolderCaption(ItemType kind, const uint8_t* row,
                                            const std::string& number) {
  // Whether the row names the folder is a fixed property of the kind.
  const bool fromRow = FolderCaptionFromRow(kind);
  std::pair<ItemType, std::string> key{
      kind, fromRow && row != nullptr ? ProductNameOfNumber(m_server, number) : std::string()};
  auto found = m_folderCaptions.find(key);
  if (found == m_folderCaptions.end())
    found = m_folderCaptions
                .emplace(std::move(key), GetItemCaption(kind, m_server, row, nullptr, false))
                .first;
  return found->second;
}
