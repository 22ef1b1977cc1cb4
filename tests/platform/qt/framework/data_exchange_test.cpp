/*
 * Tests how a dialog moves values between its fields and its controls, and how it checks them when
 * OK is pressed. One DoDataExchange serves both directions: it fills the controls when the dialog
 * is built, and on OK it reads them back and validates, stopping at the first failure. A fake user
 * interaction collects the message boxes, so the tests can compare text and flags without a real
 * box.
 */
#include "CDialogBuilder.h"
#include "CExchangeDialog.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The fields are positional: id, kind, caption, position, size, style. DS_GROUP on 2004 starts the
// radio group, so a protocol of 0 means 2004 and 1 means 2005. Ids 1 and 2 are the buttons that
// accept and cancel.
const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::Static, "&Port:", 4, 4, 40, 10},
    {2001, DlgKind::Edit, "", 50, 4, 60, 12, DS_BORDER},
    {IDC_STATIC, DlgKind::Static, "&Name:", 4, 20, 40, 10},
    {2002, DlgKind::Edit, "", 50, 20, 60, 12, DS_BORDER},
    {2003, DlgKind::CheckBox, "&Reconnect", 4, 36, 80, 10},
    {2004, DlgKind::Radio, "&TCP", 4, 50, 40, 10, DS_GROUP},
    {2005, DlgKind::Radio, "&UDP", 50, 50, 40, 10},
    {2006, DlgKind::ComboDropList, "", 4, 64, 80, 40},
    {1, DlgKind::DefButton, "OK", 4, 90, 40, 14},
    {2, DlgKind::Button, "Cancel", 50, 90, 40, 14},
};
// The last value is the number of items, ten here, computed so that it follows the table.
const DialogTemplate kTemplate = {700, "Connection", nullptr, 8,
                                  120, 110,          kItems,  sizeof kItems / sizeof kItems[0]};

class ConnectionDialog : public CExchangeDialog {
 public:
  int port = 26505;
  QString name = "ZLM";
  int reconnect = 1;
  int protocol = 1;
  int mode = 2;
  std::vector<int> order;  // controls the checks passed, in order

 protected:
  // The combo box gets its entries before the base class fills the controls: selecting index 2
  // needs "Daily" to be there already.
  void OnInitDialog() override {
    auto* combo = FindControl<QComboBox>(this, 2006);
    combo->addItems({"Never", "Hourly", "Daily"});
    CExchangeDialog::OnInitDialog();
  }
  // A failing check leaves this function at once, so the push_back after it and all later controls
  // are skipped. Each value is checked directly after its own transfer, which ties the failure to
  // the right control.
  void DoDataExchange(CDataExchange& dx) override {
    DDX_Text(dx, 2001, port);
    DDV_MinMaxInt(dx, port, 1, 65535);
    if (dx.m_bSaveAndValidate) order.push_back(2001);
    DDX_Text(dx, 2002, name);
    DDV_MaxChars(dx, name, 8);
    DDV_Required(dx, name);
    if (dx.m_bSaveAndValidate) order.push_back(2002);
    DDX_Check(dx, 2003, reconnect);
    DDX_Radio(dx, 2004, protocol);
    DDX_CBIndex(dx, 2006, mode);
  }
};

// The fake is declared before the dialog, so it is in place before the dialog is built and remains
// until the dialog is gone.
class DataExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    dialog.Build(kTemplate);
    dialog.show();
  }
  QLineEdit* Edit(int id) { return FindControl<QLineEdit>(&dialog, id); }
  zlmtest::FakeUserInteraction user;
  ConnectionDialog dialog;
};

TEST_F(DataExchangeTest, ControlsAreFilledFromTheFields) {
  EXPECT_EQ(dialog.windowTitle(), "Connection");
  EXPECT_EQ(Edit(2001)->text(), "26505");
  EXPECT_EQ(Edit(2002)->text(), "ZLM");
  EXPECT_TRUE(FindControl<QCheckBox>(&dialog, 2003)->isChecked());
  EXPECT_FALSE(FindControl<QRadioButton>(&dialog, 2004)->isChecked());
  EXPECT_TRUE(FindControl<QRadioButton>(&dialog, 2005)->isChecked());
  EXPECT_EQ(FindControl<QComboBox>(&dialog, 2006)->currentText(), "Daily");
}

// The accepted case has to come last, because it closes the dialog the others reuse. In the first
// case both inputs are wrong, and only the port may be reported.
TEST_F(DataExchangeTest, FirstFailingCheckIsShownFocusedAndKeepsTheDialogOpen) {
  struct Case {
    const char* port;
    const char* name;
    const char* message;  // null: accepted
    int focus;
  } cases[] = {
      {"0", "far too long", "Please enter an integer between 1 and 65535.", 2001},
      {"65536", "", "Please enter an integer between 1 and 65535.", 2001},
      {"12ab", "ok", "Please enter an integer.", 2001},
      {"1720", "far too long", "Please enter no more than 8 characters.", 2002},
      {"1720", "  ", "Please fill in this field.", 2002},
      {"1720", "Beta", nullptr, 0},
  };
  for (const Case& c : cases) {
    // Boxes pile up in the fake, so they are cleared to let each case count its own.
    user.boxes.clear();
    Edit(2001)->setText(c.port);
    Edit(2002)->setText(c.name);
    FindControl<QCheckBox>(&dialog, 2003)->setChecked(false);
    FindControl<QRadioButton>(&dialog, 2004)->setChecked(true);
    QTest::mouseClick(FindControl<QWidget>(&dialog, 1), Qt::LeftButton);
    if (c.message) {
      ASSERT_EQ(user.boxes.size(), 1u) << c.port << "/" << c.name;
      EXPECT_EQ(user.boxes[0].text, c.message);
      EXPECT_EQ(user.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
      EXPECT_EQ(dialog.focusWidget(), FindControl<QWidget>(&dialog, c.focus)) << c.message;
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(dialog.result(), 0);
    } else {
      EXPECT_TRUE(user.boxes.empty());
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
  }
  // The fields hold the accepted input, including the unchecked box and the first radio button,
  // which started as 1 and 1.
  EXPECT_EQ(dialog.port, 1720);
  EXPECT_EQ(dialog.name, "Beta");
  EXPECT_EQ(dialog.reconnect, 0);
  EXPECT_EQ(dialog.protocol, 0);
  // Checks ran in order and stopped at the first failure: none passed in the first three
  // cases, the port in the next two, both in the accepted one.
  EXPECT_EQ(dialog.order, (std::vector<int>{2001, 2001, 2001, 2002}));
}

// The port text would fail its check, so an empty box list shows that Cancel skips validation, and
// the old port that nothing was stored.
TEST_F(DataExchangeTest, CancelReadsNothing) {
  Edit(2001)->setText("not a number");
  QTest::mouseClick(FindControl<QWidget>(&dialog, 2), Qt::LeftButton);
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.port, 26505);
}

}  // namespace
