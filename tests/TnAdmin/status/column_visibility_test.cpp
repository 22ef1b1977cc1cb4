// The column dialog's state words without widgets: what OK yields after the user's clicks.

#include "ColumnVisibility.h"

#include <gtest/gtest.h>

namespace {

using V = CColumnVisibility;
using Columns = std::vector<uint32_t>;

// Column 2 automatic and hidden, 3 automatic and shown, 4 plain and shown, 8 automatic but
// fixed shown by the user, 9 plain and hidden.
V Fixture() {
  V v;
  v.Add("Server Name", 2, true, false, false);
  v.Add("Server Address", 3, true, false, true);
  v.Add("Node Description", 4, false, false, true);
  v.Add("Direction", 8, true, true, true);
  v.Add("Bandwidth (kbps)", 9, false, true, false);
  return v;
}

std::pair<Columns, Columns> Results(const V& v) {
  Columns flip = {99}, automatic = {99};
  v.Results(flip, automatic);
  return {flip, automatic};
}

TEST(ColumnVisibility, StateWords) {
  // Column number in the high half; visible and visible-at-opening together.
  EXPECT_EQ(V::MakeState(12, true, false, true), 0x000C000Fu);
  EXPECT_EQ(V::MakeState(12, true, true, true), 0x000C000Du);
  EXPECT_EQ(V::MakeState(16, false, true, false), 0x00100000u);
  EXPECT_EQ(V::MakeState(2, true, false, false), 0x00020006u);
  EXPECT_EQ(V::ColumnOf(0x000C000Fu), 12u);
}

TEST(ColumnVisibility, OkWithoutChangesListsOnlyColumnsStillUnderAutomaticHiding) {
  EXPECT_EQ(Results(Fixture()), std::make_pair(Columns{}, Columns{2, 3}));
  EXPECT_EQ(Results(V()), std::make_pair(Columns{}, Columns{}));
}

TEST(ColumnVisibility, BoxesFollowTheSelectedColumn) {
  const V v = Fixture();
  using B = V::Boxes;
  EXPECT_EQ(v.BoxesOf(0), (B{true, true, true, false}));
  EXPECT_EQ(v.BoxesOf(2), (B{false, false, true, true}));  // plain: no automatic hiding
  EXPECT_EQ(v.BoxesOf(3), (B{true, false, true, true}));   // automatic, fixed by the user
  EXPECT_EQ(v.BoxesOf(-1), B{});                           // no selection
  EXPECT_EQ(v.BoxesOf(5), B{});
}

TEST(ColumnVisibility, UntickingVisibleOfAnAutomaticColumnFixesAndFlipsIt) {
  V v = Fixture();
  v.VisibleClicked(1, false);
  EXPECT_EQ(v.BoxesOf(1), (V::Boxes{true, false, true, false}));
  EXPECT_EQ(Results(v), std::make_pair(Columns{3}, Columns{2}));

  // Ticking Auto again puts the visibility back to what it was: nothing flips.
  v.AutoClicked(1, true);
  EXPECT_EQ(v.BoxesOf(1), (V::Boxes{true, true, true, true}));
  EXPECT_EQ(Results(v), std::make_pair(Columns{}, Columns{2, 3}));

  // Unticking Auto alone keeps the visibility and fixes the column as it is.
  v.AutoClicked(0, false);
  EXPECT_EQ(v.BoxesOf(0), (V::Boxes{true, false, true, false}));
  EXPECT_EQ(Results(v), std::make_pair(Columns{}, Columns{3}));
}

TEST(ColumnVisibility, AutoTickedAfterAVisibleChangeRestoresTheOpeningState) {
  V v = Fixture();
  v.VisibleClicked(0, true);  // a hidden automatic column shown and fixed
  EXPECT_EQ(Results(v).first, Columns{2});
  v.AutoClicked(0, true);
  EXPECT_FALSE(v.BoxesOf(0).visibleChecked);
  EXPECT_EQ(Results(v), std::make_pair(Columns{}, Columns{2, 3}));
}

TEST(ColumnVisibility, AutoOfAPlainColumnIsIgnored) {
  V v = Fixture();
  v.AutoClicked(2, true);
  v.AutoClicked(-1, true);
  v.VisibleClicked(7, false);
  EXPECT_EQ(Results(v), Results(Fixture()));
}

TEST(ColumnVisibility, DefaultShowsPlainColumnsAndGivesAutomaticOnesBack) {
  V v = Fixture();
  v.VisibleClicked(2, false);  // plain column hidden
  v.VisibleClicked(1, false);  // automatic column fixed hidden
  v.Default();
  // The hidden plain column flips; every automatic column, the user's fixed one too, goes
  // back to automatic hiding with its visibility at opening.
  EXPECT_EQ(Results(v), std::make_pair(Columns{9}, Columns{2, 3, 8}));
  EXPECT_EQ(v.BoxesOf(1), (V::Boxes{true, true, true, true}));
  EXPECT_EQ(v.BoxesOf(4), (V::Boxes{false, false, true, true}));
}

}  // namespace
