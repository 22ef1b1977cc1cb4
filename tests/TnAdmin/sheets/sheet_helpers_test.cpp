// The multi-selection values and the page helpers that set, read and store controls: tables
// of cases on a page of plain controls (offscreen, no sheet).

#include "CItemPropertyPage.h"
#include "CNodeSelection.h"
#include "ConsoleStrings.h"
#include "MemoryPageSettings.h"
#include "MultiValues.h"
#include "PageSettings.h"

#include "data/CBaseData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Folding starts at kMultiNone, so the first row is taken as it is. {5, 7, 5} goes 5, mixed,
// mixed: once mixed, a later row equal to the first does not bring the value back. {0, 0} shows
// that zero counts as a real value and not as "none".
TEST(MultiValues, MergeMultiValueOverRows) {
  struct Case {
    std::vector<int> rows;
    int expected;
  } cases[] = {
      {{}, kMultiNone},
      {{5}, 5},
      {{5, 5}, 5},
      {{5, 5, 7}, kMultiMixed},
      {{5, 7, 5}, kMultiMixed},
      {{0, 0}, 0},
      {{7, 7, 7, 9, 7}, kMultiMixed},
  };
  for (const Case& c : cases) {
    int merged = kMultiNone;
    for (int v : c.rows) MergeMultiValue(merged, v);
    EXPECT_EQ(merged, c.expected) << ::testing::PrintToString(c.rows);
  }
}

// With case ignored, "abc" and "ABC" agree and the first spelling is kept. Two empty rows merge to
// an empty text, which is therefore a value of its own and not the starting marker.
TEST(MultiValues, MergeMultiTextOverRows) {
  struct Case {
    std::vector<std::string> rows;
    bool ignoreCase;
    std::string expected;
  } cases[] = {
      {{}, false, kMultiNoneText},          {{"abc"}, false, "abc"},
      {{"abc", "ABC"}, true, "abc"},        {{"abc", "ABC"}, false, "N/A"},
      {{"abc", "abc", "abd"}, true, "N/A"}, {{"", ""}, false, ""},
      {{"x", "y", "x"}, false, "N/A"},
  };
  for (const Case& c : cases) {
    std::string merged = kMultiNoneText;
    // The third argument tells whether several rows are selected; with it false, the call below
    // replaces the text outright instead of comparing.
    for (const std::string& v : c.rows) MergeMultiText(merged, v, c.rows.size() > 1, c.ignoreCase);
    EXPECT_EQ(merged, c.expected) << ::testing::PrintToString(c.rows);
  }
  // One selected row takes its text, even the starting marker's look-alike.
  std::string single = "old";
  MergeMultiText(single, "new", false, false);
  EXPECT_EQ(single, "new");
}

TEST(MultiValues, DivideAndMultiplyPassTheMarkers) {
  // The markers must come through unscaled, or a mixed selection would turn into an ordinary
  // number. Division truncates, so 1999 / 1000 gives 1, and a divisor of 0 returns the value
  // itself, while multiplying by 0 gives 0.
  struct Case {
    int value, by, divided, multiplied;
  } cases[] = {
      {kMultiNone, 1000, kMultiNone, kMultiNone},
      {kMultiMixed, 1000, kMultiMixed, kMultiMixed},
      {768000, 1000, 768, 768000000},
      {1999, 1000, 1, 1999000},
      {-8, 2, -4, -16},  // a real -8 halves to a value that reads like the marker
      {5, 0, 5, 0},      // no division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DivideMultiValue(c.value, c.by), c.divided) << c.value << "/" << c.by;
    EXPECT_EQ(MultiplyMultiValue(c.value, c.by), c.multiplied) << c.value << "*" << c.by;
  }
}

