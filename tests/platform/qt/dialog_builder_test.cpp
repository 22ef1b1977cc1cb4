/*
 * Checks how dialog templates become widgets and how property sheets manage pages made from them.
 * The first half builds one shared template and looks at size, order, lookup by id, and what
 * happens when controls are replaced, deleted or nested. The second half puts counting pages built
 * from the same template into a sheet and watches which callbacks run as pages are shown, applied,
 * refused and cancelled. Pages get their controls only on first activation, and the later sheet
 * tests depend on that.
 */
#include "CDialogBuilder.h"
#include "CQtPropertyPage.h"
#include "CQtPropertySheet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Positions and sizes are in dialog units. The last number is an upper limit whose meaning follows
// the kind: text length 16 for edit 101, maximum 9 for spin 105. Order matters too, as the label
// stands right before the edit it leads to.
const DlgItem kItems[] = {
    {100, DlgKind::GroupBox, "&Options", 4, 4, 100, 60},
    {IDC_STATIC, DlgKind::Static, "&Name:", 8, 16, 30, 10},
    {101, DlgKind::Edit, "", 40, 14, 60, 12, DS_BORDER, 0, 16},
    {102, DlgKind::CheckBox, "&Enabled", 8, 30, 60, 10},
    {103, DlgKind::Radio, "One", 8, 42, 30, 10, DS_GROUP},
    {104, DlgKind::Radio, "Two", 40, 42, 30, 10},
    {105, DlgKind::Spin, "", 8, 70, 40, 12, DS_NONE, 1, 9},
    {106, DlgKind::Tree, "", 8, 90, 80, 40, DS_TREE_CHECKBOXES | DS_TREE_HASBUTTONS},
    {107, DlgKind::ComboSimple, "", 90, 90, 40, 40, DS_VSCROLL},
    {108, DlgKind::Button, "&Go", 8, 140, 40, 14, DS_DISABLED},
};
const DialogTemplate kTemplate = {200, "",  "MS Sans Serif", 8,
                                  150, 160, kItems,          sizeof kItems / sizeof kItems[0]};

TEST(DialogBuilder, DialogUnitsUseTheFixedBaseUnit) {
  // Four horizontal units make 6 pixels and eight vertical units make 13, so x 4 gives 6, y 8
  // gives 13, width 40 gives 60 and height 16 gives 26. The template's 150 by 160 becomes 225 by
  // 260 in the same way.
  EXPECT_EQ(CDialogBuilder::DluToPixels(4, 8, 40, 16), QRect(6, 13, 60, 26));
  EXPECT_EQ(CDialogBuilder::DialogSize(kTemplate), QSize(225, 260));
}

TEST(DialogBuilder, EveryControlKeepsItsIdKindCaptionAndGeometry) {
  QWidget dialog;
  const std::vector<QWidget*> controls = CDialogBuilder::Build(&dialog, kTemplate);
  ASSERT_EQ(controls.size(), std::size(kItems));
  // Build returns the controls in declaration order, so index i names the same control in both
  // lists.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i]->property("controlId").toInt(), kItems[i].id);
    // geometry() is relative to the parent, so controls drawn within the group box's frame still
    // keep their dialog coordinates and are not shifted by the box's own position.
    EXPECT_EQ(controls[i]->geometry(),
              CDialogBuilder::DluToPixels(kItems[i].x, kItems[i].y, kItems[i].cx, kItems[i].cy));
  }
  EXPECT_EQ(FindControl<QGroupBox>(&dialog, 100)->title(), QStringLiteral("&Options"));
  EXPECT_EQ(FindControl<QLineEdit>(&dialog, 101)->maxLength(), 16);
  EXPECT_EQ(FindControl<QCheckBox>(&dialog, 102)->text(), QStringLiteral("&Enabled"));
  EXPECT_EQ(FindControl<QSpinBox>(&dialog, 105)->maximum(), 9);
  EXPECT_TRUE(FindControl<QTreeWidget>(&dialog, 106)->property("checkBoxes").toBool());
  // A simple combo is built as a list widget, so code has to look it up by that type.
  EXPECT_NE(FindControl<QListWidget>(&dialog, 107), nullptr);
  EXPECT_FALSE(FindControl<QPushButton>(&dialog, 108)->isEnabled());
  EXPECT_EQ(FindControl<QPushButton>(&dialog, 101), nullptr);  // wrong kind
  EXPECT_EQ(FindControl<QWidget>(&dialog, 999), nullptr);
  // The label's mnemonic leads to the edit after it.
  EXPECT_EQ(static_cast<QLabel*>(controls[1])->buddy(), controls[2]);
  EXPECT_EQ(dialog.size(), CDialogBuilder::DialogSize(kTemplate));
}

// DS_GROUP on 103 starts the group, and 104, which lacks it, joins. Checking the second therefore
// unchecks the first.
TEST(DialogBuilder, RadioGroupsAreExclusive) {
  QWidget dialog;
  CDialogBuilder::Build(&dialog, kTemplate);
  auto* one = FindControl<QRadioButton>(&dialog, 103);
  auto* two = FindControl<QRadioButton>(&dialog, 104);
  one->setChecked(true);
  two->setChecked(true);
  EXPECT_FALSE(one->isChecked());
}

