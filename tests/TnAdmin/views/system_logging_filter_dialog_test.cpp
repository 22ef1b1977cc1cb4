// "Filter Records" driven by control id: each refused value shows its message and keeps the
// dialog open with the focus on its control; schemes are created (not over a name in other
// letter case), chosen and deleted; a new scheme takes the edits and the old one keeps its
// values. Also the event-log frame's filter box choosing a scheme.

#include "CDataExchange.h"
#include "CDialogBuilder.h"
#include "CSystemLoggingFilterDlg.h"
#include "CXRCheckListBox.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "TraceLogQuery.h"

#include "util/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using D = CSystemLoggingFilterDlg;

// The tests set controls by id and call the dialog's own methods, with no server behind it.
// Message boxes land in the fake user and the question for a scheme's name is answered from
// nextName, so nothing waits for a person.
class FilterDialogTest : public ::testing::Test {
 protected:
  // The strings are registered so that LoadResString can supply the expected message texts. The
  // name asker is a static hook that captures this fixture; an empty nextName acts as a cancelled
  // question.
  void SetUp() override {
    RegisterConsoleStrings();
    D::SetNameAsker([this](QWidget*, std::string& name) {
      name = nextName;
      return !nextName.empty();
    });
  }
  // The hook would otherwise outlive the fixture it points to.
  void TearDown() override { D::SetNameAsker(nullptr); }

  // A missing control is recorded as a failure and returned as null, and most callers use the
  // result directly, so the id and the type must match the dialog.
  template <class T = QWidget>
  static T* Control(D& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // OK pressed: accepted, or the one message shown with the focus on the control named.
  void ExpectRefused(D& dialog, unsigned messageId, int focusId) {
    // Emptied so that the count of one below belongs to this press of OK.
    user.boxes.clear();
    dialog.show();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(user.boxes.size(), 1u);
    // With id 0 the text is not compared, but there must still be exactly one message.
    if (messageId) EXPECT_EQ(user.boxes[0].text, LoadResString(messageId));
    // Asks the dialog for its own focus child, which Qt keeps even when the window is not the
    // active one.
    QWidget* focus = dialog.focusWidget();
    QWidget* expected = FindControl(&dialog, focusId);
    // In a composite control the focus may sit on an inner child, so a descendant of the named
    // control counts too.
    EXPECT_TRUE(focus == expected || (expected && expected->isAncestorOf(focus))) << focusId;
    dialog.hide();
  }

  zlmtest::FakeUserInteraction user;
  std::string nextName;
};

// Each case makes one thing wrong in a dialog that is otherwise at its defaults, so the message
// and the focus can be traced to that one value.
TEST_F(FilterDialogTest, EachRefusedValueShowsItsMessageAndKeepsTheDialogOpen) {
  struct Case {
    const char* what;
    std::function<void(D&)> edit;
    unsigned message;  // 0: the framework's range message
    int focus;
  };
  const Case cases[] = {
      {"no severity",
       [](D& d) {
         for (int i = 0; i < 4; ++i) Control<CXRCheckListBox>(d, D::IDC_SEVERITIES)->SetCheck(i, 0);
       },
       1060, D::IDC_SEVERITIES},
      {"no type", [](D& d) { Control<QCheckBox>(d, D::IDC_ALL_TYPES)->setChecked(false); }, 1061,
       D::IDC_TYPES},
      {"day count 61",
       [](D& d) {
         // The radio button comes first because the day count is disabled until its choice is
         // made.
         Control<QRadioButton>(d, D::IDC_LAST_DAYS)->setChecked(true);
         Control<QLineEdit>(d, D::IDC_DAY_COUNT)->setText("61");
       },
       0, D::IDC_DAY_COUNT},
      {"no time operator",
       [](D& d) {
         Control<QRadioButton>(d, D::IDC_TIME_OPERATOR_RADIO)->setChecked(true);
         // Index -1 leaves the combo box with nothing selected.
         Control<QComboBox>(d, D::IDC_TIME_OPERATOR)->setCurrentIndex(-1);
       },
       1062, D::IDC_TIME_OPERATOR},
      {"start after end",
       [](D& d) {
         Control<QRadioButton>(d, D::IDC_TIME_OPERATOR_RADIO)->setChecked(true);
         auto* op = Control<QComboBox>(d, D::IDC_TIME_OPERATOR);
         // Operators are found by their data value and not by position, so the order of the list
         // does not matter.
         op->setCurrentIndex(op->findData(3));
         const QDateTime now = QDateTime::currentDateTime();
         Control<QDateTimeEdit>(d, D::IDC_FROM_TIME)->setDateTime(now);
         // The end is one day before the start, taken from the same "now", so the outcome does not
         // depend on when the test runs.
         Control<QDateTimeEdit>(d, D::IDC_TO_TIME)->setDateTime(now.addDays(-1));
       },
       1065, D::IDC_FROM_TIME},
      {"address without text",
       [](D& d) {
         auto* op = Control<QComboBox>(d, D::IDC_ADDRESS_OPERATOR);
         op->setCurrentIndex(op->findData(5));
       },
       1063, D::IDC_ADDRESS},
      {"code without text",
       [](D& d) {
         auto* op = Control<QComboBox>(d, D::IDC_CODE_OPERATOR);
         op->setCurrentIndex(op->findData(8));
         // Cleared explicitly, so the case does not rely on what the field holds at first.
         Control<QLineEdit>(d, D::IDC_CODE)->clear();
       },
       1064, D::IDC_CODE},
      {"record count 201", [](D& d) { Control<QLineEdit>(d, D::IDC_RECORD_COUNT)->setText("201"); },
       0, D::IDC_RECORD_COUNT},
      {"description without text",
       [](D& d) {
         auto* op = Control<QComboBox>(d, D::IDC_DESCRIPTION_OPERATOR);
         op->setCurrentIndex(op->findData(12));
       },
       1589, D::IDC_DESCRIPTION},
  };
  // New filters and a new dialog each time, so no edit carries over. A fatal check inside
  // ExpectRefused leaves that helper alone, and the remaining cases still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTraceLogFilterArr filters;
    D dialog(filters);
    c.edit(dialog);
    ExpectRefused(dialog, c.message, c.focus);
  }
}

