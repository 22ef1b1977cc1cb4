/*
 * Turns an event-log filter and the bounds of the page on screen into one SQL select, then packs
 * that text into a binary request. Each part of the filter adds at most one condition to a list,
 * and the list is joined with AND. Paging works by position rather than by offset: TakePage keeps
 * the outermost rows of a received page and the next BuildTraceLogQuery asks for rows beyond them,
 * so a page must be taken before its neighbour is requested. The time helpers move between archive
 * day numbers, time_t and local text, and the application-type table feeds both the filter
 * condition and the display names.
 */
#include "TraceLogQuery.h"

#include "CTraceLogFilter.h"

#include "link/MsgHeader.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnixEpochDay = 25569.0;  // 1 January 1970 in archive day numbers
constexpr uint8_t kDatabaseMsgId = 18;

// Texts are values, never statement: every quote is doubled.
std::string Quoted(const std::string& text) {
  // O'Hara becomes 'O''Hara', so a quote inside a filter text cannot end the literal early.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// On failure out stays untouched and the caller leaves out the condition that needed the time.
bool QuotedTime(std::time_t time, std::string& out) {
  std::string text;
  if (!FormatTraceLogTime(time, text)) return false;
  out = Quoted(text);
  return true;
}

// Operators on a text field: equals, differs, and the pattern forms.
std::string TextCondition(const char* field, int32_t op, const std::string& text) {
  const std::string f = field;
  switch (op) {
    case 1:
      return f + " = " + Quoted(text);
    case 2:
      return f + " <> " + Quoted(text);
    // The wildcards go on before quoting, so they end up inside the literal: "disk" on Info gives
    // Info LIKE '%disk%'.
    case 5:
      return f + " LIKE " + Quoted("%" + text + "%");
    case 6:
      return f + " LIKE " + Quoted(text + "%");
    case 7:
      return f + " LIKE " + Quoted("%" + text);
    case 12:
      return f + " NOT LIKE " + Quoted("%" + text + "%");
    // An empty result means no condition; BuildTraceLogQuery skips it.
    default:
      return {};
  }
}

// Null marks an operator that does not compare, such as the pattern codes of TextCondition. The
// blanks belong to the result because callers join it directly between field and value.
const char* Comparison(int32_t op) {
  switch (op) {
    case 1:
      return " = ";
    case 2:
      return " <> ";
    case 8:
      return " > ";
    case 9:
      return " < ";
    case 10:
      return " <= ";
    case 11:
      return " >= ";
    default:
      return nullptr;
  }
}

std::time_t LocalDayStart(std::time_t now, int addDays) {
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  // The day may leave the month here; mktime normalizes it, so 1 March with -1 becomes the last
  // day of February.
  day.tm_mday += addDays;
  // Lets mktime work out daylight saving for the target day. Keeping the flag of now would move
  // midnight by an hour when the clock changes in between.
  day.tm_isdst = -1;
  return std::mktime(&day);
}

// Gives an empty string when the operator is not a time operator or a needed time is invalid; the
// statement then has no limit on Time from the filter.
std::string TimeCondition(const CTraceLogFilter& filter, std::time_t now) {
  std::string from, to;
  switch (filter.m_timeOperator) {
    case 3: {
      std::time_t a = 0, b = 0;
      if (!ArchiveTimeToLocal(filter.m_fromTime, a) || !ArchiveTimeToLocal(filter.m_toTime, b) ||
          !QuotedTime(a, from) || !QuotedTime(b, to))
        return {};
      return "Time BETWEEN " + from + " AND " + to;
    }
    case 4: {
      // The count includes today: 1 runs from today's midnight to tomorrow's, 7 starts six days
      // back. Values outside 1 to 60 are pulled to the nearer end.
      const int days = int(std::clamp<uint32_t>(filter.m_dayCount, 1, 60));
      if (!QuotedTime(LocalDayStart(now, -(days - 1)), from) ||
          !QuotedTime(LocalDayStart(now, 1), to))
        return {};
      return "Time BETWEEN " + from + " AND " + to;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
      std::time_t a = 0;
      if (!ArchiveTimeToLocal(filter.m_fromTime, a) || !QuotedTime(a, from)) return {};
      // Comparison cannot return null here, since it knows all four operators that reach this
      // case.
      return std::string("Time") + Comparison(filter.m_timeOperator) + from;
    }
    default:
      return {};
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Paging

void TraceLogPaging::TakePage(const std::vector<TraceLogMark>& rows) {
  // Only the page bounds are cleared. newestSeen and the direction survive, and the next statement
  // starts without a page condition because HasPage is now false.
  if (rows.empty()) {
    pageNewest = TraceLogPaging().pageNewest;
    pageOldest = TraceLogPaging().pageOldest;
    return;
  }
  // Marks compare by time first and index second, so of two rows in the same second the one with
  // the higher TraceIndex is the newer.
  const auto [oldest, newest] = std::minmax_element(rows.begin(), rows.end());
  pageNewest = *newest;
  pageOldest = *oldest;
  // This mark only rises. After paging back it stays above pageNewest, and that is how CanShowNext
  // knows of newer events.
  if (newestSeen < pageNewest) newestSeen = pageNewest;
}

bool TraceLogPaging::CanShowPrior(int rowsShown, uint32_t recordCount) const {
  if (!HasPage()) return false;
  // A page fetched oldest first was reached from older rows, so prior events exist. A full page is
  // measured with the same clamp as the statement's TOP: with a record count of 500, 200 rows are
  // full.
  return !newestFirst || rowsShown >= int(std::clamp<uint32_t>(recordCount, 1, 200));
}

// ---------------------------------------------------------------------------------------
// Times

bool FormatTraceLogTime(std::time_t time, std::string& out) {
  std::tm local{};
  if (!localtime_r(&time, &local)) return false;
  // Holds the year to the same span, 100 to 9999, that ArchiveTimeToLocal accepts.
  if (local.tm_year + 1900 < 100 || local.tm_year + 1900 > 9999) return false;
  char text[32];
  if (std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local) == 0) return false;
  out = text;
  return true;
}

bool ArchiveTimeToLocal(const CArchiveDateTime& time, std::time_t& out) {
  // Status 0 is a valid date; the day numbers of years 100 to 9999.
  if (time.status != 0 || !std::isfinite(time.date) || time.date < -657434.0 ||
      time.date >= 2958466.0)
    return false;
  // The archive keeps local wall-clock time: read it as UTC fields, then make it local.
  const auto seconds = std::llround((time.date - kUnixEpochDay) * 86400.0);
  // 25569.5 gives 43200, noon on 1 January 1970. Rounding matters because a second is 1/86400 of a
  // day and rarely exact in a double; cutting off could land one second early.
  const auto wall = std::time_t(seconds);
  std::tm fields{};
  if (!gmtime_r(&wall, &fields)) return false;
  // gmtime_r sets this to 0, which would make mktime read a summer time as standard time and shift
  // it by an hour.
  fields.tm_isdst = -1;
  out = std::mktime(&fields);
  return true;
}

CArchiveDateTime LocalToArchiveTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  CArchiveDateTime out;
  // The reverse of ArchiveTimeToLocal: timegm reads the local fields as if they were UTC, so the
  // day number keeps the wall-clock time. Local noon on 1 January 1970 gives 25569.5.
  out.date = kUnixEpochDay + double(timegm(&local)) / 86400.0;
  return out;
}

// ---------------------------------------------------------------------------------------
// The statement

std::string BuildTraceLogQuery(const CTraceLogFilter* filter, const TraceLogPaging& paging,
                               std::time_t now) {
  if (!filter) return {};
  std::vector<std::string> conditions;
  // A negative id means no restriction; 0 is searched for like any other id.
  if (filter->m_uniqueId >= 0)
    conditions.push_back("UniqueID = " + std::to_string(filter->m_uniqueId));

  if (paging.HasPage()) {
    // Past the page's last row in (Time, TraceIndex) order, so rows sharing its second are
    // neither skipped nor shown again.
    const TraceLogMark& edge = paging.newestFirst ? paging.pageOldest : paging.pageNewest;
    // With newest first and an oldest mark of index 7 at time T, the condition reads (Time < T OR
    // (Time = T AND TraceIndex < 7)). Its direction must agree with the ORDER BY below.
    const char* beyond = paging.newestFirst ? " < " : " > ";
    std::string at;
    if (QuotedTime(std::time_t(edge.time), at))
      conditions.push_back("(Time" + std::string(beyond) + at + " OR (Time = " + at +
                           " AND TraceIndex" + beyond + std::to_string(edge.index) + "))");
  }

  if (std::string time = TimeCondition(*filter, now); !time.empty()) conditions.push_back(time);

  // With all four bits set the condition is left out, so rows with other severity values pass too.
  // A mask of 5 gives Severity IN (1, 4).
  if ((filter->m_severityMask & 15) != 15) {
    std::string list;
    for (uint32_t bit : {1u, 2u, 4u, 8u})
      if (filter->m_severityMask & bit) list += (list.empty() ? "" : ", ") + std::to_string(bit);
    // No known severity chosen selects nothing; an empty list would not be a statement.
    conditions.push_back("Severity IN (" + (list.empty() ? std::string("0") : list) + ")");
  }

  const uint64_t types = filter->m_applicationTypes;
  // Choosing every known type counts as no restriction, which keeps events whose type is not in
  // the table visible.
  if (types != ~uint64_t(0) && (types & KnownApplicationTypes()) != KnownApplicationTypes()) {
    std::string list;
    // Walking the table drops bits it does not know. The types 0x1 and 0x4 together give AppType
    // IN (1, 4).
    for (const ApplicationType& type : ApplicationTypes())
      if (type.value & types)
        list += (list.empty() ? "" : ", ") + std::to_string(int64_t(type.value));
    conditions.push_back("AppType IN (" + (list.empty() ? std::string("0") : list) + ")");
  }

  if (std::string c = TextCondition("AppIP", filter->m_addressOperator, filter->m_address);
      !c.empty())
    conditions.push_back(c);
  if (const char* op = Comparison(filter->m_codeOperator))
    conditions.push_back("Code" + std::string(op) + std::to_string(filter->m_code));
  if (std::string c = TextCondition("Info", filter->m_descriptionOperator, filter->m_description);
      !c.empty())
    conditions.push_back(c);
  // Values other than 1 and 2 leave handled and unhandled events together.
  if (filter->m_handled == 1) conditions.push_back("Handled = 0");
  if (filter->m_handled == 2) conditions.push_back("Handled = 1");

  // CanShowPrior repeats this clamp to recognize a full page, so the two limits must change
  // together.
  const uint32_t top = std::clamp<uint32_t>(filter->m_recordCount, 1, 200);
  std::string query = "SELECT TOP " + std::to_string(top) + " * FROM [Tolvan].[TraceLog]";
  for (size_t i = 0; i < conditions.size(); ++i)
    query += (i == 0 ? " WHERE " : " AND ") + conditions[i];
  // TOP cuts after sorting, so both keys must run in the paging direction to return the rows next
  // to the page edge. Oldest-first pages arrive ascending, which TakePage accepts.
  query += paging.newestFirst ? " ORDER BY Time DESC, TraceIndex DESC"
                              : " ORDER BY Time ASC, TraceIndex ASC";
  dbg_PrintModule(TRC_DBOUT, DBG_TRACE6, "Sending TraceLog SQL:%s\n", query.c_str());
  return query;
}

std::vector<uint8_t> BuildTraceLogRequest(int32_t sessionId, const std::string& query) {
  // A query of 10 characters makes 10 + 30 + 1 = 41 bytes. The buffer starts as zeros, which
  // supplies the closing byte and the header bytes not written below.
  const size_t length = query.size() + kTraceLogQueryOffset + 1;
  std::vector<uint8_t> out(length, 0);
  out[0] = kDatabaseMsgId;
  WriteWire<int32_t>(out.data() + 1, sessionId);
  // Counts the whole message, header and closing zero included, not just the text.
  WriteWire<int32_t>(out.data() + 5, int32_t(length));
  WriteWire<int32_t>(out.data() + 13, kTraceLogQueryMoreInfo);
  std::copy(query.begin(), query.end(), out.begin() + kTraceLogQueryOffset);
  return out;
}

// ---------------------------------------------------------------------------------------
// Application types

const std::vector<ApplicationType>& ApplicationTypes() {
  // Each value is a single bit, and the filter tests it with &. An entry of several bits would be
  // selected as soon as one of them was chosen. The order here is also the order of the AppType
  // list.
  static const std::vector<ApplicationType> types = {
      {0x1, 1021},
      {0x200000, 1012},
      {0x8000000, 1072},
      {0x400000000, 1531},
      {0x1000000, 1506},
      {0x200, 1507},
      {0x1000, 1669},
      {0x8000000000000, 1708},
      {0x100000000, 1163},
      {0x10000, 1266},
      {0x2000, 1267},
      {0x400, 1560},
      {0x40000000, 1503},
      {0x100, 1504},
      {0x800000000000, 1685},
      {0x400000000000, 1260},
      {0x800000000, 1582},
      {0x4000000000, 1191},
      {0x40000, 2019},
      {0x10000000000, 1702},
      {0x2000000000, 1181},
      {0x80000000, 1502},
      {0x8000000000, 2107},
      {0x20000000, 1505},
      {0x8000, 2070},
      {0x4, 1565},
      {0x20000, 1040},
      {0x10, 34011},
      {0x20, 2066},
      {0x40, 34009},
      {0x200000000, 1169},
      {0x800, 1606},
      {0x80, 1607},
      {0x40000000000, 1642},
      {0x80000000000, 1643},
      {0x100000000000, 2106},
      {0x2000000000000, 2118},
      {0x1000000000000, 1692},
      {0x10000000000000, 1700},
      {0x20000000000000, 1091},
  };
  return types;
}

uint64_t KnownApplicationTypes() {
  // Computed on the first call and kept, as the table never changes at run time.
  static const uint64_t known = [] {
    uint64_t all = 0;
    for (const ApplicationType& type : ApplicationTypes()) all |= type.value;
    return all;
  }();
  return known;
}

std::string ApplicationTypeName(uint64_t value) {
  // Compares for equality, not by bit, so a combination of two types has no name.
  for (const ApplicationType& type : ApplicationTypes())
    if (type.value == value) return LoadResString(type.stringId);
  return {};
}