// A page of plain controls: label, edit, check box, combo, list, and a block of three rows
// that ShowControlRange folds away.
constexpr int kEdit = 10, kBox = 11, kCombo = 12, kList = 13, kLabel = 14;
// ShowControlRange takes the first id to fold and the first id to keep, so kBlockFirst to kAfter
// folds 20 and 21 and leaves 22 visible. Controls from kStop on stay where they are.
constexpr int kBlockFirst = 20, kBlockSecond = 21, kAfter = 22, kAfterEdit = 23, kStop = 24;
// CheckRadio receives just the first and last id and an index counted from the first (1 is
// kRadioB), so these ids have to stay consecutive and in order.
constexpr int kRadioA = 30, kRadioB = 31, kRadioC = 32;

// The items are static because the template points at them and pages are built from a reference to
// it. Both block controls sit at y 80 and the row after them at y 100, so folding the block has a
// visible gap to close. kLabel is a Link, which is why it stays enabled on a read-only page.
const DialogTemplate& HelperTemplate() {
  static const DlgItem items[] = {
      {kLabel, DlgKind::Link, "Label", 7, 4, 60, 8},
      {kEdit, DlgKind::Edit, "", 70, 4, 100, 12, DS_BORDER},
      {kBox, DlgKind::CheckBox, "Box", 7, 20, 100, 10},
      {kCombo, DlgKind::ComboDropList, "", 7, 34, 100, 60},
      {kList, DlgKind::ListBox, "", 120, 34, 100, 40},
      {kBlockFirst, DlgKind::Static, "Folded 1", 7, 80, 100, 8},
      {kBlockSecond, DlgKind::Edit, "", 110, 80, 100, 12},
      {kAfter, DlgKind::Static, "After", 7, 100, 100, 8},
      {kAfterEdit, DlgKind::Edit, "", 110, 100, 100, 12},
      {kStop, DlgKind::Static, "Stays", 7, 120, 100, 8},
      {kRadioA, DlgKind::Radio, "A", 7, 134, 30, 10, DS_GROUP},
      {kRadioB, DlgKind::Radio, "B", 40, 134, 30, 10},
      {kRadioC, DlgKind::Radio, "C", 73, 134, 30, 10},
  };
  static const DialogTemplate tpl = {
      900, "Helpers", "MS Sans Serif", 8, 230, 140, items, sizeof items / sizeof items[0]};
  return tpl;
}

// Opens up the protected dirty mask, so that the store tests can mark a control as edited without
// simulating input.
class HelperPage : public CItemPropertyPage {
 public:
  HelperPage() : CItemPropertyPage(HelperTemplate()) {}
  // The argument is a bit number and not a mask: MarkDirty(3) sets the value 8. It must stay below
  // the width of an unsigned int.
  void MarkDirty(int bit) { m_dirtyMask |= 1u << bit; }
};

// Gives each test a freshly built page that is already on screen. The control pointers are
// borrowed from the page, which owns the widgets, so tests must not delete them.
class PageHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    page.IsApplicable(CNodeSelection());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The lookups below need the controls to exist, so this has to come before them.
    page.EnsureCreated();
    combo = page.Control<QComboBox>(kCombo);
    list = page.Control<QListWidget>(kList);
    box = page.Control<QCheckBox>(kBox);
    edit = page.Control<QLineEdit>(kEdit);
  }
  QStringList ComboTexts() const {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }
  QStringList ListTexts() const {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
  // Two items hold 8, so a test can tell whether the first or the last match was chosen. "N/A lab"
  // starts like the mixed item's text, which catches code that would remove items by prefix.
  void FillCombo() {
    combo->clear();
    combo->addItem("N/A lab", 7);
    combo->addItem("Stockholm", 8);
    combo->addItem("Lund", 8);
  }
  void FillList() {
    list->clear();
    // The first element spells out std::pair because the type of the whole braced list is deduced
    // from it; the bare braces after it convert to that type.
    for (auto [text, data] : {std::pair{"N/A lab", 7}, {"Stockholm", 8}, {"Lund", 8}}) {
      auto* item = new QListWidgetItem(text);
      item->setData(Qt::UserRole, data);
      // The list widget takes ownership of the item, and clear() deletes it on the next fill.
      list->addItem(item);
    }
  }
  HelperPage page;
  QComboBox* combo = nullptr;
  QListWidget* list = nullptr;
  QCheckBox* box = nullptr;
  QLineEdit* edit = nullptr;
};

