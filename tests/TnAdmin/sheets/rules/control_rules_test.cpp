/*
 * Checks how the default rule turns a page's right to edit and the caller's enable request into
 * the look of a control, first as plain values and then on real widgets. The table test passes a
 * ControlKind straight to Apply. The widget tests build a dialog from one shared template and go
 * through ControlKindOf or ApplyControlRule, so the ids, kinds and order in that template are what
 * their expectations rest on. The fake page supplies canEdit and counts the refreshes asked of it.
 */
#include "CDefaultControlApplicability.h"
#include "CDialogBuilder.h"
#include "CXRCheckListBox.h"
#include "ControlRuleWidgets.h"
#include "FakeRulePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Empty, not false: in an expected look it says that the rule leaves that property of the control
// as it is.
constexpr std::optional<bool> kKeep;

// Each kind of control under each page state: the request (enable) and the right to edit
// both have to allow a control before it is usable.
TEST(DefaultControlRule, EveryKindUnderEveryPageState) {
  struct Case {
    ControlKind kind;
    bool canEdit;
    bool enable;
    ControlLook look;
  };
  // The look reads enabled, read-only, Tab stop. An Edit with either input false gets {keep, true,
  // false}: still enabled so its text can be selected, but read-only and skipped by Tab.
  const Case cases[] = {
      {ControlKind::Static, true, true, {true, kKeep, kKeep}},
      {ControlKind::Static, true, false, {false, kKeep, kKeep}},
      {ControlKind::Static, false, true, {false, kKeep, kKeep}},
      {ControlKind::Link, true, true, {true, kKeep, kKeep}},
      {ControlKind::Link, false, true, {true, kKeep, kKeep}},
      {ControlKind::Link, true, false, {true, kKeep, kKeep}},
      {ControlKind::Edit, true, true, {kKeep, false, true}},
      {ControlKind::Edit, true, false, {kKeep, true, false}},
      {ControlKind::Edit, false, true, {kKeep, true, false}},
      {ControlKind::CheckList, true, true, {kKeep, false, kKeep}},
      {ControlKind::CheckList, false, true, {kKeep, true, kKeep}},
      {ControlKind::CheckList, true, false, {kKeep, true, kKeep}},
      {ControlKind::Other, true, true, {true, kKeep, kKeep}},
      {ControlKind::Other, false, true, {false, kKeep, kKeep}},
      {ControlKind::Other, true, false, {false, kKeep, kKeep}},
  };
  CDefaultControlApplicability rule;
  FakeRulePage page;
  // One rule and one page serve all rows, so a look that depended on an earlier call would show up
  // here as a mismatch.
  for (const Case& c : cases) {
    page.canEdit = c.canEdit;
    EXPECT_EQ(rule.Apply(page, c.kind, c.enable), c.look)
        << int(c.kind) << " canEdit " << c.canEdit << " enable " << c.enable;
  }
  // The default rule depends on no server data, so a hint is declined and, like the Apply calls
  // above, asks for no refresh.
  EXPECT_FALSE(rule.OnNotify(page, 7, nullptr));
  EXPECT_EQ(page.refreshes, 0);
}

// The order matters to the Tab test: 502 to 504 follow the focused edit 501 directly, so a Tab
// that failed to skip read-only fields would land on one of them.
const DlgItem kItems[] = {
    {.id = 500, .kind = DlgKind::Static, .caption = "&Name:"},
    {.id = 501, .kind = DlgKind::Edit, .caption = "Lab 3", .style = DS_SAMEROW},
    {.id = 502, .kind = DlgKind::Spin, .limitMin = 0, .limitMax = 9},
    {.id = 503, .kind = DlgKind::IPEdit},
    {.id = 504, .kind = DlgKind::FilterEdit, .allowedChars = "0123456789"},
    {.id = 505, .kind = DlgKind::Link, .caption = "Show status"},
    {.id = 506, .kind = DlgKind::CheckList},
    {.id = 507, .kind = DlgKind::CheckBox3State, .caption = "&Enabled"},
    {.id = 508, .kind = DlgKind::ComboDropList},
    {.id = 509, .kind = DlgKind::Grid, .caption = "A\nB"},
};
const DialogTemplate kPage = {
    .id = 902, .items = kItems, .count = std::size(kItems), .form = DlgForm::Layout};

TEST(DefaultControlRule, ReadOnlyPageOnWidgets) {
  QWidget dialog;
  CDialogBuilder::Build(&dialog, kPage);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  CDefaultControlApplicability rule;
  FakeRulePage page;
  page.canEdit = false;  // a level-2 administrator
  // Enable is requested for every control, so whatever is restricted below comes from canEdit
  // alone.
  for (QWidget* control : CDialogBuilder::Controls(&dialog))
    ApplyControlRule(rule, page, control, true);

  // Edits of every sort stay enabled with their text selectable, but are read-only and out
  // of the Tab chain.
  for (int id : {501, 503, 504}) {
    auto* edit = FindControl<QLineEdit>(&dialog, id);
    EXPECT_TRUE(edit->isEnabled() && edit->isReadOnly()) << id;
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus) << id;
  }
  auto* spin = FindControl<QSpinBox>(&dialog, 502);
  EXPECT_TRUE(spin->isEnabled() && spin->isReadOnly());
  EXPECT_TRUE(FindControl(&dialog, 505)->isEnabled());  // the link
  auto* list = FindControl<CXRCheckListBox>(&dialog, 506);
  EXPECT_TRUE(list->isEnabled() && list->IsReadOnly());
  // These kinds are simply disabled, unlike the edits and the check list, which switch to
  // read-only.
  for (int id : {500, 507, 508, 509}) EXPECT_FALSE(FindControl(&dialog, id)->isEnabled()) << id;

  // The Tab key passes the read-only fields by.
  FindControl<QLineEdit>(&dialog, 501)->setFocus();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // The key goes to the application's focus widget, which exists only once the window is active;
  // hence the asserted wait before it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QWidget* next = QApplication::focusWidget();
  for (int id : {502, 503, 504}) EXPECT_NE(next, FindControl(&dialog, id)) << id;

  // Editable again, everything comes back.
  page.canEdit = true;
  // True means that the rule was applied to the control; the null control at the end gives false.
  for (QWidget* control : CDialogBuilder::Controls(&dialog))
    EXPECT_TRUE(ApplyControlRule(rule, page, control, true));
  EXPECT_FALSE(FindControl<QLineEdit>(&dialog, 501)->isReadOnly());
  EXPECT_EQ(FindControl(&dialog, 501)->focusPolicy(), Qt::StrongFocus);
  EXPECT_FALSE(list->IsReadOnly());
  EXPECT_TRUE(FindControl(&dialog, 508)->isEnabled());
  EXPECT_FALSE(ApplyControlRule(rule, page, nullptr, true));
}

TEST(DefaultControlRule, KindsOfWidgets) {
  QWidget dialog;
  CDialogBuilder::Build(&dialog, kPage);
  const std::pair<int, ControlKind> kinds[] = {
      {500, ControlKind::Static},    {501, ControlKind::Edit},  {502, ControlKind::Edit},
      {503, ControlKind::Edit},      {504, ControlKind::Edit},  {505, ControlKind::Link},
      {506, ControlKind::CheckList}, {507, ControlKind::Other}, {508, ControlKind::Other},
      {509, ControlKind::Other},
  };
  for (auto [id, kind] : kinds) EXPECT_EQ(ControlKindOf(FindControl(&dialog, id)), kind) << id;
}

}  // namespace