// Controls are found by id and walked in declaration order through what the root remembers:
// a replaced control takes its place, a deleted one drops out, and the controls of a template
// built inside one of the controls belong to that control, not to the dialog.
TEST(DialogBuilder, ControlsFollowReplacementsDeletionsAndInnerBuilds) {
  QWidget dialog;
  CDialogBuilder::Build(&dialog, kTemplate);
  auto* oldEdit = FindControl<QLineEdit>(&dialog, 101);
  auto* edit = new QLineEdit(oldEdit->parentWidget());
  // The new edit has no id of its own; this call gives it 101 and the old edit's place in the
  // order. The old pointer is not used afterwards.
  CDialogBuilder::ReplaceControl(oldEdit, edit);
  EXPECT_EQ(FindControl<QLineEdit>(&dialog, 101), edit);
  EXPECT_EQ(CDialogBuilder::RootOf(edit), &dialog);
  // Deleted directly, without telling the builder, and the lookup must still give null and not a
  // dangling pointer.
  delete FindControl<QCheckBox>(&dialog, 102);
  EXPECT_EQ(FindControl(&dialog, 102), nullptr);

  const DlgItem inner[] = {{201, DlgKind::Edit, "", 0, 0, 20, 12}};
  const DialogTemplate innerTemplate = {300, "", nullptr, 0, 40, 20, inner, 1};
  auto* holder = FindControl<QGroupBox>(&dialog, 100);
  CDialogBuilder::Build(holder, innerTemplate);
  // Lookup from the outer dialog reaches into the nested build, although Controls(&dialog) does
  // not list 201.
  auto* innerEdit = FindControl<QLineEdit>(&dialog, 201);
  ASSERT_NE(innerEdit, nullptr);
  EXPECT_EQ(CDialogBuilder::RootOf(innerEdit), holder);
  EXPECT_EQ(CDialogBuilder::Controls(holder), std::vector<QWidget*>{innerEdit});

  std::vector<int> ids;
  for (QWidget* w : CDialogBuilder::Controls(&dialog))
    ids.push_back(w->property("controlId").toInt());
  // 102 is gone, 201 is absent because it belongs to the holder, and 101 keeps its third place
  // although its widget is new.
  EXPECT_EQ(ids, (std::vector<int>{100, IDC_STATIC, 101, 103, 104, 105, 106, 107, 108}));
  EXPECT_EQ(CDialogBuilder::Controls(&dialog)[2], edit);
}

// Counts the calls the sheet makes to a page. A refused apply is counted as well, since the
// counter goes up before the answer is returned.
class CountingPage : public CQtPropertyPage {
 public:
  CountingPage(const QString& title, bool refuseApply = false)
      : CQtPropertyPage(kTemplate, title), m_refuseApply(refuseApply) {}
  void OnInitDialog() override { ++inits; }
  void OnSetActive() override { ++activations; }
  bool OnApply() override {
    ++applies;
    return !m_refuseApply;
  }
  void OnCancel() override { ++cancels; }
  int inits = 0, activations = 0, applies = 0, cancels = 0;

 private:
  bool m_refuseApply;
};

TEST(PropertySheet, PagesAreBuiltWhenFirstShown) {
  CQtPropertySheet sheet(QStringLiteral("Sheet"));
  auto* first = new CountingPage(QStringLiteral("First"));
  auto* second = new CountingPage(QStringLiteral("Second"));
  sheet.AddPage(first);
  sheet.AddPage(second);
  EXPECT_FALSE(first->IsCreated());
  sheet.show();
  EXPECT_TRUE(first->IsCreated());
  EXPECT_FALSE(second->IsCreated());
  EXPECT_EQ(first->control(101)->objectName(), QStringLiteral("ctl_101"));
  ASSERT_TRUE(sheet.SetActivePage(1));
  EXPECT_TRUE(second->IsCreated());
  sheet.SetActivePage(0);
  sheet.SetActivePage(1);
  EXPECT_EQ(second->inits, 1);
  // The page was activated twice, with the first page in between, but initialised only once.
  EXPECT_EQ(second->activations, 2);
  EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("Second"));
}

TEST(PropertySheet, ApplyFollowsModifiedPagesAndOkAppliesCreatedPages) {
  CQtPropertySheet sheet(QStringLiteral("Sheet"));
  auto* first = new CountingPage(QStringLiteral("First"));
  auto* second = new CountingPage(QStringLiteral("Second"));
  sheet.AddPage(first);
  sheet.AddPage(second);
  sheet.show();
  QPushButton* apply = sheet.Button(CQtPropertySheet::kIdApply);
  EXPECT_FALSE(apply->isEnabled());
  first->SetModified();
  EXPECT_TRUE(apply->isEnabled());
  apply->click();
  EXPECT_EQ(first->applies, 1);
  EXPECT_FALSE(apply->isEnabled());
  sheet.Button(CQtPropertySheet::kIdOk)->click();
  // OK applies the first page again even though Apply had just cleared its modified state, so
  // OnApply has to cope with repeated calls.
  EXPECT_EQ(first->applies, 2);
  EXPECT_EQ(second->applies, 0);  // never shown, nothing to apply
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(PropertySheet, RefusedApplyKeepsTheSheetOpenOnThatPage) {
  CQtPropertySheet sheet(QStringLiteral("Sheet"));
  sheet.AddPage(new CountingPage(QStringLiteral("First")));
  auto* refusing = new CountingPage(QStringLiteral("Second"), true);
  sheet.AddPage(refusing);
  sheet.show();
  // Visiting the second page creates it; otherwise OK would skip it and the refusal would never
  // happen. Going back to the first lets the test see the sheet switch to the refusing page by
  // itself.
  sheet.SetActivePage(1);
  sheet.SetActivePage(0);
  sheet.Button(CQtPropertySheet::kIdOk)->click();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  sheet.Button(CQtPropertySheet::kIdCancel)->click();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(refusing->cancels, 1);
}

}  // namespace
