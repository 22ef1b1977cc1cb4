/*
 * Stores and loads a grid layout as the base parameters, the name and a counted block of setting
 * bytes, in the same order both ways.
 */
#include "CGridLayout.h"

#include "CArchiveStream.h"

IMPLEMENT_SERIAL(CGridLayout, &CGXGridParam::classInfo, CGridLayout::kSchema, false)

void CGridLayout::Serialize(CArchiveStream& archive) {
  CGXGridParam::Serialize(archive);
  if (archive.IsStoring()) {
    archive << m_name;
    archive.WriteCount(uint32_t(m_settings.size()));
    if (!m_settings.empty()) archive.Write(m_settings.data(), m_settings.size());
    return;
  }
  archive >> m_name;
  const uint32_t size = archive.ReadCount();
  // Checked before the resize, so a damaged count cannot cause a huge allocation.
  if (size > archive.Remaining()) throw CArchiveException("grid layout past the end");
  m_settings.resize(size);
  if (size) archive.Read(m_settings.data(), size);
}

// The bound flag of this layout is left alone.
void CGridLayout::CopyFrom(const CGridLayout& other) {
  m_name = other.m_name;
  m_settings = other.m_settings;
}
