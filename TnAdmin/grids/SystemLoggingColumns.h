#pragma once

// The event log's columns (table 100, layout 102): Handled as a check box, the others read
// only, every cell in the row's severity style. No event is added from the console.

#include "TableColumns.h"
#include "TraceLogQuery.h"

struct GridLayoutData;

class CSystemLoggingColumns : public ITableColumns {
 public:
  const char* ViewName() const override { return "System Logging"; }
  int LayoutResource() const override { return 102; }
  int16_t TableId() const override { return 100; }
  unsigned TitleId() const override { return 1059; }
  int32_t LayoutVersion() const override { return 7; }
  int HelpId() const override { return 60; }
  int FieldCount() const override { return 8; }
  std::string GetCellText(const CBaseData& table, const uint8_t* record, int field) const override;
  void GetCellStyle(const CBaseData& table, const uint8_t* record, int field,
                    GridCellStyle& style) const override;
  bool StoreCellText(const CBaseData& table, int field, const std::string& text, uint8_t* record,
                     const IGridRowTexts& row, std::string& error) const override;
  // Newest first by (Time, TraceIndex), however the page was fetched.
  void OrderRows(const CBaseData& table, std::vector<int>& rows) const override;
  AppendRule Append() const override { return AppendRule::kNever; }
  DeleteRule Delete() const override { return DeleteRule::kNever; }

  // The base style of a severity (1, 2, 4, 8); null for others.
  static const char* SeverityStyleName(int severity);
  // The severity's own name ("Information", "Warning", ...), empty for others.
  static std::string SeverityName(int severity);
  // The row's place in the log: its Time and TraceIndex.
  static TraceLogMark RowMark(const CBaseData& table, const uint8_t* record);
  // Registers each missing severity style as a copy of the standard style.
  static void EnsureSeverityStyles(GridLayoutData& layout);
};
