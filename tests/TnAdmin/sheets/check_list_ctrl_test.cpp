/*
 * Builds a dialog from a template, swaps its plain list view for a check list and checks how item
 * states change and who hears of it. The fixture adds three items, one per state, then records two
 * channels: the control's signal for a single item and the window message the dialog gets for a
 * whole user action. Tests change states by code, by CheckAll and by mouse or keyboard, and
 * compare both channels with the states read back. The last test covers a severity list, whose
 * checks form a bit mask.
 */
#include "CCheckListCtrl.h"
#include "CDialogBuilder.h"
#include "CXRSeverityListCtrl.h"
#include "ConsoleStrings.h"
#include "WindowMessageEvent.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A dialog that counts the check lists' window messages.
class CountingDialog : public QWidget, public IWindowMessageTarget {
 public:
  // The sender's control id comes in wParam, so one user action on the list adds a single 610 to
  // senders.
  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t) override {
    if (message == WM_CHECKLIST_CHANGED) senders.push_back(int(wParam));
    return 0;
  }
  std::vector<int> senders;

 protected:
  // Window messages reach a widget as Qt events. One that the dispatcher takes ends here; the rest
  // must go on to QWidget, or the dialog would not show or lay out.
  bool event(QEvent* e) override {
    if (DispatchWindowMessage(e, *this)) return true;
    return QWidget::event(e);
  }
};

// Item data of a page: a key beside the check state, counted when freed.
struct KeyedData : CLBItemData {
  explicit KeyedData(int* freed) : freed(freed) {}
  // The list frees item data through the base type, so this runs only because the base destructor
  // is virtual. The counter has to outlive the list's items.
  ~KeyedData() override { ++*freed; }
  int* freed;
};

class CheckList : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    const DlgItem items[] = {{.id = 610, .kind = DlgKind::ListView, .cy = 80}};
    const DialogTemplate tpl = {
        .id = 903, .items = items, .count = std::size(items), .form = DlgForm::Layout};
    CDialogBuilder::Build(&dialog, tpl);
    list = CCheckListCtrl::ReplaceDlgItem(&dialog, 610);
    ASSERT_NE(list, nullptr);
    // These are string ids for the two column headings, so the strings must be registered first;
    // 1139 reads "Warning".
    list->Init({1142, 1139});
    dialog.resize(300, 200);
    dialog.show();
    // Row rectangles and mouse clicks need a window that is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The order fixes the start states used in all expectations: item 0 checked, 1 unchecked, 2
    // partly checked.
    for (uint32_t state : {IDI_CHECKED, IDI_UNCHECKED, IDI_PARTLY_CHECKED})
      list->AddItem(QStringLiteral("Room %1").arg(state), {QStringLiteral("second")}, state);
    // Connected after the items are added, so changes starts empty for each test.
    QObject::connect(list, &CCheckListCtrl::itemCheckStateChanged,
                     [this](int item, uint32_t state) {
                       changes.push_back({item, state});
                     });
  }
  std::vector<uint32_t> States() const {
    std::vector<uint32_t> out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemCheckState(i));
    return out;
  }

  CountingDialog dialog;
  CCheckListCtrl* list = nullptr;
  std::vector<std::pair<int, uint32_t>> changes;
};

TEST_F(CheckList, ToggleGoesBetweenCheckedAndUncheckedAndTakesTheSelection) {
  EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Warning"));
  EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("second"));
  for (int i = 0; i < 3; ++i) list->ToggleItem(i);
  // A partly checked item toggles to unchecked, not to checked.
  EXPECT_EQ(States(), (std::vector<uint32_t>{IDI_UNCHECKED, IDI_CHECKED, IDI_UNCHECKED}));
  EXPECT_EQ(list->GetItemData(2)->m_changed, 1);
  EXPECT_TRUE(dialog.senders.empty());  // code changes tell nobody

  // A selected item takes every selected item to its new state.
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(1)->setSelected(true);
  list->ToggleItem(0);
  // Item 0 goes from unchecked to checked and item 1, already checked, stays so: the selection
  // takes the new state and is not toggled item by item.
  EXPECT_EQ(States(), (std::vector<uint32_t>{IDI_CHECKED, IDI_CHECKED, IDI_UNCHECKED}));
  list->SetItemCheckState(1, IDI_PARTLY_CHECKED);
  EXPECT_EQ(States(),
            (std::vector<uint32_t>{IDI_PARTLY_CHECKED, IDI_PARTLY_CHECKED, IDI_UNCHECKED}));
  // QIcon has no equality operator; equal cache keys mean both share the same image.
  EXPECT_EQ(list->topLevelItem(0)->icon(0).cacheKey(),
            list->StateImage(IDI_PARTLY_CHECKED).cacheKey());
}