// Both markers read "N/A", but -1 is an ordinary number here and is shown as such.
TEST_F(PageHelpers, SetIntTextShowsMarkersAsNA) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{kMultiMixed, "N/A"}, {kMultiNone, "N/A"}, {0, "0"}, {-1, "-1"}, {768, "768"}};
  for (const Case& c : cases) {
    page.SetIntText(edit, c.value);
    EXPECT_EQ(edit->text().toStdString(), c.text) << c.value;
  }
}

// The steps run in order on one combo box and each starts from what the last one left, so
// reordering them changes the expected item texts.
TEST_F(PageHelpers, SelectComboByDataKeepsOneMixedItemAndRealNAItems) {
  struct Step {
    int value;
    QStringList texts;
    QString selected;
  } steps[] = {
      {99, {"N/A", "N/A lab", "Stockholm", "Lund"}, "N/A"},  // none holds it: the mixed item
      {kMultiMixed, {"N/A", "N/A lab", "Stockholm", "Lund"}, "N/A"},  // still one
      {kMultiNone, {"N/A", "N/A lab", "Stockholm", "Lund"}, "N/A"},
      // The first holding 8; the mixed item was the selected one, so it stays this time.
      {8, {"N/A", "N/A lab", "Stockholm", "Lund"}, "Stockholm"},
      {7, {"N/A lab", "Stockholm", "Lund"}, "N/A lab"},  // now it goes; "N/A lab" stays
      {99, {"N/A", "N/A lab", "Stockholm", "Lund"}, "N/A"},
  };
  FillCombo();
  for (const Step& s : steps) {
    page.SelectComboByData(combo, s.value);
    EXPECT_EQ(ComboTexts().join('|'), s.texts.join('|')) << s.value;
    EXPECT_EQ(combo->currentText(), s.selected) << s.value;
  }
  // The user picks another item: the mixed item goes, the real "N/A lab" stays.
  page.SelectComboByData(combo, 99);
  // Index 2 is Stockholm, because the mixed item occupies index 0 at this moment.
  combo->setCurrentIndex(2);
  page.OnComboSelChange(combo);
  EXPECT_EQ(ComboTexts().join('|'), "N/A lab|Stockholm|Lund");
  // Picking the mixed item itself keeps it.
  page.SelectComboByData(combo, 99);
  page.OnComboSelChange(combo);
  EXPECT_EQ(ComboTexts().count("N/A"), 1);
  EXPECT_EQ(page.GetComboData(combo), kMixedItemData);
  // An empty combo box is left alone.
  combo->clear();
  // Nothing is inserted into an empty combo box, not even the mixed item, and reading it gives
  // kMultiNone instead of kMixedItemData.
  page.SelectComboByData(combo, 8);
  EXPECT_EQ(combo->count(), 0);
  EXPECT_EQ(page.GetComboData(combo), kMultiNone);
}

// The search for 2 ends at the item holding -1, so "after" is not reached although it matches, and
// the value is treated as not found.
TEST_F(PageHelpers, SelectComboByDataStopsAtAnItemWhoseDataReadsMinusOne) {
  combo->addItem("first", 1);
  combo->addItem("read failure", -1);
  combo->addItem("after", 2);
  page.SelectComboByData(combo, 2);
  EXPECT_EQ(combo->currentText(), "N/A");
}

// Unlike the combo box, the list takes the last match. Rows count the mixed item while it is
// there: for 8, Lund is row 3 behind "N/A". For 7 the mixed item has gone, so "N/A lab" is row 0.
TEST_F(PageHelpers, SelectListByDataPicksTheLastMatch) {
  struct Step {
    int value;
    QStringList texts;
    int selected;
  } steps[] = {
      {99, {"N/A", "N/A lab", "Stockholm", "Lund"}, 0},
      {99, {"N/A", "N/A lab", "Stockholm", "Lund"}, 0},
      {8, {"N/A", "N/A lab", "Stockholm", "Lund"}, 3},  // the last holding 8
      {7, {"N/A lab", "Stockholm", "Lund"}, 0},
  };
  FillList();
  for (const Step& s : steps) {
    page.SelectListByData(list, s.value);
    EXPECT_EQ(ListTexts().join('|'), s.texts.join('|')) << s.value;
    EXPECT_EQ(list->currentRow(), s.selected) << s.value;
  }
}

