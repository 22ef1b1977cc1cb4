#include "CDialogBuilder.h"
#include "CStaticLink.h"
#include "CThreeStateCheckBox.h"
#include "CXRIPEdit.h"
#include "QtTestHelpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A page as pages are written: no coordinates, rows in declaration order.
const DlgItem kItems[] = {
    {.id = 300, .kind = DlgKind::GroupBox, .caption = "General"},
    {.id = 301, .kind = DlgKind::Static, .caption = "&Name:"},
    {.id = 302, .kind = DlgKind::Edit, .style = DS_SAMEROW, .limitMax = 32},
    {.id = 303, .kind = DlgKind::Static, .caption = "&Timeout:"},
    {.id = 304, .kind = DlgKind::Spin, .style = DS_SAMEROW, .limitMin = 1, .limitMax = 60},
    {.id = 305, .kind = DlgKind::Static, .caption = "seconds", .style = DS_SAMEROW},
    {.id = 306, .kind = DlgKind::CheckBox3State, .caption = "&Enabled"},
    {.id = 310, .kind = DlgKind::GroupBox, .caption = "Address"},
    {.id = 311, .kind = DlgKind::Static, .caption = "&IP address:"},
    {.id = 312, .kind = DlgKind::IPEdit, .style = DS_SAMEROW},
    {.id = 313,
     .kind = DlgKind::Link,
     .caption = "Change login properties...",
     .style = DS_AFTERGROUP},
};
const DialogTemplate kPage = {.id = 900,
                              .caption = "Test",
                              .cx = 200,
                              .cy = 120,
                              .items = kItems,
                              .count = std::size(kItems),
                              .form = DlgForm::Layout};

int Top(QWidget* root, int id) {
  QWidget* w = FindControl(root, id);
  return w->mapTo(root, QPoint(0, 0)).y();
}
int Left(QWidget* root, int id) {
  QWidget* w = FindControl(root, id);
  return w->mapTo(root, QPoint(0, 0)).x();
}
int Middle(QWidget* root, int id) {
  QWidget* w = FindControl(root, id);
  return w->mapTo(root, QPoint(0, w->height() / 2)).y();
}

class LayoutForm : public ::testing::Test {
 protected:
  void SetUp() override {
    controls = CDialogBuilder::Build(&dialog, kPage);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  QWidget dialog;
  std::vector<QWidget*> controls;
};

TEST_F(LayoutForm, RowsFollowDeclarationOrderAndFieldsLineUp) {
  ASSERT_EQ(controls.size(), std::size(kItems));
  // Ids stay findable wherever a frame put the control, and the order is the declaration's.
  const std::vector<QWidget*> walked = CDialogBuilder::Controls(&dialog);
  ASSERT_EQ(walked.size(), std::size(kItems));
  for (std::size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(walked[i], controls[i]);
    EXPECT_EQ(walked[i], FindControl(&dialog, kItems[i].id));
  }
  EXPECT_NE(FindControl<CXRIPEdit>(&dialog, 312), nullptr);
  EXPECT_NE(FindControl<CStaticLink>(&dialog, 313), nullptr);
  EXPECT_EQ(FindControl<QLineEdit>(&dialog, 302)->maxLength(), 32);

  // A label, its field, a spin and its unit share a row, left to right.
  EXPECT_NEAR(Middle(&dialog, 301), Middle(&dialog, 302), 2);
  EXPECT_NEAR(Middle(&dialog, 303), Middle(&dialog, 304), 2);
  EXPECT_NEAR(Middle(&dialog, 304), Middle(&dialog, 305), 2);
  EXPECT_LT(Left(&dialog, 303), Left(&dialog, 304));
  EXPECT_LT(Left(&dialog, 304), Left(&dialog, 305));
  // Fields of one frame start in one column; rows go down in declaration order.
  EXPECT_EQ(Left(&dialog, 302), Left(&dialog, 304));
  EXPECT_LT(Top(&dialog, 302), Top(&dialog, 304));
  EXPECT_LT(Top(&dialog, 304), Top(&dialog, 306));
  // The edit takes the row's width; the spin keeps its own.
  EXPECT_GT(FindControl(&dialog, 302)->width(), FindControl(&dialog, 304)->width());
  // The template's size is a minimum.
  EXPECT_GE(dialog.width(), CDialogBuilder::DialogSize(kPage).width());
}

TEST_F(LayoutForm, GroupBoxesFrameTheRowsBetweenThem) {
  auto* general = FindControl<QGroupBox>(&dialog, 300);
  auto* address = FindControl<QGroupBox>(&dialog, 310);
  for (int id : {301, 302, 303, 304, 305, 306})
    EXPECT_EQ(FindControl(&dialog, id)->parentWidget(), general) << id;
  for (int id : {311, 312}) EXPECT_EQ(FindControl(&dialog, id)->parentWidget(), address) << id;
  EXPECT_EQ(FindControl(&dialog, 313)->parentWidget(), &dialog);
  EXPECT_LE(general->geometry().bottom(), address->geometry().top());
  EXPECT_GT(Top(&dialog, 313), address->geometry().bottom());
}

TEST(LayoutFormShown, ControlsFramedByAGroupBoxShowInADialogAlreadyOnScreen) {
  // A page builds its controls the first time it is shown: its window is visible then.
  QWidget dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  CDialogBuilder::Build(&dialog, kPage);
  for (int id : {300, 301, 302, 303, 304, 305, 306, 310, 311, 312, 313})
    EXPECT_TRUE(FindControl(&dialog, id)->isVisible()) << id;
}

TEST_F(LayoutForm, LabelsLeadToTheirFieldsAndTabFollowsDeclarationOrder) {
  EXPECT_EQ(FindControl<QLabel>(&dialog, 301)->buddy(), FindControl(&dialog, 302));
  EXPECT_EQ(FindControl<QLabel>(&dialog, 303)->buddy(), FindControl(&dialog, 304));
  EXPECT_EQ(FindControl<QLabel>(&dialog, 311)->buddy(), FindControl(&dialog, 312));
  // The unit has no mnemonic and leads nowhere.
  EXPECT_EQ(FindControl<QLabel>(&dialog, 305)->buddy(), nullptr);

  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  FindControl(&dialog, 302)->setFocus();
  QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(&dialog, 312));
  QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(FindControl(&dialog, 304)->hasFocus());
  // Tab: spin, check box, IP edit, in declaration order across the frames.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(&dialog, 306));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(&dialog, 312));
}