TEST_F(FilterDialogTest, OkStoresTheShownSchemeAndANewSchemeTakesTheEdits) {
  CTraceLogFilterArr filters;
  // A copy by value, to prove later that the edits did not reach the default scheme.
  const CTraceLogFilter original = *filters.GetCurrentFilter();
  D dialog(filters);
  EXPECT_EQ(Control<QComboBox>(dialog, D::IDC_SCHEME)->count(), 1);
  // The sole scheme cannot be deleted, and the type list stays disabled while "all types" is
  // ticked.
  EXPECT_FALSE(Control(dialog, D::IDC_DELETE)->isEnabled());
  EXPECT_FALSE(Control(dialog, D::IDC_TYPES)->isEnabled());
  EXPECT_FALSE(Control(dialog, D::IDC_DAY_COUNT)->isEnabled());

  // Edits of "Default Filter", then a new scheme: the edits go to the new one only.
  Control<CXRCheckListBox>(dialog, D::IDC_SEVERITIES)->SetCheck(1, 0);
  Control<QCheckBox>(dialog, D::IDC_ALL_TYPES)->setChecked(false);
  Control<CXRCheckListBox>(dialog, D::IDC_TYPES)->SetCheck(25, 1);  // Zone
  Control<QRadioButton>(dialog, D::IDC_HANDLED_NOT)->setChecked(true);
  auto* op = Control<QComboBox>(dialog, D::IDC_DESCRIPTION_OPERATOR);
  op->setCurrentIndex(op->findData(1));
  Control<QLineEdit>(dialog, D::IDC_DESCRIPTION)->setText("O'Brien");
  // Differs from "Default Filter" in letter case alone. The refusal leaves the edits in the
  // controls, so the second CreateNew can still take them.
  nextName = "default FILTER";
  dialog.CreateNew();
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1165));
  EXPECT_EQ(dialog.Filters().GetSize(), 1);
  nextName = "Zone trouble";
  dialog.CreateNew();
  ASSERT_EQ(dialog.Filters().GetSize(), 2);
  EXPECT_EQ(*dialog.Filters().FindFilter("Default Filter"), original);
  const CTraceLogFilter* made = dialog.Filters().FindFilter("Zone trouble");
  ASSERT_NE(made, nullptr);
  // All four severities are 1 + 2 + 4 + 8 = 15; with row 1 unticked the 2 drops out and 13
  // remains.
  EXPECT_EQ(made->m_severityMask, 13u);
  // Row 25 gives the value 4, so the mask does not follow the row number.
  EXPECT_EQ(made->m_applicationTypes, 0x4u);
  EXPECT_EQ(made->m_handled, 1);
  EXPECT_EQ(made->m_description, "O'Brien");
  EXPECT_EQ(dialog.Filters().GetCurrentFilterName(), "Zone trouble");
  EXPECT_TRUE(Control(dialog, D::IDC_DELETE)->isEnabled());

  // The record count changes and OK takes it; the query of the result is the one golden form.
  Control<QLineEdit>(dialog, D::IDC_RECORD_COUNT)->setText("20");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The edits can be traced in the text: mask 13 becomes (1, 4, 8), type mask 4 becomes (4), the
  // quote in O'Brien is doubled and m_handled 1 becomes Handled = 0. TraceIndex in the ordering
  // settles events with the same time.
  EXPECT_EQ(BuildTraceLogQuery(dialog.Filters().GetCurrentFilter(), {}, 0),
            "SELECT TOP 20 * FROM [Tolvan].[TraceLog] WHERE Severity IN (1, 4, 8) AND AppType IN "
            "(4) AND Info = 'O''Brien' AND Handled = 0 ORDER BY Time DESC, TraceIndex DESC");

  // Choosing the default shows it again; deleting the other leaves the default current.
  D again(dialog.Filters());
  EXPECT_EQ(Control<QComboBox>(again, D::IDC_SCHEME)->currentText(), "Zone trouble");
  // "Zone trouble" is the scheme shown, so it is the one deleted. The controls are then filled
  // again from the default, which is why "all types" is ticked once more.
  again.DeleteScheme();
  EXPECT_EQ(again.Filters().GetSize(), 1);
  EXPECT_EQ(again.Filters().GetCurrentFilterName(), "Default Filter");
  EXPECT_EQ(Control<QComboBox>(again, D::IDC_SCHEME)->count(), 1);
  EXPECT_TRUE(Control<QCheckBox>(again, D::IDC_ALL_TYPES)->isChecked());
}

