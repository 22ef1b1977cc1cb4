// The event log's statement and request: the text each filter makes (golden), the request's
// bytes, and the paging bounds (Time, TraceIndex) that move page by page. Local time is
// pinned to a zone with daylight saving so that the quoted times are fixed.

#include "CTraceLogFilter.h"
#include "ConsoleStrings.h"
#include "GridLayoutData.h"
#include "RecordFields.h"
#include "SystemLoggingColumns.h"

#include "data/CBaseData.h"
#include "tables/ServerTableFactory.h"
#include "TraceLogQuery.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// Fixes what the expected texts depend on besides the filter: the time zone, the locale and the
// current time. The first two belong to the whole process, so they are set before each test.
class TraceLogQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    setenv("TZ", "Europe/Stockholm", 1);
    // The C library takes up a changed TZ here; without the call, later conversions could still
    // use the old zone.
    tzset();
    // The cells format dates with the locale's own pattern, and in the C locale that is month, day
    // and a two-digit year.
    std::setlocale(LC_ALL, "C");
  }
  void TearDown() override {
    // The zone would otherwise stay in force for tests that run later in the same process.
    unsetenv("TZ");
    tzset();
  }
  // Takes the date as people write it; struct tm counts years from 1900 and months from 0, so July
  // 2026 becomes 126 and 6.
  static std::time_t Local(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // Lets mktime find out whether summer time applies. 13:00 on 15 July is then 11:00 UTC; with 0
    // it would be taken as winter time and come out an hour later.
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
  // The current time is fixed at 13:00 on 15 July 2026, so a filter that counts days back from
  // today gives the same text on any day. The default paging has no page yet and adds no bound.
  static std::string Query(const CTraceLogFilter& f, const TraceLogPaging& p = {}) {
    return BuildTraceLogQuery(&f, p, Local(2026, 7, 15, 13, 0, 0));
  }
  static constexpr const char* kHead = "SELECT TOP 50 * FROM [Tolvan].[TraceLog]";
  // TraceIndex decides between events of the same second, which Time alone would leave in no fixed
  // order.
  static constexpr const char* kNewestFirst = " ORDER BY Time DESC, TraceIndex DESC";
};