TEST_F(LayoutForm, RangesRunInDeclarationOrder) {
  auto ids = [](const std::vector<QWidget*>& range) {
    std::vector<int> out;
    for (QWidget* w : range) out.push_back(w->property("controlId").toInt());
    return out;
  };
  EXPECT_EQ(ids(CDialogBuilder::ControlRange(&dialog, 303, 306)),
            (std::vector<int>{303, 304, 305}));
  EXPECT_EQ(ids(CDialogBuilder::ControlRangeThrough(&dialog, 303, 306)),
            (std::vector<int>{303, 304, 305, 306}));
  // Across a frame, and to the end without a next control.
  EXPECT_EQ(ids(CDialogBuilder::ControlRange(&dialog, 306, 312)),
            (std::vector<int>{306, 310, 311}));
  EXPECT_EQ(ids(CDialogBuilder::ControlRange(&dialog, 312, 0)), (std::vector<int>{312, 313}));
  EXPECT_TRUE(CDialogBuilder::ControlRange(&dialog, 999, 313).empty());
  EXPECT_EQ(ids(CDialogBuilder::ControlRangeThrough(&dialog, 313, 313)), (std::vector<int>{313}));
}

TEST_F(LayoutForm, HiddenRangeClosesTheGapAndShowingOpensIt) {
  const int checkTop = Top(&dialog, 306);
  const int linkTop = Top(&dialog, 313);
  // The timeout row (label, spin, unit) folds away: the check box moves up into its place.
  CDialogBuilder::ShowControls(&dialog, 303, 306, false);
  for (int id : {303, 304, 305}) EXPECT_FALSE(FindControl(&dialog, id)->isVisible());
  const int folded = Top(&dialog, 306);
  EXPECT_LT(folded, checkTop);
  EXPECT_GT(folded, Top(&dialog, 302));
  EXPECT_GE(checkTop - folded, FindControl(&dialog, 304)->height());
  EXPECT_LT(Top(&dialog, 313), linkTop);  // the rows below the frame follow
  // The same call again moves nothing.
  CDialogBuilder::ShowControls(&dialog, 303, 306, false);
  EXPECT_EQ(Top(&dialog, 306), folded);
  // Shown again, every row is back where it was.
  CDialogBuilder::ShowControls(&dialog, 303, 306, true);
  EXPECT_EQ(Top(&dialog, 306), checkTop);
  EXPECT_EQ(Top(&dialog, 313), linkTop);
  CDialogBuilder::ShowControls(&dialog, 303, 306, true);
  EXPECT_EQ(Top(&dialog, 306), checkTop);

  // A whole frame folds away too.
  auto* address = FindControl<QGroupBox>(&dialog, 310);
  CDialogBuilder::ShowControls(&dialog, 310, 313, false);
  EXPECT_FALSE(address->isVisible());
  EXPECT_LE(Top(&dialog, 313), address->geometry().top());
  CDialogBuilder::ShowControls(&dialog, 310, 313, true);
  EXPECT_EQ(Top(&dialog, 313), linkTop);
  zlmtest::SaveScreenshot(&dialog, QStringLiteral("dialog_layout_form"));
}

TEST(LayoutFormHidden, RangeHiddenBeforeTheFirstShowIsFoldedWhenShown) {
  // Pages fold blocks away in their first fill, before they are shown.
  QWidget early;
  CDialogBuilder::Build(&early, kPage);
  CDialogBuilder::ShowControls(&early, 303, 306, false);
  early.show();
  QWidget late;
  CDialogBuilder::Build(&late, kPage);
  late.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&early));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
  CDialogBuilder::ShowControls(&late, 303, 306, false);
  EXPECT_FALSE(FindControl(&early, 304)->isVisible());
  EXPECT_TRUE(FindControl(&early, 306)->isVisible());
  EXPECT_EQ(Top(&early, 306), Top(&late, 306));
}

}  // namespace