TEST_F(PageHelpers, GetComboChangeReportsTheMixedItem) {
  FillCombo();
  page.SelectComboByData(combo, 99);
  // An arbitrary start value that is no valid index, so an untouched output can be told from a
  // written one.
  int selected = -7;
  EXPECT_EQ(page.GetComboChange(combo, selected), 0);
  EXPECT_EQ(selected, -7);  // the mixed item is no choice
  combo->setCurrentIndex(2);
  EXPECT_EQ(page.GetComboChange(combo, selected), 0);
  // The output is the index in the box, with the mixed item still counted at 0, and not the item's
  // data, which is 8 for this entry. The return value is 0 in both cases, so it does not tell
  // whether a choice was made.
  EXPECT_EQ(selected, 2);
}

// Reading folds the mixed state into 0, so a caller that must tell mixed from unchecked has to
// look at the box before calling GetCheck.
TEST_F(PageHelpers, CheckBoxesShowAndReadTheMarkers) {
  struct Case {
    int value;
    Qt::CheckState state;
    int read;
  } cases[] = {{kMultiMixed, Qt::PartiallyChecked, 0},
               {kMultiNone, Qt::Unchecked, 0},
               {0, Qt::Unchecked, 0},
               {1, Qt::Checked, 1}};
  for (const Case& c : cases) {
    page.SetCheck(box, c.value);
    EXPECT_EQ(box->checkState(), c.state) << c.value;
    EXPECT_EQ(page.GetCheck(box), c.read) << c.value;
  }
  // Once read, the mixed state is gone.
  page.SetCheck(box, kMultiMixed);
  page.GetCheck(box);
  EXPECT_EQ(box->checkState(), Qt::Unchecked);

  // Under the user's hand an indeterminate box cycles checked and unchecked only.
  page.SetCheck(box, kMultiMixed);
  // The first click on an indeterminate box checks it; the later clicks show that the user cannot
  // get back to the indeterminate state.
  box->click();
  EXPECT_EQ(box->checkState(), Qt::Checked);
  box->click();
  EXPECT_EQ(box->checkState(), Qt::Unchecked);
  box->click();
  EXPECT_EQ(box->checkState(), Qt::Checked);
}

// A non-zero value checks the box and fills the edit. showAlways matters when the box is not
// checked: 0 then shows "0" instead of an empty text, and mixed shows "N/A". The edit is writable
// just while the box is fully checked, so a partially checked box leaves it read-only.
TEST_F(PageHelpers, SetCheckWithTextEnablesTheCompanionWhileChecked) {
  struct Case {
    int value;
    bool showAlways;
    const char* text;
    Qt::CheckState state;
  } cases[] = {{5, false, "5", Qt::Checked},
               {0, false, "", Qt::Unchecked},
               {0, true, "0", Qt::Unchecked},
               {kMultiMixed, true, "N/A", Qt::PartiallyChecked},
               {kMultiMixed, false, "", Qt::PartiallyChecked},
               {kMultiNone, true, "N/A", Qt::Unchecked}};
  for (const Case& c : cases) {
    page.SetCheckWithText(edit, box, c.value, c.showAlways);
    EXPECT_EQ(edit->text().toStdString(), c.text) << c.value;
    EXPECT_EQ(box->checkState(), c.state) << c.value;
    EXPECT_EQ(edit->isReadOnly(), c.state != Qt::Checked) << c.value;
  }
}