// Switching first stores the controls into the scheme being left, then fills them from the one
// chosen: 75 stays with the default and the box goes back to 50.
TEST_F(FilterDialogTest, ChoosingASchemeStoresTheShownOneFirst) {
  CTraceLogFilterArr filters;
  // Adding a scheme leaves the default current, so the dialog opens on the default.
  filters.Add(std::make_unique<CTraceLogFilter>("Events for MCU", 1002));
  D dialog(filters);
  Control<QLineEdit>(dialog, D::IDC_RECORD_COUNT)->setText("75");
  dialog.ChooseScheme("Events for MCU");
  EXPECT_EQ(dialog.Filters().FindFilter("Default Filter")->m_recordCount, 75u);
  EXPECT_EQ(Control<QLineEdit>(dialog, D::IDC_RECORD_COUNT)->text(), "50");
  // A refused value keeps what was stored before it, and the change still happens.
  Control<QLineEdit>(dialog, D::IDC_RECORD_COUNT)->setText("0");
  // Unlike OK, a switch is not stopped by a refused value: the 0 brings one message and is
  // dropped, the scheme keeps its 50, and the default becomes current.
  dialog.ChooseScheme("Default Filter");
  EXPECT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(dialog.Filters().GetCurrentFilterName(), "Default Filter");
  EXPECT_EQ(dialog.Filters().FindFilter("Events for MCU")->m_recordCount, 50u);
}

}  // namespace