TEST_F(CheckList, CheckAllTogglesAPartlyCheckedItemTwiceAndTellsTheDialogOnce) {
  list->topLevelItem(0)->setSelected(true);  // a selection never spreads a CheckAll toggle
  list->topLevelItem(2)->setSelected(true);
  list->CheckAll(false);
  EXPECT_EQ(States(), (std::vector<uint32_t>{IDI_CHECKED, IDI_CHECKED, IDI_CHECKED}));
  // CheckAll(false) checks. Item 0 is checked already and reports nothing, item 1 needs one
  // toggle, and item 2 needs two because its first toggle gives unchecked.
  EXPECT_EQ(changes, (std::vector<std::pair<int, uint32_t>>{
                         {1, IDI_CHECKED}, {2, IDI_UNCHECKED}, {2, IDI_CHECKED}}));
  EXPECT_EQ(dialog.senders, std::vector<int>{610});

  list->CheckAll(true);
  EXPECT_EQ(States(), (std::vector<uint32_t>{IDI_UNCHECKED, IDI_UNCHECKED, IDI_UNCHECKED}));
  EXPECT_EQ(dialog.senders.size(), 2u);

  list->SetReadOnly(true);
  list->CheckAll(false);
  EXPECT_EQ(States(), (std::vector<uint32_t>{IDI_UNCHECKED, IDI_UNCHECKED, IDI_UNCHECKED}));
  EXPECT_EQ(dialog.senders.size(), 2u);
}

TEST_F(CheckList, TheUserTogglesWithTheImageOrTheSpaceBarUnlessReadOnly) {
  QWidget* viewport = list->viewport();
  const QRect row = list->visualItemRect(list->topLevelItem(1));
  // Half the icon's width plus 4 pixels from the row's left edge lands on the state image: 12
  // pixels in for a 16-pixel icon.
  const QPoint image(row.left() + list->iconSize().width() / 2 + 4, row.center().y());
  QSignalSpy reported(list, &CCheckListCtrl::checksChanged);

  QTest::mouseClick(viewport, Qt::LeftButton, {}, image);
  EXPECT_EQ(list->GetItemCheckState(1), IDI_CHECKED);
  // The text selects, it does not toggle.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
  EXPECT_EQ(list->GetItemCheckState(1), IDI_CHECKED);
  EXPECT_TRUE(list->topLevelItem(1)->isSelected());
  // Space on the selected item toggles it.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->GetItemCheckState(1), IDI_UNCHECKED);
  // Image click and space bar make two messages; the click on the text adds none.
  EXPECT_EQ(dialog.senders.size(), 2u);
  EXPECT_EQ(reported.count(), 2);

  list->SetReadOnly(true);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, image);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->GetItemCheckState(1), IDI_UNCHECKED);
  EXPECT_EQ(dialog.senders.size(), 2u);
}

TEST_F(CheckList, ItemDataBelongsToTheList) {
  int freed = 0;
  list->SetFillColumn1(false);
  auto* data = new KeyedData(&freed);
  data->m_changed = 1;
  // The returned 1 is not the index: the new item is number 3, after the fixture's three.
  EXPECT_EQ(list->AddItem("Hall", {"skipped"}, IDI_CHECKED, data), 1);
  EXPECT_EQ(list->GetItemData(3), data);
  EXPECT_EQ(data->m_checkState, IDI_CHECKED);
  // AddItem puts its own state into the data passed in and clears the changed flag set above.
  EXPECT_EQ(data->m_changed, 0);
  EXPECT_EQ(list->topLevelItem(3)->text(1), QString());
  list->SetSubItemText(3, 1, "still skipped");
  EXPECT_EQ(list->topLevelItem(3)->text(1), QString());
  list->AddItem("Lab", {}, IDI_UNCHECKED, new KeyedData(&freed));
  // "Lab" moves up from 4 to 3, and only the data of "Hall" is freed.
  list->DeleteItem(3);
  EXPECT_EQ(freed, 1);
  list->DeleteAllItems();
  EXPECT_EQ(freed, 2);

  list->AddItem("Lab", {}, IDI_UNCHECKED);
  list->EnsureFocus();
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  // EnsureFocus makes the first item current without selecting it.
  EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST(SeverityList, NamesBitsAndMask) {
  RegisterConsoleStrings();
  struct Row {
    int index;
    uint32_t bit;
    const char* name;
  };
  // Row index n stands for bit 1 << n up to index 3; an index past the end gives 0.
  const Row rows[] = {
      {0, 1, "Information"}, {1, 2, "Warning"}, {2, 4, "Severe"}, {3, 8, "Alarm"}, {4, 0, ""}};
  for (const Row& r : rows) {
    EXPECT_EQ(GetSeverityBit(r.index), r.bit);
    if (r.bit) EXPECT_EQ(GetSeverityName(r.bit), r.name);
  }
  EXPECT_EQ(GetSeverityBit(-1), 0u);
  // 3 is two bits at once, and a name belongs to exactly one bit.
  EXPECT_EQ(GetSeverityName(3), "");
  EXPECT_EQ(GetSeverityCount(), 4);

  CXRSeverityListCtrl list;
  list.Fill();
  list.Fill();  // fills, never adds
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list.item(3)->text(), QStringLiteral("Alarm"));
  // Set by code over a multi-selection: only the mask counts.
  list.item(0)->setSelected(true);
  list.item(1)->setSelected(true);
  list.SetSeverityMask(0x1 | 0x4 | 0x10);
  // 0x10 has no row and drops out, leaving 0x1 + 0x4. Row 1 is selected too but stays unchecked.
  EXPECT_EQ(list.GetSeverityMask(), 0x5u);
  list.SetCheck(3, 1);
  // Row 3 adds 0x8 to 0x5, which makes 0xD.
  EXPECT_EQ(list.GetSeverityMask(), 0xDu);
  list.SetSeverityMask(0);
  EXPECT_EQ(list.GetSeverityMask(), 0u);
}

}  // namespace