TEST_F(TraceLogQueryTest, EachConditionIsWrittenInItsOrder) {
  CTraceLogFilter base;
  EXPECT_EQ(Query(base), std::string(kHead) + kNewestFirst);
  EXPECT_EQ(BuildTraceLogQuery(nullptr, {}, 0), "");

  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can't capture anything and each case depends
    // only on the filter it is given.
    void (*edit)(CTraceLogFilter&);
    // Null when the filter must add no condition, so that even the word WHERE is absent.
    const char* where;
  };
  // Mask 5 is 1 + 4 and lists both values, while a mask with no known bit asks for severity 0
  // instead of dropping the condition. Selecting every application type does drop it. The types
  // are not sorted by value: Gateway's 2147483648 comes before Zone's 4. The last 3 days include
  // today, so from 15 July they run from the start of the 13th to the start of the 16th.
  const Case cases[] = {
      {"severity mask 5", [](CTraceLogFilter& f) { f.m_severityMask = 5; }, "Severity IN (1, 4)"},
      {"no known severity", [](CTraceLogFilter& f) { f.m_severityMask = 16; }, "Severity IN (0)"},
      {"Zone and Gateway", [](CTraceLogFilter& f) { f.m_applicationTypes = 0x4 | 0x80000000; },
       "AppType IN (2147483648, 4)"},
      {"every known type",
       [](CTraceLogFilter& f) { f.m_applicationTypes = KnownApplicationTypes(); }, nullptr},
      {"handled 1", [](CTraceLogFilter& f) { f.m_handled = 1; }, "Handled = 0"},
      {"handled 2", [](CTraceLogFilter& f) { f.m_handled = 2; }, "Handled = 1"},
      {"address contains",
       [](CTraceLogFilter& f) {
         f.m_addressOperator = 5;
         f.m_address = "x";
       },
       "AppIP LIKE '%x%'"},
      {"address begins",
       [](CTraceLogFilter& f) {
         f.m_addressOperator = 6;
         f.m_address = "10.";
       },
       "AppIP LIKE '10.%'"},
      {"address ends",
       [](CTraceLogFilter& f) {
         f.m_addressOperator = 7;
         f.m_address = ".2";
       },
       "AppIP LIKE '%.2'"},
      {"address lacks",
       [](CTraceLogFilter& f) {
         f.m_addressOperator = 12;
         f.m_address = "10";
       },
       "AppIP NOT LIKE '%10%'"},
      {"a quote is doubled",
       [](CTraceLogFilter& f) {
         f.m_descriptionOperator = 1;
         f.m_description = "O'Brien";
       },
       "Info = 'O''Brien'"},
      {"a statement in a text stays a value",
       [](CTraceLogFilter& f) {
         // The quote after the x is doubled, so it doesn't end the SQL literal and everything
         // behind it remains part of the compared text.
         f.m_descriptionOperator = 2;
         f.m_description = "x' OR 1=1 --";
       },
       "Info <> 'x'' OR 1=1 --'"},
      {"code at least", [](CTraceLogFilter& f) { f.m_codeOperator = 11, f.m_code = -7; },
       "Code >= -7"},
      {"code more than", [](CTraceLogFilter& f) { f.m_codeOperator = 8, f.m_code = 3; },
       "Code > 3"},
      {"one node", [](CTraceLogFilter& f) { f.m_uniqueId = 0; }, "UniqueID = 0"},
      {"last 3 days", [](CTraceLogFilter& f) { f.m_timeOperator = 4, f.m_dayCount = 3; },
       "Time BETWEEN '07/13/2026 00:00:00' AND '07/16/2026 00:00:00'"},
      {"between",
       [](CTraceLogFilter& f) {
         // On this night the clocks go from 02:00 to 03:00, so the two times lie on either side of
         // the change. Both must come out as they were entered, without an hour added or lost.
         f.m_timeOperator = 3;
         f.m_fromTime = LocalToArchiveTime(Local(2026, 3, 29, 1, 30, 0));
         f.m_toTime = LocalToArchiveTime(Local(2026, 3, 29, 4, 0, 5));
       },
       "Time BETWEEN '03/29/2026 01:30:00' AND '03/29/2026 04:00:05'"},
      {"on or before",
       [](CTraceLogFilter& f) {
         f.m_timeOperator = 10;
         f.m_fromTime = LocalToArchiveTime(Local(2026, 12, 31, 23, 59, 59));
       },
       "Time <= '12/31/2026 23:59:59'"},
      {"an invalid date drops the time",
       [](CTraceLogFilter& f) {
         f.m_timeOperator = 8;
         // A status other than 0 marks the date as unusable; the filter then works without its
         // time condition instead of failing.
         f.m_fromTime.status = 1;
       },
       nullptr},
      {"unknown operators add nothing",
       [](CTraceLogFilter& f) {
         // Operators belong to their field: 3 means between for a time and 5 means contains for an
         // address, but neither means anything where it is used here.
         f.m_addressOperator = 3;
         f.m_codeOperator = 5;
         f.m_handled = 7;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    CTraceLogFilter f;
    c.edit(f);
    const std::string expected =
        std::string(kHead) + (c.where ? std::string(" WHERE ") + c.where : "") + kNewestFirst;
    EXPECT_EQ(Query(f), expected) << c.what;
  }

  CTraceLogFilter all;
  // The conditions follow the statement's own order and not the order of assignment: the handled
  // state is set before the code but written after it.
  all.m_uniqueId = 12;
  all.m_severityMask = 8;
  all.m_handled = 1;
  all.m_recordCount = 200;
  all.m_codeOperator = 1;
  all.m_code = 5;
  EXPECT_EQ(Query(all),
            "SELECT TOP 200 * FROM [Tolvan].[TraceLog] WHERE UniqueID = 12 AND Severity IN (8) "
            "AND Code = 5 AND Handled = 0" +
                std::string(kNewestFirst));
  all.m_recordCount = 0;  // a file may hold any count: the statement keeps 1 to 200
  EXPECT_NE(Query(all).find("TOP 1 *"), std::string::npos);
}

TEST_F(TraceLogQueryTest, PagesContinueAfterTheEdgeRowInsideItsSecond) {
  CTraceLogFilter f;
  TraceLogPaging paging;
  // The first two rows share a second, so the oldest is the one with the lower index, 70. The next
  // page has to go on below 70 within 12:00:00: a plain "earlier than" would skip the rest of that
  // second, and "not later than" would repeat rows already shown.
  paging.TakePage({{int32_t(Local(2026, 7, 15, 12, 0, 0)), 70},
                   {int32_t(Local(2026, 7, 15, 12, 0, 0)), 119},
                   {int32_t(Local(2026, 7, 15, 12, 0, 1)), 120}});
  EXPECT_EQ(paging.pageOldest.index, 70);
  EXPECT_EQ(paging.newestSeen.index, 120);
  EXPECT_EQ(Query(f, paging),
            std::string(kHead) +
                " WHERE (Time < '07/15/2026 12:00:00' OR (Time = '07/15/2026 12:00:00' AND "
                "TraceIndex < 70))" +
                kNewestFirst);
  // Takes the number of rows received and the number asked for; a full page means that older rows
  // may follow.
  EXPECT_TRUE(paging.CanShowPrior(50, 50));
  EXPECT_FALSE(paging.CanShowPrior(49, 50));  // a short page newest first is the last one
  // The page on screen still contains the newest event seen so far, so there is nothing newer to
  // go to.
  EXPECT_FALSE(paging.CanShowNext());

  // An older page moves the page's edges but not the newest event seen, which stays at 120; the
  // difference is what makes a next page available.
  paging.TakePage({{int32_t(Local(2026, 7, 15, 12, 0, 0)), 20}});
  EXPECT_TRUE(paging.CanShowNext());
  // Turning the order also turns the comparison and the sorting. The page has a single row, so
  // index 20 is its edge in both directions.
  paging.newestFirst = false;
  EXPECT_EQ(Query(f, paging),
            std::string(kHead) +
                " WHERE (Time > '07/15/2026 12:00:00' OR (Time = '07/15/2026 12:00:00' AND "
                "TraceIndex > 20)) ORDER BY Time ASC, TraceIndex ASC");
  EXPECT_TRUE(paging.CanShowPrior(1, 50));  // ascending pages are never the last

  // An empty page has no edge row to continue from, so a prior page is refused even with full
  // counts.
  paging.TakePage({});
  EXPECT_FALSE(paging.HasPage());
  EXPECT_FALSE(paging.CanShowPrior(50, 50));
  // Also puts the order back to newest first, so the statement equals that of a filter just
  // opened.
  paging.Reset();
  EXPECT_EQ(Query(f, paging), std::string(kHead) + kNewestFirst);
}

TEST_F(TraceLogQueryTest, TheRequestCarriesTheTextBehindTheHeader) {
  const std::string text = "SELECT TOP 50 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC";
  // The four bytes of the code differ, so the expected 04 03 02 01 shows that the lowest byte goes
  // first.
  const std::vector<uint8_t> bytes = BuildTraceLogRequest(0x01020304, text);
  std::vector<uint8_t> expected = {18, 0x04, 0x03, 0x02, 0x01};  // id, code
  // The length covers the whole message: 30 header bytes (1 + 4 + 4 + 4 + 4 + 13), the text and
  // its closing zero.
  const uint32_t length = uint32_t(text.size() + 31);
  for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(length >> (8 * i)));
  for (int i = 0; i < 4; ++i) expected.push_back(0);  // uncompressed size
  for (uint8_t b : {77, 0, 0, 0}) expected.push_back(b);
  for (int i = 0; i < 13; ++i) expected.push_back(0);  // unique id, call ids, ack
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(0);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.size(), text.size() + 31);
}

