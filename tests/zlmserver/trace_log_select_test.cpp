// The stand-in's event-log query: the console's grammar parsed into conditions and evaluated
// over stored events in (Time, TraceIndex) order; anything else refused with a reason.

#include "TraceLogSelect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class TraceLogSelectTest : public ::testing::Test {
 protected:
  // The quoted times in a query carry no zone. Fixing the zone to UTC makes '01/01/2026 00:00:00'
  // equal t0 below on every machine; tzset makes the C library take up the changed variable.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  // Returns positions in rows, counted from 0, not TraceIndex values, which start at 1: a result
  // of 6 is the event with TraceIndex 7.
  std::vector<size_t> Select(const std::string& text) {
    TraceLogSelection s;
    std::string error;
    EXPECT_TRUE(ParseTraceLogQuery(text, s, error)) << text << ": " << error;
    return SelectTraceEvents(s, rows);
  }
  std::vector<TraceEventRow> rows;
};

TEST_F(TraceLogSelectTest, ConditionsSelectAndPagesSplitOneSecond) {
  // 2026-01-01 00:00:00 UTC, six rows in that second, one after.
  const int32_t t0 = 1767225600;
  // Even and odd rows differ in AppType and AppIP, Severity runs through 1, 2, 4, 8, and UniqueID
  // repeats every three rows. Row 3 alone has the quote in its text and row 2 alone is handled.
  for (int i = 0; i < 7; ++i) {
    TraceEventRow r;
    r.traceIndex = i + 1;
    r.time = i < 6 ? t0 : t0 + 1;
    r.severity = int16_t(1 << (i % 4));
    r.appType = i % 2 ? 4 : 0x80000000;
    r.appIp = i % 2 ? "10.0.0.2" : "10.0.1.10";
    r.info = i == 3 ? "O'Brien called" : "Link 50% down";
    r.uniqueId = 1000 + i % 3;
    r.handled = i == 2;
    r.code = i;
    rows.push_back(r);
  }
  const std::string head = "SELECT TOP 3 * FROM [Tolvan].[TraceLog]";
  // Row 6 is a second later and comes first; the other six share one time, so TraceIndex decides
  // and rows 5 and 4 fill the page.
  EXPECT_EQ(Select(head + " ORDER BY Time DESC, TraceIndex DESC"), (std::vector<size_t>{6, 5, 4}));
  // The next page starts from the last row shown, position 4 with TraceIndex 5. Time alone would
  // either repeat or skip the rest of that second; the TraceIndex part continues with 3, 2, 1.
  EXPECT_EQ(Select(head + " WHERE (Time < '01/01/2026 00:00:00' OR (Time = '01/01/2026 00:00:00' "
                          "AND TraceIndex < 5)) ORDER BY Time DESC, TraceIndex DESC"),
            (std::vector<size_t>{3, 2, 1}));
  // Paging the other way, from TraceIndex 2: positions 2 to 6 qualify and TOP 3 keeps the earliest
  // three.
  EXPECT_EQ(Select(head + " WHERE (Time > '01/01/2026 00:00:00' OR (Time = '01/01/2026 00:00:00' "
                          "AND TraceIndex > 2)) ORDER BY Time ASC, TraceIndex ASC"),
            (std::vector<size_t>{2, 3, 4}));

  struct Case {
    const char* where;
    std::vector<size_t> found;
  };
  // TOP 3 applies here too: Severity IN (1, 4) also fits row 0, but the list stops at 6, 4, 2. In
  // the bracket case no text contains "50[", so NOT LIKE keeps every row and the newest three are
  // returned; read as an escaped percent sign, the pattern would leave row 3 alone.
  const Case cases[] = {
      {"Severity IN (1, 4)", {6, 4, 2}},
      {"AppType IN (4)", {5, 3, 1}},
      {"AppIP = '10.0.0.2' AND Code >= 3", {5, 3}},
      {"AppIP LIKE '%1._0'", {6, 4, 2}},  // _ is one character
      {"Info = 'o''brien CALLED'", {3}},
      {"Info NOT LIKE '%50[%]%'", {6, 5, 4}},  // brackets are plain characters here
      {"Handled = 1", {2}},
      {"UniqueID = 1001 AND Code <> 1", {4}},
      {"Time BETWEEN '01/01/2026 00:00:01' AND '01/02/2026 00:00:00'", {6}},
      {"Time <= '01/01/2026 00:00:00' AND Code < 2", {1, 0}},
  };
  // Ordering by Time alone must still put equal times in falling TraceIndex order, as the expected
  // lists show.
  for (const Case& c : cases)
    EXPECT_EQ(Select(head + " WHERE " + c.where + " ORDER BY Time DESC"), c.found) << c.where;
}

TEST_F(TraceLogSelectTest, AnythingOutsideTheGrammarIsRefused) {
  // Most entries differ from a valid query in one point. TOP is refused at 0 and at 201, February
  // 30 is no date, and the 20-digit number does not fit 64 bits. The paging condition is refused
  // when its two times differ, here by one second, since it would no longer describe a single
  // position in the log.
  const char* refused[] = {
      "",
      "SELECT * FROM [Tolvan].[TraceLog] ORDER BY Time DESC",
      "SELECT TOP 0 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC",
      "SELECT TOP 201 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[Admin] ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC; DROP TABLE TraceLog",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Code = 1 OR 1 = 1 ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE AppIP = 'x ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Password = 'x' ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Code LIKE '1' ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Time > '02/30/2026 00:00:00' ORDER BY Time "
      "DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Time > 5 ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Code = 99999999999999999999 ORDER BY Time "
      "DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC, TraceIndex ASC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE (Time < '01/01/2026 00:00:00' OR (Time = "
      "'01/01/2026 00:00:01' AND TraceIndex < 5)) ORDER BY Time DESC",
      "SELECT TOP 5 * FROM [Tolvan].[TraceLog] ORDER BY Time DESC --",
  };
  for (const char* text : refused) {
    TraceLogSelection s;
    std::string error;
    EXPECT_FALSE(ParseTraceLogQuery(text, s, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // One value plus the hundred added below makes a list of 101, which is refused for its length,
  // as each value is valid by itself.
  std::string longList = "SELECT TOP 5 * FROM [Tolvan].[TraceLog] WHERE Code IN (1";
  for (int i = 0; i < 100; ++i) longList += ", 1";
  TraceLogSelection s;
  std::string error;
  EXPECT_FALSE(ParseTraceLogQuery(longList + ") ORDER BY Time DESC", s, error));
}

// Matching ignores case and must cover the whole text: "gate%isd" fails because the final N is
// left over. An empty text fits any run of % but not _, which needs one character.
TEST(TraceLogLike, PatternsMatchWithoutBacktrackingBlowUp) {
  EXPECT_TRUE(TraceLogLike("abc", "%"));
  EXPECT_TRUE(TraceLogLike("", "%%"));
  EXPECT_FALSE(TraceLogLike("", "_"));
  EXPECT_TRUE(TraceLogLike("Gateway ISDN", "gate%isdn"));
  EXPECT_FALSE(TraceLogLike("Gateway ISDN", "gate%isd"));
  EXPECT_TRUE(TraceLogLike("aXbXc", "%x%c"));
  // No b occurs in the text, so the match must fail. Trying every way to share 5000 characters
  // among 200 wildcards would not end in practice; there is no time limit here, so such a matcher
  // would show as a hanging test.
  EXPECT_FALSE(TraceLogLike(std::string(5000, 'a'), std::string(200, '%') + "b"));
}

}  // namespace
