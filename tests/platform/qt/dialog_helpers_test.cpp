/*
 * Checks the small helpers around spin controls: the step message, scaling of acceleration steps,
 * and reading and writing the buddy edit as a number. SpinControl carries the steps and the buddy
 * between calls, and can work without a spin box or a buddy.
 */
#include "DialogHelpers.h"

#include "FakeUserInteraction.h"
#include "SpinControl.h"

#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

TEST(ShowStepMessage, FormatsTheStepIntoString1028) {
  // The fake is not passed to the calls; it collects their boxes just by being alive.
  zlmtest::FakeUserInteraction user;
  ShowStepMessage(5);
  ShowStepMessage(-10);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text, "Please type a value in 5 unit steps.");
  EXPECT_EQ(user.boxes[0].caption, "");  // the application's title
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_OK);
  EXPECT_EQ(user.boxes[1].text, "Please type a value in -10 unit steps.");
}

std::vector<unsigned> Increments(const SpinControl& control) {
  std::vector<unsigned> out;
  for (const SpinAccel& a : control.Accel()) out.push_back(a.increment);
  return out;
}

TEST(ScaleSpinSteps, MultipliesEveryIncrement) {
  QSpinBox spin;
  SpinControl control(&spin);
  control.SetAccel({{0, 1}, {2, 5}, {5, 20}});
  ScaleSpinSteps(control, 10);
  EXPECT_EQ(Increments(control), (std::vector<unsigned>{10, 50, 200}));
  EXPECT_EQ(control.Accel()[1].seconds, 2u);
  // The spin box's own single step follows the first scaled increment, 1 times 10.
  EXPECT_EQ(spin.singleStep(), 10);

  SpinControl copy;
  copy.SetAccel({{0, 7}});
  ScaleSpinSteps(copy, 3, &control);  // takes the source's steps
  // The source's 10, 50 and 200 replace the 7 before being multiplied by 3. The source keeps its
  // own values.
  EXPECT_EQ(Increments(copy), (std::vector<unsigned>{30, 150, 600}));
  EXPECT_EQ(Increments(control), (std::vector<unsigned>{10, 50, 200}));
}

TEST(ScaleSpinSteps, NothingWithoutSteps) {
  SpinControl empty;
  SpinControl control;
  control.SetAccel({{0, 4}});
  ScaleSpinSteps(control, 5, &empty);
  // An empty source changes nothing: the 4 is neither cleared nor multiplied.
  EXPECT_EQ(Increments(control), (std::vector<unsigned>{4}));
  ScaleSpinSteps(empty, 5);
  EXPECT_TRUE(empty.Accel().empty());
}

TEST(SpinBuddy, WritesAndReadsDecimalText) {
  QLineEdit buddy;
  SpinControl control(nullptr, &buddy);
  SetSpinBuddyInt(control, -1234567);
  EXPECT_EQ(buddy.text(), QStringLiteral("-1234567"));
  EXPECT_EQ(GetSpinBuddyInt(control), -1234567);

  const struct {
    // Leading blanks and a plus sign are accepted, reading stops at the first non-digit, and text
    // without a leading number gives 0.
    const char* text;
    long value;
  } cases[] = {{"42", 42}, {"  17", 17}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 0}};
  for (const auto& c : cases) {
    buddy.setText(QString::fromLatin1(c.text));
    EXPECT_EQ(GetSpinBuddyInt(control), c.value) << c.text;
  }
}

TEST(SpinBuddy, NoBuddyGivesZero) {
  SpinControl control;
  SetSpinBuddyInt(control, 5);
  EXPECT_EQ(GetSpinBuddyInt(control), 0);
  {
    auto* gone = new QLineEdit;
    control.SetBuddy(gone);
    // The control is not told of the deletion, yet reading must give 0 and not touch the dead
    // edit.
    delete gone;
  }
  EXPECT_EQ(GetSpinBuddyInt(control), 0);
}

}  // namespace
