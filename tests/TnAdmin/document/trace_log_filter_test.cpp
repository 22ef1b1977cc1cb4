// The event log's filters as the document file keeps them: a new array's one default filter,
// the archive form of a filter byte for byte, older schemas read with their missing fields
// at the defaults, and the current name falling back to "Default Filter".

#include "CArchiveStream.h"
#include "CTraceLogFilter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<uint8_t> Archive(const CObject& object) {
  CArchiveStream out;
  out.WriteObject(&object);
  return out.Data();
}

template <typename T>
std::unique_ptr<T> Read(const std::vector<uint8_t>& bytes) {
  CArchiveStream in(bytes);
  std::unique_ptr<CObject> object = in.ReadObject(&T::classInfo);
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

void Le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
void Date(std::vector<uint8_t>& out, double day) {
  Le(out, 0, 4);
  uint64_t bits;
  std::memcpy(&bits, &day, 8);
  Le(out, bits, 8);
}
void Text(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

TEST(TraceLogFilters, ANewArrayHoldsOneDefaultFilter) {
  CTraceLogFilterArr filters;
  ASSERT_EQ(filters.GetSize(), 1);
  const CTraceLogFilter* current = filters.GetCurrentFilter();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->m_name, "Default Filter");
  EXPECT_EQ(current->m_severityMask, 15u);
  EXPECT_EQ(current->m_timeOperator, 0);
  EXPECT_EQ(current->m_applicationTypes, ~uint64_t(0));
  EXPECT_EQ(current->m_recordCount, 50u);
  EXPECT_EQ(current->m_uniqueId, -1);
  EXPECT_EQ(current->m_dayCount, 1u);
  EXPECT_GT(current->m_fromTime.date, 40000.0);  // now, in the archive's day numbers

  filters.Add(std::make_unique<CTraceLogFilter>("Events for Room 12 (4100)", 41));
  EXPECT_TRUE(filters.SelectFilter("Events for Room 12 (4100)"));
  EXPECT_FALSE(filters.SelectFilter("events for room 12 (4100)"));  // exact names
  EXPECT_EQ(filters.GetCurrentFilterName(), "Default Filter");
  EXPECT_EQ(filters.FindFilterOfNode(41)->m_name, "Events for Room 12 (4100)");

  // Copies are deep and keep a current name that still names a filter.
  filters.SelectFilter("Events for Room 12 (4100)");
  CTraceLogFilterArr copy(filters);
  EXPECT_EQ(copy.GetCurrentFilterName(), "Events for Room 12 (4100)");
  EXPECT_NE(copy.GetAt(1), filters.GetAt(1));
  EXPECT_TRUE(*copy.GetAt(1) == *filters.GetAt(1));
  // One filter alone becomes the default one.
  CTraceLogFilterArr single(*filters.GetAt(1));
  EXPECT_EQ(single.GetSize(), 1);
  EXPECT_EQ(single.GetAt(0)->m_name, "Default Filter");
  EXPECT_EQ(single.GetAt(0)->m_uniqueId, 41);
}

TEST(TraceLogFilters, AFilterIsStoredFieldByField) {
  CTraceLogFilter filter("Mine", 7);
  filter.m_fromTime = {0, 2.5};
  filter.m_toTime = {0, 3.0};
  filter.m_address = "10.1";
  filter.m_code = -2;
  filter.m_handled = 2;
  std::vector<uint8_t> expected;
  Text(expected, "Mine");
  Le(expected, 15, 4);     // severities
  Le(expected, 0, 4);      // time operator
  Date(expected, 2.5);     // from
  Date(expected, 3.0);     // to
  Le(expected, 1, 4);      // days
  Le(expected, ~0ull, 8);  // application types
  Le(expected, 0, 4);      // address operator
  Text(expected, "10.1");  // address
  Le(expected, 0, 4);      // code operator
  Le(expected, 0xFFFFFFFEu, 4);
  Le(expected, 7, 4);   // UniqueID
  Le(expected, 50, 4);  // rows
  Le(expected, 0, 4);   // description operator
  Text(expected, "");   // description
  Le(expected, 2, 4);   // handled
  CArchiveStream out;
  filter.Serialize(out);
  EXPECT_EQ(out.Data(), expected);

  const std::unique_ptr<CTraceLogFilter> back = Read<CTraceLogFilter>(Archive(filter));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(*back == filter);
}

// An older filter: the fields up to the record count as the schema had them.
std::vector<uint8_t> OldFilter(uint16_t schema, int32_t uniqueId) {
  CArchiveStream out;
  int self = 0;
  out.WriteObjectTag(&self, "CTraceLogFilter", schema);
  out << std::string("Old") << uint32_t(3) << int32_t(4);
  out << int32_t(0) << 1.0 << int32_t(0) << 2.0;
  out << uint32_t(7) << uint64_t(0x30) << int32_t(0) << std::string() << int32_t(0) << int32_t(0);
  if (schema > 256) out << uniqueId;
  out << uint32_t(20);
  if (schema > 257) out << int32_t(5) << std::string("alarm");
  if (schema > 258) out << int32_t(1);
  return out.Data();
}

TEST(TraceLogFilters, OlderSchemasKeepTheDefaultsOfWhatTheyLack) {
  const struct {
    uint16_t schema;
    int32_t storedId;
    int32_t uniqueId;
    const char* description;
    int32_t handled;
  } cases[] = {
      {256, 9, -1, "", 0},  // no node, description or handled
      {257, 0, -1, "", 0},  // 0 stood for no node
      {257, 12, 12, "", 0},     {258, 0, -1, "alarm", 0},
      {259, 0, -1, "alarm", 1}, {260, 0, 0, "alarm", 1},  // from 260 on 0 is a node
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema);
    std::vector<uint8_t> bytes = OldFilter(c.schema, c.storedId);
    if (c.schema == 260) {
      // The current writer for the same values.
      CTraceLogFilter now;
      now.m_uniqueId = 0;
      now.m_description = "alarm";
      now.m_handled = 1;
      bytes = Archive(now);
    }
    const std::unique_ptr<CTraceLogFilter> filter = Read<CTraceLogFilter>(bytes);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->m_uniqueId, c.uniqueId);
    EXPECT_EQ(filter->m_description, c.description);
    EXPECT_EQ(filter->m_handled, c.handled);
    if (c.schema < 260) {
      EXPECT_EQ(filter->m_timeOperator, 4);
      EXPECT_EQ(filter->m_dayCount, 7u);
      EXPECT_EQ(filter->m_recordCount, 20u);
      EXPECT_EQ(filter->m_applicationTypes, 0x30u);
    }
  }
}

TEST(TraceLogFilters, AnArrayWhoseCurrentNameIsGoneSelectsTheDefault) {
  CTraceLogFilterArr filters;
  filters.Add(std::make_unique<CTraceLogFilter>("Night", -1));
  filters.SelectFilter("Night");
  std::vector<uint8_t> bytes = Archive(filters);
  std::unique_ptr<CTraceLogFilterArr> back = Read<CTraceLogFilterArr>(bytes);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetSize(), 2);
  EXPECT_EQ(back->GetCurrentFilterName(), "Night");

  CTraceLogFilterArr stale;
  stale.Add(std::make_unique<CTraceLogFilter>("Night", -1));
  stale.SelectFilter("Night");
  stale.RemoveFilter("Night");  // the current name now names nothing
  back = Read<CTraceLogFilterArr>(Archive(stale));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetCurrentFilterName(), "Default Filter");
  EXPECT_EQ(back->GetSize(), 1);
}

}  // namespace
