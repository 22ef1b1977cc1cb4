#pragma once

// A saved grid layout of a node-status tab as the document keeps it: the grid kit's
// parameter object with the layout's name and the grid's own settings as an opaque block,
// so that the document keeps and stores layouts before any grid exists.

#include "CGXGridParam.h"

#include <cstdint>
#include <string>
#include <vector>

class CGridLayout : public CGXGridParam {
  DECLARE_SERIAL(CGridLayout)

 public:
  static constexpr uint16_t kSchema = 1;

  CGridLayout() = default;
  explicit CGridLayout(std::string name) : m_name(std::move(name)) {}

  void Serialize(CArchiveStream& archive) override;
  // Copies another layout's name and settings.
  void CopyFrom(const CGridLayout& other);

  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  std::vector<uint8_t>& Settings() { return m_settings; }
  const std::vector<uint8_t>& Settings() const { return m_settings; }
  // Whether a live grid still uses these settings (then a new document keeps them).
  bool IsBoundToGrid() const { return m_boundToGrid; }
  void SetBoundToGrid(bool bound) { m_boundToGrid = bound; }

 private:
  std::string m_name;
  std::vector<uint8_t> m_settings;
  bool m_boundToGrid = false;
};
