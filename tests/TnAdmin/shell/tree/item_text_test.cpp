#include "CItemText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Lengths around the last one held in place, and one well past it.
class ItemTextLengths : public ::testing::TestWithParam<size_t> {};

TEST_P(ItemTextLengths, KeepsTheTextThroughCopiesMovesAndReassignment) {
  const std::string text(GetParam(), 'x');
  CItemText a(text);
  EXPECT_EQ(a, text);
  EXPECT_EQ(a.size(), text.size());
  EXPECT_EQ(a.c_str()[text.size()], '\0');

  CItemText b = a;
  EXPECT_EQ(b, text);
  CItemText c = std::move(b);
  EXPECT_EQ(c, text);
  EXPECT_TRUE(b.empty());  // NOLINT: a moved-from text is empty
  b = "short";
  EXPECT_EQ(b, "short");

  // Over a text of the other kind, and back.
  CItemText d(std::string(45, 'y'));
  d = a;
  EXPECT_EQ(d, text);
  d = std::string(45, 'z');
  EXPECT_EQ(d, std::string(45, 'z'));
  a = c;
  a = a;  // NOLINT: assignment to itself keeps the text
  EXPECT_EQ(a, text);
}

INSTANTIATE_TEST_SUITE_P(AroundTheInlineRoom, ItemTextLengths,
                         ::testing::Values(0u, 1u, 29u, 30u, 31u, 32u, 200u));

TEST(ItemText, JoinsPartsAndTakesPartsOfItself) {
  CItemText text;
  text.Assign({"10283", " (", "10.1.13.34", ")"});
  EXPECT_EQ(text, "10283 (10.1.13.34)");
  text.Assign({"192.168.200.201", " (", "192.168.200.202", ")"});
  EXPECT_EQ(text, "192.168.200.201 (192.168.200.202)");
  // Its own text, held in place and on the heap, as a part.
  text.Assign({std::string_view(text).substr(0, 15), "/", std::string_view(text)});
  EXPECT_EQ(text, "192.168.200.201/192.168.200.201 (192.168.200.202)");
  CItemText small("abc");
  small.Assign({std::string_view(small), std::string_view(small)});
  EXPECT_EQ(small, "abcabc");
  EXPECT_EQ(std::string("[") + small + "]", "[abcabc]");
}

}  // namespace
