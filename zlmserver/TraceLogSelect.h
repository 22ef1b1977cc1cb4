#pragma once

// The stand-in's answer to the console's event-log query. The text is parsed, by the one
// grammar the console writes, into a structured filter that is evaluated over the stored
// events; anything else is refused with a reason. No text is ever run as a statement.
//
//   SELECT TOP n * FROM [Tolvan].[TraceLog] [WHERE condition {AND condition}]
//     ORDER BY Time ASC|DESC [, TraceIndex ASC|DESC]
//   condition: field comparison value | field BETWEEN value AND value
//            | field [NOT] LIKE 'pattern' | field IN (number {, number})
//            | (Time < t OR (Time = t AND TraceIndex < n))   with > for both, the page edge

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBaseData;

// One stored event as the filter reads it.
struct TraceEventRow {
  int32_t traceIndex = 0;
  int64_t appType = 0;
  std::string appIp;
  std::string description;
  int16_t severity = 0;
  int32_t time = 0;
  int32_t code = 0;
  std::string info;
  int32_t uniqueId = 0;
  bool handled = false;
  int record = 0;  // the row of the table it was read from
};

struct TraceLogCondition {
  enum class Field {
    kUniqueID,
    kTime,
    kSeverity,
    kAppType,
    kAppIP,
    kCode,
    kInfo,
    kHandled,
    kTraceIndex,
    kDescription
  };
  enum class Op { kEq, kNe, kLt, kGt, kLe, kGe, kBetween, kLike, kNotLike, kIn, kPageEdge };
  Field field = Field::kTime;
  Op op = Op::kEq;
  int64_t a = 0, b = 0;       // numbers and times (seconds)
  std::string text;           // texts and patterns, quotes undone
  std::vector<int64_t> list;  // IN
  bool older = true;          // page edge: before (true) or after the edge
};

struct TraceLogSelection {
  uint32_t top = 0;
  bool descending = true;
  std::vector<TraceLogCondition> conditions;
};

// Longest query text taken, and most entries in one IN list.
constexpr size_t kMaxTraceLogQuery = 16384;
constexpr size_t kMaxTraceLogInList = 64;

// false with the reason in error for anything outside the grammar.
bool ParseTraceLogQuery(std::string_view text, TraceLogSelection& out, std::string& error);

bool MatchesTraceLogSelection(const TraceLogSelection& selection, const TraceEventRow& row);
// The rows that match, in the statement's order, at most top of them (indexes into rows).
std::vector<size_t> SelectTraceEvents(const TraceLogSelection& selection,
                                      std::span<const TraceEventRow> rows);

// SQL pattern: % any run, _ any one character; letters without regard to case.
bool TraceLogLike(std::string_view text, std::string_view pattern);
// "MM/DD/YYYY HH:MM:SS" as local time; false when not such a date.
bool ParseTraceLogTime(std::string_view text, int64_t& out);

// The TraceLog table's rows.
std::vector<TraceEventRow> ReadTraceEvents(const CBaseData& table);
