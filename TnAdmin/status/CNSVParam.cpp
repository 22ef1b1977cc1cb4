#include "CNSVParam.h"

#include "CArchiveStream.h"

IMPLEMENT_SERIAL(CNSVParam, &CGXSharedBrowseParam::classInfo, CNSVParam::kSchema, true)

void CNSVParam::Serialize(CArchiveStream& archive) {
  CGXSharedBrowseParam::Serialize(archive);
  if (archive.IsStoring()) {
    // The visibility word is what the grid shows now. Without a grid the list and word held
    // are written as they are, so a tab's column choices outlive its window in the file.
    if (m_shown) {
      m_visibility = 0;
      for (uint32_t column : m_userColumns)
        if (m_shown(column)) m_visibility |= 1u << (column % 32);
    }
    archive << uint32_t(m_userColumns.size());
    for (uint32_t column : m_userColumns) archive << column;
    archive << m_visibility << m_columnListVersion;
    return;
  }
  (void)archive.GetObjectSchema();
  uint32_t count = 0;
  archive >> count;
  // Each entry takes four bytes: a count the rest of the file cannot hold is damage.
  if (count > archive.Remaining() / 4) throw CArchiveException("user column count past the end");
  std::vector<uint32_t> columns(count);
  for (uint32_t& column : columns) archive >> column;
  m_userColumns = std::move(columns);
  archive >> m_visibility >> m_columnListVersion;
}

void CNSVParam::CopyFrom(const CGXSharedBrowseParam& other) {
  CGXSharedBrowseParam::CopyFrom(other);
  if (const auto* param = dynamic_cast<const CNSVParam*>(&other)) {
    m_userColumns = param->m_userColumns;
    m_visibility = param->m_visibility;
    m_columnListVersion = param->m_columnListVersion;
  }
}