// A field of a change row: changed only when the control's bit is dirty and the value
// differs; "N/A" is never stored.
TEST_F(PageHelpers, StoreChangesOnlyDirtyAndDifferentFields) {
  // In the last row the field has 8 bytes, so "abcdefghij" is cut to its first 7 characters,
  // "abcdefg", plus the terminator.
  struct Case {
    const char* name;
    bool dirty;
    const char* text;
    const char* field;
    bool changed;
    const char* stored;
  } texts[] = {
      {"untouched", false, "new", "old", false, "old"},
      {"dirty and different", true, "new", "old", true, "new"},
      {"dirty, same text", true, "old", "old", false, "old"},
      {"mixed marker", true, "N/A", "old", false, "old"},
      {"a real text that begins like the marker", true, "N/A lab", "old", true, "N/A lab"},
      {"cut to the field", true, "abcdefghij", "x", true, "abcdefg"},
  };
  for (const Case& c : texts) {
    // A new page for each row keeps the dirty bit of one case from leaking into the next.
    HelperPage fresh;
    fresh.EnsureCreated();
    if (c.dirty) fresh.MarkDirty(3);
    char field[8] = {};
    // Copying at most size - 1 bytes into a zeroed array keeps the field terminated whatever the
    // length of the text.
    std::strncpy(field, c.field, sizeof field - 1);
    fresh.Control<QLineEdit>(kEdit)->setText(c.text);
    bool changed = false;
    // The 3 must be the bit marked above: StoreText looks at that bit to decide whether the
    // control's text counts at all.
    fresh.StoreText(3, fresh.control(kEdit), field, sizeof field, changed);
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_STREQ(field, c.stored) << c.name;
  }

  // Fields are compared by truth and not by number: 7 against a checked box is no change, yet it
  // is stored as 1. The first row shows that this normalising, 5 to 1, happens even for an
  // untouched control and is not reported as a change. An indeterminate box reads as 0.
  struct CheckCase {
    const char* name;
    bool dirty;
    int box;  // SetCheck value
    uint8_t field;
    bool changed;
    uint8_t stored;
  } checks[] = {
      {"untouched, normalised", false, 0, 5, false, 1},
      {"untouched zero", false, 1, 0, false, 0},
      {"dirty and different", true, 1, 0, true, 1},
      {"dirty, same truth", true, 1, 7, false, 1},
      {"left indeterminate", true, kMultiMixed, 0, false, 0},
  };
  for (const CheckCase& c : checks) {
    HelperPage fresh;
    fresh.EnsureCreated();
    if (c.dirty) fresh.MarkDirty(4);
    // Setting the box from code leaves the dirty mask alone, so the MarkDirty call above is what
    // decides the case.
    fresh.SetCheck(fresh.Control<QCheckBox>(kBox), c.box);
    uint8_t field = c.field;
    bool changed = false;
    fresh.StoreCheck(4, fresh.Control<QCheckBox>(kBox), field, changed);
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_EQ(field, c.stored) << c.name;
  }

  struct IpCase {
    const char* text;
    const char* field;
    bool changed;
    const char* stored;
  } addresses[] = {
      {" 10. 0.0 .7", "10.0.0.7", false, "10.0.0.7"},
      {"010.000.001.002", "10.0.0.7", true, "10.0.1.2"},
      {"N/A", "10.0.0.7", false, "10.0.0.7"},
  };
  for (const IpCase& c : addresses) {
    HelperPage fresh;
    fresh.EnsureCreated();
    fresh.MarkDirty(5);
    char field[17] = {};
    std::strncpy(field, c.field, sizeof field - 1);
    fresh.Control<QLineEdit>(kEdit)->setText(c.text);
    bool changed = false;
    fresh.StoreIPText(5, fresh.control(kEdit), field, sizeof field, changed);
    EXPECT_EQ(changed, c.changed) << c.text;
    EXPECT_STREQ(field, c.stored) << c.text;
  }
}

// Filling a page must not make it look modified, whether through the page's own setters or
// directly on the widget. The key press then sets bit 1 (mask 2) and the click adds bit 2 (mask
// 6).
TEST_F(PageHelpers, DirtyBitsComeFromTheUserOnly) {
  page.WatchControl(1, edit);
  page.WatchControl(2, box);
  page.SetText(edit, "filled");
  page.SetCheck(box, 1);
  edit->setText("set by code");
  EXPECT_EQ(page.GetDirtyMask(), 0u);
  EXPECT_FALSE(page.IsModified());
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(page.GetDirtyMask(), 1u << 1);
  box->click();
  EXPECT_EQ(page.GetDirtyMask(), (1u << 1) | (1u << 2));
  EXPECT_TRUE(page.IsModified());
}

