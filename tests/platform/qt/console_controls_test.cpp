/*
 * Drives the dialog's special controls with simulated keys, clicks and pastes and checks what they
 * show and report. A fixture builds one dialog from a static template for each test, shows it, and
 * the tests fetch controls from it by id. Refused input is counted through the beeps that the fake
 * user interaction collects. Two tests stand apart: one turns plain controls of a second page into
 * address edits and links, the other checks the address text functions without any widget.
 */
#include "CDialogBuilder.h"
#include "CFilterEdit.h"
#include "CIPMaskCheck.h"
#include "CStaticLink.h"
#include "CThreeStateCheckBox.h"
#include "CXRCheckListBox.h"
#include "CXRIPEdit.h"
#include "FakeUserInteraction.h"
#include "PasteFromMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The ids are what the tests pass to FindControl. 404 and 405 differ only in DS_ALLOWEMPTY, so the
// pair shows what a blank address means with and without it.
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

// Each test gets its own dialog and its own beep list, so counts start at zero. The dialog is
// declared after the fake and therefore destroyed before it.
class ConsoleControls : public ::testing::Test {
 protected:
  void SetUp() override {
    CDialogBuilder::Build(&dialog, kDialog);
    dialog.show();
    // A fatal failure here keeps the test body from running, so no test sends input to a window
    // that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  zlmtest::FakeUserInteraction user;
  QWidget dialog;
};

TEST_F(ConsoleControls, ThreeStateBoxIsIndeterminateOnlyByCode) {
  auto* box = FindControl<CThreeStateCheckBox>(&dialog, 401);
  ASSERT_NE(box, nullptr);
  box->setCheckState(Qt::PartiallyChecked);
  // Four clicks make two full turns from the indeterminate state, enough to show that it does not
  // come back: a plain tristate QCheckBox would pass through it again after Unchecked.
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
  // One beep for each refused key: the "a" and the "-".
  EXPECT_EQ(user.beeps.size(), 2u);
  QTest::keyClick(digits, Qt::Key_Backspace);  // control keys always pass
  EXPECT_EQ(digits->text(), QStringLiteral("12"));
  // So do characters above 127, whatever the allowed set.
  QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
  QApplication::sendEvent(digits, &accented);
  EXPECT_EQ(digits->text(), QStringLiteral("12é"));
  EXPECT_EQ(user.beeps.size(), 2u);
  EXPECT_EQ(digits->maxLength(), 8);

  auto* text = FindControl<QLineEdit>(&dialog, 403);
  QTest::keyClicks(text, "a\"b&c");
  EXPECT_EQ(text->text(), QStringLiteral("abc"));
  // The count runs on from the digits edit: 2 beeps from there plus one each for the quote and the
  // ampersand.
  EXPECT_EQ(user.beeps.size(), 4u);
}

TEST_F(ConsoleControls, PastesFromTheMenuGoThroughTheFilterAndTheMask) {
  auto* digits = FindControl<QLineEdit>(&dialog, 402);
  QGuiApplication::clipboard()->setText(QStringLiteral("12a"));
  QTest::keyClick(digits, Qt::Key_V, Qt::ControlModifier);
  PasteFromMenu(digits);
  // A paste holding one bad character is refused as a whole: neither the shortcut nor the menu
  // lets the "12" of "12a" in, and each attempt beeps once.
  EXPECT_EQ(digits->text(), QString());
  EXPECT_EQ(user.beeps.size(), 2u);
  QGuiApplication::clipboard()->setText(QStringLiteral("42"));
  PasteFromMenu(digits);
  EXPECT_EQ(digits->text(), QStringLiteral("42"));
  EXPECT_EQ(user.beeps.size(), 2u);

  auto* address = FindControl<CXRIPEdit>(&dialog, 404);
  // The paste goes in at the caret, so the caret has to be at the start for the whole address to
  // fit.
  address->setCursorPosition(0);
  QGuiApplication::clipboard()->setText(QStringLiteral("10.9.8.7"));
  PasteFromMenu(address);
  std::string text;
  EXPECT_TRUE(address->GetAddress(text));
  EXPECT_EQ(text, "10.9.8.7");
}

TEST_F(ConsoleControls, IPEditTakesDigitsAndDotsOnly) {
  auto* edit = FindControl<CXRIPEdit>(&dialog, 404);
  edit->setFocus();
  edit->setCursorPosition(0);
  // A dot on an empty part does nothing; letters never land.
  QTest::keyClicks(edit, ".1x0.0.0.1");
  std::string address;
  EXPECT_TRUE(edit->GetAddress(address));
  // The leading dot finds an empty part and is ignored, "1" and "0" join across the dropped "x",
  // and each later dot follows a digit and moves on one part.
  EXPECT_EQ(address, "10.0.0.1");

  EXPECT_TRUE(edit->SetAddress("192.168.1.20"));
  EXPECT_EQ(edit->displayText(), QStringLiteral("192.168.  1. 20"));  // parts right-aligned
  EXPECT_FALSE(edit->SetAddress("10.0.0.256"));
  EXPECT_FALSE(edit->SetAddress(""));
  EXPECT_TRUE(edit->GetAddress(address));
  EXPECT_EQ(address, "192.168.1.20");

  edit->clear();
  // Without DS_ALLOWEMPTY a blank edit has no valid address; with it, as in 405 below, blank
  // counts as valid and reads as an empty string.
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
  // New items start unchecked, so one Space on the current row gives 1. This also proves that the
  // key reaches the list before the read-only part relies on it having no effect.
  QTest::keyClick(list->viewport(), Qt::Key_Space);
  ASSERT_EQ(list->GetCheck(0), 1);
  list->SetReadOnly(true);
  QTest::keyClick(list->viewport(), Qt::Key_Space);
  EXPECT_EQ(list->GetCheck(0), 1);
  // Read-only covers items added while it is on, not just those present when it was set. The list
  // itself stays enabled.
  list->AddString(QStringLiteral("Hall"));
  EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(list->isEnabled());
  list->SetReadOnly(false);
  QTest::keyClick(list->viewport(), Qt::Key_Space);
  // The same key works again once read-only is lifted, and it toggles the check kept from before,
  // from 1 to 0.
  EXPECT_EQ(list->GetCheck(0), 0);
}

TEST_F(ConsoleControls, GridAndLink) {
  auto* grid = FindControl<QTableWidget>(&dialog, 407);
  ASSERT_EQ(grid->columnCount(), 2);
  // The grid's caption is split at the line break into one header per column, so
  // "Prefix\nReplacement" gives two columns.
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Replacement"));
  auto* link = FindControl<CStaticLink>(&dialog, 408);
  QSignalSpy clicks(link, &CStaticLink::clicked);
  QTest::mouseClick(link, Qt::LeftButton);
  QTest::mouseClick(link, Qt::RightButton);
  // Both buttons were clicked, but only the left one emits the signal.
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
}

TEST_F(ConsoleControls, IPEditPastesThroughTheMaskAndMovesRightOnePlace) {
  auto* edit = FindControl<CXRIPEdit>(&dialog, 404);
  edit->setFocus();
  struct Case {
    const char* before;  // shown text, set through SetAddress ("" for blank)
    int caret;
    int selectionLength;
    const char* clipboard;
    const char* address;  // normalised afterwards
    int caretAfter;
  };
  const Case cases[] = {
      // A whole address at the start: the dots jump, blanks stay where typing left them.
      {"", 0, 0, "10.1.2.3", "10.1.2.3", 13},
      // Letters and blanks are dropped; a caret left on a dot moves past it.
      {"", 0, 0, "1a2 3", "123...", 4},
      // A selection is cleared first, then the text goes in at its start.
      {"192.168.1.20", 4, 3, "10", "192.10.1.20", 6},
      // Overflowing text ends at the end of the mask.
      {"1.2.3.4", 12, 0, "99999", "1.2.3.999", 15},
  };
  for (const Case& c : cases) {
    edit->clear();
    // SetAddress refuses empty text, so a blank start comes from clear() alone.
    if (*c.before) ASSERT_TRUE(edit->SetAddress(c.before));
    edit->setCursorPosition(c.caret);
    // In the selection case, places 4 to 6 hold "168". They are blanked, "10" fills 4 and 5, and
    // the caret ends at 6.
    if (c.selectionLength > 0) edit->setSelection(c.caret, c.selectionLength);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    std::string address;
    // The result is ignored on purpose: "123..." is incomplete and not valid, yet its text is
    // still wanted for the comparison.
    edit->GetAddress(address);
    EXPECT_EQ(address, c.address) << c.clipboard;
    EXPECT_EQ(edit->cursorPosition(), c.caretAfter) << c.clipboard;
    EXPECT_EQ(edit->displayText().size(), 15) << c.clipboard;
  }

  // Right walks the mask one place at a time; the dot is no place for the caret.
  ASSERT_TRUE(edit->SetAddress("1.2.3.4"));
  edit->setCursorPosition(2);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(edit, Qt::Key_Right);
    seen.push_back(edit->cursorPosition());
  }
  // Position 2 is the last place of the first part. The next step would land on the dot at 3, so
  // it goes to 4.
  EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
  QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);  // the edit's own selection
  EXPECT_TRUE(edit->hasSelectedText());

  // Typing goes to the part at the caret; "." after a digit jumps to the next part.
  edit->clear();
  edit->setCursorPosition(0);
  QTest::keyClicks(edit, "7.8..9");
  std::string address;
  edit->GetAddress(address);
  // The second dot of ".." meets an empty third part and does nothing, so 9 goes into that part
  // and the fourth stays blank.
  EXPECT_EQ(address, "7.8.9.");
}

