#include "CDialogBuilder.h"
#include "CFilterEdit.h"
#include "CIPMaskCheck.h"
#include "CStaticLink.h"
#include "CThreeStateCheckBox.h"
#include "CXRCheckListBox.h"
#include "CXRIPEdit.h"
#include "FakeUserInteraction.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const DlgItem kItems[] = {
    {.id = 401, .kind = DlgKind::CheckBox3State, .caption = "&Auto answer"},
    {.id = 402,
     .kind = DlgKind::FilterEdit,
     .style = DS_NONE,
     .limitMax = 8,
     .allowedChars = "0123456789"},
    {.id = 403, .kind = DlgKind::FilterEdit, .forbiddenChars = "\"&"},
    {.id = 404, .kind = DlgKind::IPEdit},
    {.id = 405, .kind = DlgKind::IPEdit, .style = DS_ALLOWEMPTY},
    {.id = 406, .kind = DlgKind::CheckList, .cy = 40},
    {.id = 407, .kind = DlgKind::Grid, .caption = "Prefix\nReplacement", .cy = 40},
    {.id = 408, .kind = DlgKind::Link, .caption = "Show login status"},
};
const DialogTemplate kDialog = {.id = 901,
                                .caption = "Kinds",
                                .items = kItems,
                                .count = std::size(kItems),
                                .form = DlgForm::Layout};

class ConsoleControls : public ::testing::Test {
 protected:
  void SetUp() override {
    CDialogBuilder::Build(&dialog, kDialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  zlmtest::FakeUserInteraction user;
  QWidget dialog;
};

TEST_F(ConsoleControls, ThreeStateBoxIsIndeterminateOnlyByCode) {
  auto* box = FindControl<CThreeStateCheckBox>(&dialog, 401);
  ASSERT_NE(box, nullptr);
  box->setCheckState(Qt::PartiallyChecked);
  std::vector<Qt::CheckState> seen;
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(box, Qt::LeftButton);
    seen.push_back(box->checkState());
  }
  EXPECT_EQ(seen,
            (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->checkState(), Qt::Checked);
  box->setCheckState(Qt::PartiallyChecked);  // code still can
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
}

TEST_F(ConsoleControls, FilterEditRefusesCharactersWithABeep) {
  auto* digits = FindControl<QLineEdit>(&dialog, 402);
  ASSERT_NE(digits->findChild<CFilterEdit*>(), nullptr);
  QTest::keyClicks(digits, "1a2-3");
  EXPECT_EQ(digits->text(), QStringLiteral("123"));
  EXPECT_EQ(user.beeps.size(), 2u);
  QTest::keyClick(digits, Qt::Key_Backspace);  // control keys always pass
  EXPECT_EQ(digits->text(), QStringLiteral("12"));
  EXPECT_EQ(digits->maxLength(), 8);

  auto* text = FindControl<QLineEdit>(&dialog, 403);
  QTest::keyClicks(text, "a\"b&c");
  EXPECT_EQ(text->text(), QStringLiteral("abc"));
  EXPECT_EQ(user.beeps.size(), 4u);
}

TEST_F(ConsoleControls, IPEditTakesDigitsAndDotsOnly) {
  auto* edit = FindControl<CXRIPEdit>(&dialog, 404);
  edit->setFocus();
  edit->setCursorPosition(0);
  // A dot on an empty part does nothing; letters never land.
  QTest::keyClicks(edit, ".1x0.0.0.1");
  std::string address;
  EXPECT_TRUE(edit->GetAddress(address));
  EXPECT_EQ(address, "10.0.0.1");

  EXPECT_TRUE(edit->SetAddress("192.168.1.20"));
  EXPECT_EQ(edit->displayText().size(), 15);
  EXPECT_EQ(edit->displayText().remove(QLatin1Char(' ')), QStringLiteral("192.168.1.20"));
  EXPECT_FALSE(edit->SetAddress("10.0.0.256"));
  EXPECT_FALSE(edit->SetAddress(""));
  EXPECT_TRUE(edit->GetAddress(address));
  EXPECT_EQ(address, "192.168.1.20");

  edit->clear();
  EXPECT_FALSE(edit->GetAddress(address));
  auto* optional = FindControl<CXRIPEdit>(&dialog, 405);
  EXPECT_TRUE(optional->GetAddress(address));
  EXPECT_EQ(address, "");
}

TEST_F(ConsoleControls, ReadOnlyCheckListKeepsItsChecks) {
  auto* list = FindControl<CXRCheckListBox>(&dialog, 406);
  ASSERT_NE(list, nullptr);
  list->AddString(QStringLiteral("Lab"));
  list->AddString(QStringLiteral("Office"));
  list->setFocus();
  list->setCurrentRow(0);
  QTest::keyClick(list->viewport(), Qt::Key_Space);
  ASSERT_EQ(list->GetCheck(0), 1);
  list->SetReadOnly(true);
  QTest::keyClick(list->viewport(), Qt::Key_Space);
  EXPECT_EQ(list->GetCheck(0), 1);
  list->AddString(QStringLiteral("Hall"));
  EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(list->isEnabled());
  list->SetReadOnly(false);
  QTest::keyClick(list->viewport(), Qt::Key_Space);
  EXPECT_EQ(list->GetCheck(0), 0);
}

TEST_F(ConsoleControls, GridAndLink) {
  auto* grid = FindControl<QTableWidget>(&dialog, 407);
  ASSERT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Replacement"));
  auto* link = FindControl<CStaticLink>(&dialog, 408);
  QSignalSpy clicks(link, &CStaticLink::clicked);
  QTest::mouseClick(link, Qt::LeftButton);
  QTest::mouseClick(link, Qt::RightButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
}

TEST(IPMaskCheck, Addresses) {
  struct Case {
    const char* text;
    bool allowEmpty;
    bool valid;
  };
  const Case cases[] = {
      {"10.0.0.1", false, true},    {"255.255.255.255", false, true},
      {"10.0.0", false, false},     {"10..0.1", false, false},
      {".10.0.1", false, false},    {"10.0.0.1.", false, false},
      {"10.0.0.256", false, false}, {"10.0.a.1", false, false},
      {"", false, false},           {"", true, true},
      {"...", false, false},        {"...", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CIPMaskCheck::IsValidAddress(c.text, c.allowEmpty), c.valid) << c.text;
  EXPECT_EQ(CIPMaskCheck::FormatAddress("1.22.333.4"), "  1. 22.333.  4");
  EXPECT_EQ(CIPMaskCheck::FormatAddress("1.2222.3.4"), "  1.");
  EXPECT_EQ(CIPMaskCheck::NormaliseAddress("  1. 22.333.  4", false), "1.22.333.4");
  EXPECT_EQ(CIPMaskCheck::NormaliseAddress("   .   .   .   ", true), "");
  EXPECT_EQ(CIPMaskCheck::NormaliseAddress("   .   .   .   ", false), "...");
}

}  // namespace