TEST_F(PageHelpers, ShowControlRangeFoldsABlockAndClosesTheGap) {
  // Taken before anything is folded, while the controls still stand at their template positions.
  page.RecordControlPositions();
  QWidget* first = page.control(kBlockFirst);
  QWidget* after = page.control(kAfter);
  QWidget* afterEdit = page.control(kAfterEdit);
  QWidget* stop = page.control(kStop);
  const int firstTop = first->y(), afterTop = after->y(), stopTop = stop->y();

  // Passed by reference and carried from call to call: the helper updates it to the current state
  // of the block, so a caller keeps one such flag per block.
  bool shown = true;
  page.ShowControlRange(kBlockFirst, kAfter, false, shown, kStop);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(first->isHidden());
  EXPECT_TRUE(page.control(kBlockSecond)->isHidden());
  EXPECT_FALSE(after->isHidden());
  EXPECT_EQ(after->y(), firstTop);  // the gap closed
  // The edit beside the "After" label moves up by the same amount, so the two stay on one line.
  EXPECT_EQ(afterEdit->y(), firstTop);
  EXPECT_EQ(stop->y(), stopTop);  // from the stop id on nothing moves

  // The same call again moves nothing.
  page.ShowControlRange(kBlockFirst, kAfter, false, shown, kStop);
  EXPECT_EQ(after->y(), firstTop);

  page.ShowControlRange(kBlockFirst, kAfter, true, shown, kStop);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(first->isHidden());
  // Unfolding has to restore the exact position; a repeated fold that had moved the row twice
  // would show up here.
  EXPECT_EQ(after->y(), afterTop);
}

TEST_F(PageHelpers, CheckRadioClearsTheGroupForMarkers) {
  auto checked = [&] {
    std::string out;
    for (int id : {kRadioA, kRadioB, kRadioC})
      out += page.Control<QRadioButton>(id)->isChecked() ? "x" : "-";
    return out;
  };
  // Real indexes alternate with markers, so each marker meets a checked button to clear. That case
  // needs its own handling, since Qt keeps the checked button of an exclusive group checked when
  // it is merely told to uncheck.
  struct Case {
    int index;
    const char* expected;
  } cases[] = {{1, "-x-"}, {kMultiMixed, "---"}, {2, "--x"}, {kMultiNone, "---"}, {0, "x--"}};
  for (const Case& c : cases) {
    page.CheckRadio(kRadioA, kRadioC, c.index);
    EXPECT_EQ(checked(), c.expected) << c.index;
  }
}

TEST_F(PageHelpers, SliderValueAndItsLabel) {
  // Slider and label are children of the page and are destroyed with it.
  auto* slider = new QSlider(Qt::Horizontal, &page);
  slider->setGeometry(10, 200, 200, 30);
  slider->setRange(0, 10);
  slider->setTickInterval(1);
  slider->setTickPosition(QSlider::TicksBelow);
  auto* label = new QLabel(&page);
  page.SetSliderValue(slider, label, 4, 5, 1);
  EXPECT_EQ(slider->value(), 4);
  EXPECT_EQ(label->text(), "4");
  EXPECT_LT(label->y(), slider->y());
  // A mixed value has no position, so the slider goes to 0 and drops its tick marks, while the
  // label carries the "N/A".
  page.SetSliderValue(slider, label, kMultiMixed, 5, 1);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(slider->tickInterval(), 5);
  EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
  EXPECT_EQ(label->text(), "N/A");
  slider->setValue(7);
  // Nothing connects this hand-made slider to the page, so the scroll handler is called directly;
  // it takes the label from "N/A" back to a number.
  page.OnSliderScroll(slider, label, 5, 1);
  EXPECT_EQ(label->text(), "7");
}