TEST_F(ConsoleControls, DialogItemsBecomeAddressEditsAndLinks) {
  QWidget page;
  const DlgItem items[] = {
      {.id = 501, .kind = DlgKind::Edit, .style = DS_READONLY},
      {.id = 502, .kind = DlgKind::Static, .caption = "View servers"},
  };
  const DialogTemplate tpl = {
      .id = 902, .items = items, .count = std::size(items), .form = DlgForm::Layout};
  CDialogBuilder::Build(&page, tpl);
  // Right alignment and plain text differ from QLabel's defaults, so finding them on the link
  // later shows they were carried over from the label.
  FindControl<QLabel>(&page, 502)->setAlignment(Qt::AlignRight);
  FindControl<QLabel>(&page, 502)->setTextFormat(Qt::PlainText);
  CXRIPEdit* edit = CXRIPEdit::AttachToDlgItem(&page, 501);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(FindControl<CXRIPEdit>(&page, 501), edit);
  EXPECT_TRUE(edit->isReadOnly());
  // Attaching again returns the edit already in place instead of making another; an unknown id
  // gives null.
  EXPECT_EQ(CXRIPEdit::AttachToDlgItem(&page, 501), edit);
  EXPECT_EQ(CXRIPEdit::AttachToDlgItem(&page, 599), nullptr);

  CStaticLink* link = CStaticLink::SubclassDlgItem(&page, 502);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), QStringLiteral("View servers"));
  EXPECT_EQ(link->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(link->textFormat(), Qt::PlainText);
  EXPECT_EQ(link->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(link->autoFillBackground());
}

// Validity needs four parts of one to three digits, each at most 255, with nothing before, between
// or after them. The flag admits only wholly blank input, "" or "..."; a partly filled "10.0.0."
// still fails.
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
      {"0010.0.0.1", false, false}, {"10.0.0.1 ", false, false},
      {"10.0.0.1.1", false, false}, {"10.0.0.", true, false},
      {"", false, false},           {"", true, true},
      {"...", false, false},        {"...", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CIPMaskCheck::IsValidAddress(c.text, c.allowEmpty), c.valid) << c.text;
  // Formatting pads each part to three places and does not check the range, so 333 passes. A part
  // of four digits ends the output, leaving just the "  1." before it.
  EXPECT_EQ(CIPMaskCheck::FormatAddress("1.22.333.4"), "  1. 22.333.  4");
  EXPECT_EQ(CIPMaskCheck::FormatAddress("1.2222.3.4"), "  1.");
  EXPECT_EQ(CIPMaskCheck::NormaliseAddress("  1. 22.333.  4", false), "1.22.333.4");
  // With the flag set, a wholly blank mask becomes an empty string; without it the three dots
  // remain.
  EXPECT_EQ(CIPMaskCheck::NormaliseAddress("   .   .   .   ", true), "");
  EXPECT_EQ(CIPMaskCheck::NormaliseAddress("   .   .   .   ", false), "...");
}

}  // namespace
