/*
 * Checks lookup in the shared string table, adding texts to it, and filling numbered placeholders.
 * The table is a single instance, so texts added by one test remain visible to those that run
 * later in the process.
 */
#include "util/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, CommonTexts) {
  EXPECT_EQ(LoadResString(1028), "Please type a value in %d unit steps.");
  EXPECT_EQ(LoadResString(25515), "Version");
  EXPECT_EQ(LoadResString(999999), "");
  EXPECT_EQ(CStringTable::Instance().Find(999999), nullptr);
}

TEST(StringTable, ProgramTextsAddedAndReplaced) {
  static const StringEntry kTexts[] = {
      {900001, "ZLM %1 didn't respond.\nPlease check %2. "},
      {900002, "first"},
      {900002, "second"},
  };
  CStringTable::Instance().Add(kTexts, std::size(kTexts));
  // With a duplicate id the later entry wins, even within one Add call.
  EXPECT_EQ(LoadResString(900002), "second");
  EXPECT_EQ(FormatResString(900001, {"Alpha", "the link"}),
            "ZLM Alpha didn't respond.\nPlease check the link. ");
  EXPECT_EQ(LoadResString(1028), "Please type a value in %d unit steps.");
}

// A placeholder without an argument stays as written, other percent signs are kept, and inserted
// text is not scanned again, so an argument "%2" comes out unchanged.
TEST(StringTable, Placeholders) {
  const struct {
    const char* pattern;
    std::initializer_list<std::string> args;
    const char* result;
  } cases[] = {
      {"%1 and %2", {"a", "b"}, "a and b"},
      {"%2%1", {"a", "b"}, "ba"},
      {"%1 %3", {"a"}, "a %3"},
      {"%d steps of %1%", {"x"}, "%d steps of x%"},
      {"%1", {"%2"}, "%2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPlaceholders(c.pattern, c.args), c.result) << c.pattern;
  }
}

}  // namespace