// Without a store, a read falls back to the default (9) and a write is dropped. The second read
// still gives 9 once a store is installed, so the earlier write was not held back for it.
TEST_F(PageHelpers, SettingsStoreNeedsAStore) {
  int value = 0;
  EXPECT_EQ(CItemPropertyPage::ReadSettingInt("Page\\Scale", value, 9), 9);
  CItemPropertyPage::WriteSetting("Page\\Scale", 3);  // no store: nothing kept
  MemoryPageSettings store;
  IPageSettings* previous = SetPageSettings(&store);
  EXPECT_EQ(CItemPropertyPage::ReadSettingInt("Page\\Scale", value, 9), 9);
  CItemPropertyPage::WriteSetting("Page\\Scale", 3);
  EXPECT_EQ(CItemPropertyPage::ReadSettingInt("Page\\Scale", value, 9), 3);
  EXPECT_EQ(value, 3);
  // The store is a local object, so the previous one must be put back before this function ends,
  // or the page settings would point at a destroyed object.
  SetPageSettings(previous);
}

// In the layout form the rows below a folded block close the gap themselves.
TEST(PageLayout, ShowControlRangeOnALaidOutPage) {
  // The items carry no coordinates; the layout places them in rows, with DS_SAMEROW putting an
  // edit beside the label before it. Folding 2 up to but not including 5 therefore removes two
  // whole rows.
  static const DlgItem items[] = {
      {.id = 1, .kind = DlgKind::Static, .caption = "Top"},
      {.id = 2, .kind = DlgKind::Static, .caption = "Folded:"},
      {.id = 3, .kind = DlgKind::Edit, .style = DS_SAMEROW},
      {.id = 4, .kind = DlgKind::CheckBox, .caption = "Folded too"},
      {.id = 5, .kind = DlgKind::Static, .caption = "Below:"},
      {.id = 6, .kind = DlgKind::Edit, .style = DS_SAMEROW},
  };
  static const DialogTemplate tpl = {
      .id = 901, .caption = "Laid out", .items = items, .count = 6, .form = DlgForm::Layout};
  CItemPropertyPage page(tpl);
  page.IsApplicable(CNodeSelection());
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  page.EnsureCreated();
  // Lets the pending layout work finish, so that the positions measured below are final; the same
  // is needed after each fold.
  QCoreApplication::processEvents();
  ASSERT_NE(page.layout(), nullptr);
  QWidget* folded = page.control(2);
  QWidget* below = page.control(5);
  // Measured relative to the page, because y() is relative to the direct parent, which need not be
  // the page in a laid-out form.
  const int foldedTop = folded->mapTo(&page, QPoint()).y();
  const int belowTop = below->mapTo(&page, QPoint()).y();
  ASSERT_GT(belowTop, foldedTop);

  bool shown = true;
  page.ShowControlRange(2, 5, false, shown);
  QCoreApplication::processEvents();
  EXPECT_TRUE(folded->isHidden());
  EXPECT_TRUE(page.control(4)->isHidden());
  EXPECT_EQ(below->mapTo(&page, QPoint()).y(), foldedTop);
  page.ShowControlRange(2, 5, false, shown);
  QCoreApplication::processEvents();
  EXPECT_EQ(below->mapTo(&page, QPoint()).y(), foldedTop);
  page.ShowControlRange(2, 5, true, shown);
  QCoreApplication::processEvents();
  EXPECT_EQ(below->mapTo(&page, QPoint()).y(), belowTop);
}

TEST_F(PageHelpers, ReadOnlyPageKeepsLinksAndMakesEditsReadOnly) {
  auto* label = page.Control<QLabel>(kLabel);
  page.m_adminLevel = 2;
  // The level is a plain field, so changing it has no effect on the controls until Refresh, or
  // ApplyToAllControls further down, runs over them.
  page.Refresh();
  EXPECT_TRUE(label->isEnabled());
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);  // out of the Tab chain, still selectable
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_FALSE(page.control(kBlockFirst)->isEnabled());  // a plain label

  page.m_adminLevel = 3;
  page.ApplyToAllControls(true);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(box->isEnabled());
}

}  // namespace
