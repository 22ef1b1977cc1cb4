#pragma once

// The saved layout of one node-status tab, kept by the document under the tab's name: the
// shared grid layout plus the columns whose visibility the user chose and which of them were
// shown when it was written.

#include "CGXSharedBrowseParam.h"

#include <cstdint>
#include <functional>
#include <vector>

class CNSVParam : public CGXSharedBrowseParam {
  DECLARE_SERIAL(CNSVParam)

 public:
  static constexpr uint16_t kSchema = 256;
  static constexpr int kLayoutResource = 103;

  // Made by a load: versions come from the archive.
  CNSVParam() : m_columnListVersion(uint32_t(GetLayoutVersion())) {}
  explicit CNSVParam(int32_t layoutVersion)
      : CGXSharedBrowseParam(layoutVersion), m_columnListVersion(uint32_t(layoutVersion)) {}

  // The shared part, then the user columns, the visibility word and the column-list version.
  void Serialize(CArchiveStream& archive) override;
  void CopyFrom(const CGXSharedBrowseParam& other) override;

  // The grid that uses the parameter tells which columns it shows; empty: no grid uses it.
  using ColumnShown = std::function<bool(uint32_t column)>;
  void SetColumnShown(ColumnShown shown) { m_shown = std::move(shown); }
  bool IsUsedByGrid() const { return static_cast<bool>(m_shown); }

  std::vector<uint32_t>& UserColumns() { return m_userColumns; }
  const std::vector<uint32_t>& UserColumns() const { return m_userColumns; }
  uint32_t GetVisibilityWord() const { return m_visibility; }
  uint32_t GetColumnListVersion() const { return m_columnListVersion; }
  void SetColumnListVersion(uint32_t version) { m_columnListVersion = version; }

 private:
  std::vector<uint32_t> m_userColumns;
  uint32_t m_visibility = 0;
  uint32_t m_columnListVersion;
  ColumnShown m_shown;
};
