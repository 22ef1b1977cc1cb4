/*
 * Supplies the texts, styles, row order and edit rule of the event log's grid. The record's
 * Severity drives both the severity text and the style name of the whole row, and that name only
 * has a style behind it if the layout has one, which EnsureSeverityStyles sees to. Rows are
 * ordered by the mark built from Time and TraceIndex, and the check box is the one cell whose edit
 * reaches the record.
 */
#include "SystemLoggingColumns.h"

#include "GridLayoutData.h"
#include "RecordFields.h"

#include "util/StringTable.h"

#include "data/CBaseData.h"

#include <algorithm>
#include <ctime>

// These names are fixed keys into the layout's styles, unlike SeverityName, whose texts come from
// the string table. Severities are matched exactly, so 3 has no style.
const char* CSystemLoggingColumns::SeverityStyleName(int severity) {
  switch (severity) {
    case 1:
      return "Information";
    case 2:
      return "Warning";
    case 4:
      return "Error";
    case 8:
      return "Alarm";
    default:
      return nullptr;
  }
}

std::string CSystemLoggingColumns::SeverityName(int severity) {
  switch (severity) {
    case 1:
      return LoadResString(1142);
    case 2:
      return LoadResString(1139);
    case 4:
      return LoadResString(1140);
    case 8:
      return LoadResString(1141);
    default:
      return {};
  }
}

void CSystemLoggingColumns::EnsureSeverityStyles(GridLayoutData& layout) {
  for (int severity : {1, 2, 4, 8}) {
    const char* name = SeverityStyleName(severity);
    // A style the layout already has is kept with its own look, and a second call adds nothing.
    if (layout.FindStyle(name)) continue;
    GridStyle style = layout.baseStyles[GridLayoutData::kStandard];
    style.name = name;
    style.systemStyle = false;
    layout.styles.push_back(style);
  }
}

std::string CSystemLoggingColumns::GetCellText(const CBaseData& t, const uint8_t* r,
                                               int field) const {
  if (!r) return {};
  switch (field) {
    case 0:
      return RecordFields::Int(t, r, "Handled") ? "1" : "0";
    case 1: {
      std::string name = RecordFields::Text(t, r, "Description");
      return name.empty() ? "---" : name;
    }
    case 2:
      return SeverityName(int(RecordFields::Int(t, r, "Severity")));
    case 3: {
      // The time is taken as signed 32-bit seconds and shown in the local time zone; text stays
      // empty if it cannot be converted.
      const auto time = std::time_t(int32_t(RecordFields::Int(t, r, "Time")));
      std::tm local{};
      char text[64] = "";
      if (localtime_r(&time, &local)) std::strftime(text, sizeof text, "%x %X", &local);
      return text;
    }
    case 4:
      return ApplicationTypeName(uint64_t(RecordFields::Int(t, r, "AppType")));
    case 5:
      return RecordFields::Text(t, r, "AppIP");
    case 6:
      // Shown as a signed number, so a stored FFFFFFFF reads as -1.
      return std::to_string(int32_t(RecordFields::Int(t, r, "Code")));
    case 7:
      return RecordFields::Text(t, r, "Info");
    default:
      return {};
  }
}

void CSystemLoggingColumns::GetCellStyle(const CBaseData& t, const uint8_t* r, int field,
                                         GridCellStyle& s) const {
  if (r)
    if (const char* style = SeverityStyleName(int(RecordFields::Int(t, r, "Severity"))))
      s.baseStyle = style;
  if (field == 0)
    s.control = kCellCheckBox;
  else
    s.readOnly = true;
}

TraceLogMark CSystemLoggingColumns::RowMark(const CBaseData& t, const uint8_t* r) {
  return {int32_t(RecordFields::Int(t, r, "Time")), int32_t(RecordFields::Int(t, r, "TraceIndex"))};
}

void CSystemLoggingColumns::OrderRows(const CBaseData& t, std::vector<int>& rows) const {
  // The marks are read once per row here, so the sort compares them without going back to the
  // records.
  std::vector<std::pair<TraceLogMark, int>> keyed;
  keyed.reserve(rows.size());
  for (int record : rows) keyed.push_back({RowMark(t, t.GetRecord(record)), record});
  // The swapped comparison puts the highest mark first, and the stable sort keeps rows with equal
  // marks in the order they came.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return b.first < a.first; });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

bool CSystemLoggingColumns::StoreCellText(const CBaseData& t, int field, const std::string& text,
                                          uint8_t* record, const IGridRowTexts&,
                                          std::string&) const {
  // Other fields report success without touching the record. For Handled, any text but "1" stores
  // 0.
  if (field != 0) return true;
  RecordFields::SetInt(t, record, "Handled", text == "1" ? 1 : 0);
  return true;
}
