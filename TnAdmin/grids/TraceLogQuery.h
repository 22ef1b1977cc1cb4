#pragma once

// The event log's query without widgets: the select statement a filter and the view's page
// make, the request message that carries it, the page bounds and the application-type table.
// The statement pages by (Time, TraceIndex): a page edge inside one second must neither skip
// nor repeat the events that share that second.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CTraceLogFilter;
struct CArchiveDateTime;

constexpr int16_t kTraceLogTableId = 100;
constexpr int32_t kTraceLogQueryMoreInfo = 77;
// Offset of the query text in the request; the request is the text's length plus this and
// the closing zero byte long.
constexpr size_t kTraceLogQueryOffset = 30;

// One end of a page: the Time of its row and the row's TraceIndex.
struct TraceLogMark {
  int32_t time = 0;
  int32_t index = 0;
  bool operator==(const TraceLogMark&) const = default;
  auto operator<=>(const TraceLogMark&) const = default;
};

struct TraceLogPaging {
  static constexpr int32_t kNoNewest = INT32_MIN;
  static constexpr int32_t kNoOldest = INT32_MAX;

  bool newestFirst = true;
  TraceLogMark pageNewest{kNoNewest, INT32_MIN};
  TraceLogMark pageOldest{kNoOldest, INT32_MAX};
  TraceLogMark newestSeen{kNoNewest, INT32_MIN};

  bool HasPage() const { return pageNewest.time != kNoNewest; }
  void Reset() { *this = TraceLogPaging(); }
  // A received page (rows in any order): its bounds, and newest seen raised; no rows: no page.
  void TakePage(const std::vector<TraceLogMark>& rows);
  // "Next Events": newer events than the page are known.
  bool CanShowNext() const { return HasPage() && pageNewest < newestSeen; }
  // "Prior Events": a page exists and, when it was fetched newest first, it was full.
  bool CanShowPrior(int rowsShown, uint32_t recordCount) const;
};

// The statement (see the source for its form); empty without a filter. now: the local
// "today" of the last-N-days condition.
std::string BuildTraceLogQuery(const CTraceLogFilter* filter, const TraceLogPaging& paging,
                               std::time_t now);

// The request: message 18, MoreInfo 77, the session id in code, the text and a zero byte.
std::vector<uint8_t> BuildTraceLogRequest(int32_t sessionId, const std::string& query);

// Local date and time as the statement quotes it ("%m/%d/%Y %H:%M:%S"); false for a time
// that is not a valid date.
bool FormatTraceLogTime(std::time_t time, std::string& out);
// An archive date-time as local time_t; false when it is not a valid date.
bool ArchiveTimeToLocal(const CArchiveDateTime& time, std::time_t& out);
CArchiveDateTime LocalToArchiveTime(std::time_t time);

struct ApplicationType {
  uint64_t value;
  unsigned stringId;
};
// The 40 application types in table order.
const std::vector<ApplicationType>& ApplicationTypes();
// The union of every known type.
uint64_t KnownApplicationTypes();
// The name of the type with exactly that value; empty when none.
std::string ApplicationTypeName(uint64_t value);
