/*
 * Checks the parser for whole numbers within a range and the option reader that adds an error
 * text. Both leave the caller's variable untouched when they refuse the input.
 */
#include "util/NumberArgument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(NumberArgument, OnlyWholeNumbersInRangeAreTaken) {
  const struct {
    const char* text;
    bool taken;
    int64_t value;
  } cases[] = {
      {"0", true, 0},      {"65535", true, 65535}, {"-5", true, -5},
      {"65536", false, 0}, {"-6", false, 0},       {"70000", false, 0},
      {"1x", false, 0},    {"x1", false, 0},       {"", false, 0},
      {" 1", false, 0},    {"1 ", false, 0},       {"+1", false, 0},
      {"0x10", false, 0},  {"1.5", false, 0},      {"99999999999999999999", false, 0},
      {"-", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A value outside the table's accepted results, so an output written despite a refusal would
    // show.
    int64_t value = 42;
    EXPECT_EQ(c.taken, ParseWholeNumber(c.text, -5, 65535, value));
    EXPECT_EQ(c.taken ? c.value : 42, value);
  }
}

TEST(NumberArgument, RefusalNamesTheOptionAndTheRange) {
  uint16_t port = 7;
  std::string error;
  // 70000 does not fit the 16-bit target and would wrap to 4464, so the range has to be checked
  // before the value is stored.
  EXPECT_FALSE(ParseNumberOption("--port", "70000", 0, 65535, port, error));
  EXPECT_EQ("--port: \"70000\" is not a number from 0 to 65535", error);
  EXPECT_EQ(7, port);
  EXPECT_TRUE(ParseNumberOption("--port", "65535", 0, 65535, port, error));
  EXPECT_EQ(65535, port);
}

}  // namespace