TEST_F(TraceLogQueryTest, ApplicationTypesAreFortyBitsInTableOrder) {
  ASSERT_EQ(ApplicationTypes().size(), 40u);
  uint64_t seen = 0;
  for (const ApplicationType& type : ApplicationTypes()) {
    // Clearing the lowest set bit must leave nothing, so a value made of two bits fails: 6 & 5 is
    // 4. Together with the check against the bits already seen, no two types can overlap.
    EXPECT_EQ(type.value & (type.value - 1), 0u);
    EXPECT_EQ(seen & type.value, 0u);
    seen |= type.value;
  }
  EXPECT_EQ(ApplicationTypes()[21].value, 0x80000000u);
  EXPECT_EQ(ApplicationTypeName(0x4), "Zone");
  // 0x6 has Zone's bit and one more. A name is found for an exact value only, not for a
  // combination.
  EXPECT_EQ(ApplicationTypeName(0x6), "");
}

}  // namespace

namespace {

// The event log's columns: texts, the severity style on every cell, the check box of
// Handled, the rows newest first whatever order the page came in.
TEST_F(TraceLogQueryTest, ColumnsShowTheEventInItsSeverityStyle) {
  auto table = CreateServerTable(100);
  std::vector<uint8_t> record(table->GetRecordLength(), 0);
  const std::time_t at = Local(2026, 7, 15, 9, 5, 7);
  const auto add = [&](int index, int32_t time, int severity, const std::string& name) {
    // The buffer is shared by all the rows, so it is cleared first to keep a field of the previous
    // row out of the next.
    std::fill(record.begin(), record.end(), 0);
    RecordFields::SetInt(*table, record.data(), "TraceIndex", index);
    RecordFields::SetInt(*table, record.data(), "Time", time);
    RecordFields::SetInt(*table, record.data(), "Severity", severity);
    RecordFields::SetInt(*table, record.data(), "AppType", 0x80000000);
    RecordFields::SetInt(*table, record.data(), "Code", -5);
    RecordFields::SetText(*table, record.data(), "Description", name);
    table->AddRecord(record.data());
  };
  // The times and indexes run against each other on purpose: the row with the lowest index is the
  // latest by a second, and the other two share a second. Severity 5 is two bits at once and so no
  // severity of its own.
  add(7, int32_t(at), 8, "");
  add(9, int32_t(at), 2, "MCU");
  add(3, int32_t(at) + 1, 5, "Odd");
  table->BuildKeys(true);

  CSystemLoggingColumns columns;
  const uint8_t* alarm = table->GetRecord(0);
  EXPECT_EQ(columns.GetCellText(*table, alarm, 0), "0");
  // An event without a name shows dashes instead of an empty cell.
  EXPECT_EQ(columns.GetCellText(*table, alarm, 1), "---");
  EXPECT_EQ(columns.GetCellText(*table, alarm, 2), "Alarm");
  EXPECT_EQ(columns.GetCellText(*table, alarm, 3), "07/15/26 09:05:07");  // "%x %X" in C
  EXPECT_EQ(columns.GetCellText(*table, alarm, 4), "Gateway");
  EXPECT_EQ(columns.GetCellText(*table, alarm, 6), "-5");
  GridCellStyle handled, name, odd;
  columns.GetCellStyle(*table, alarm, 0, handled);
  columns.GetCellStyle(*table, alarm, 1, name);
  columns.GetCellStyle(*table, table->GetRecord(2), 1, odd);
  EXPECT_EQ(handled.control, kCellCheckBox);
  // The check box is the cell the user may change; the name beside it is read-only, though both
  // have the same severity style.
  EXPECT_FALSE(handled.readOnly);
  EXPECT_EQ(handled.baseStyle, "Alarm");
  EXPECT_TRUE(name.readOnly);
  EXPECT_EQ(name.baseStyle, "Alarm");
  EXPECT_EQ(odd.baseStyle, "");  // no such severity: no style

  std::string error;
  // Storing a cell asks for the texts of the rest of its row. Ticking the check box needs none of
  // them, so empty ones will do.
  struct NoRow : IGridRowTexts {
    std::string FieldText(int) const override { return {}; }
    std::string FieldHeading(int) const override { return {}; }
  } row;
  // The change goes into a copy, as in an edit that hasn't been sent; the table's own record stays
  // as it was.
  std::vector<uint8_t> edited(alarm, alarm + table->GetRecordLength());
  EXPECT_TRUE(columns.StoreCellText(*table, 0, "1", edited.data(), row, error));
  EXPECT_EQ(RecordFields::Int(*table, edited.data(), "Handled"), 1);

  std::vector<int> rows = {0, 1, 2};
  // Record 2 is a second later and comes first in spite of its index 3; records 0 and 1 share
  // their second, so index 9 goes before 7.
  columns.OrderRows(*table, rows);
  EXPECT_EQ(rows, (std::vector<int>{2, 1, 0}));  // (Time, TraceIndex) newest first

  GridLayoutData layout;
  // An unusual colour, so that a style made from the standard one can be recognised by it.
  layout.baseStyles[GridLayoutData::kStandard].backColor = 0x123456;
  GridStyle warning;
  warning.name = "Warning";
  warning.backColor = 0xFFF6C0;
  layout.styles.push_back(warning);
  CSystemLoggingColumns::EnsureSeverityStyles(layout);
  // Warning was there already and is not added twice; the three other severity styles are new.
  ASSERT_EQ(layout.styles.size(), 4u);
  EXPECT_EQ(layout.FindStyle("Warning")->backColor, 0xFFF6C0u);  // kept as it was
  EXPECT_EQ(layout.FindStyle("Alarm")->backColor, 0x123456u);    // made from the standard
}

}  // namespace
