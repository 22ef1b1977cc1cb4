// The sheet's category bar on the offscreen platform: its items follow the page set, it
// widens the sheet when shown (to the left keeping the right edge), a click loads the
// category, and Cancel on 1042 keeps the category and the bar's mark. Names from the server
// show as typed in the sheet's title, its tabs and its labels.

#include "CMultiPropertySheet.h"
#include "ConsoleIcons.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "ItemNames.h"
#include "PlainText.h"
#include "QtTestHelpers.h"
#include "SECMPShortcutBar.h"
#include "SECMPShortcutListCtrl.h"
#include "SheetTestSupport.h"

#include "util/StringTable.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace sheettest;

const ItemType kDesktop = KindItemType(0x200, 0);

// The description page titled by the first node's description, as a page naming its node.
class CNamedTestPage : public CDescriptionTestPage {
 public:
  static constexpr const char* kClassName = "CNamedTestPage";
  bool GetPageTitle(std::string* title) override {
    if (title == nullptr) return true;
    const CNodeSelection& selection = m_sheet->m_selection;
    CKernelData* server = selection.IsEmpty() ? nullptr : selection.GetServer(0);
    const uint8_t* row =
        server ? server->FindRecord(selection.GetKey(0), kNodeBaseTableId) : nullptr;
    *title = CKernelData::RowText(server ? server->GetTable(kNodeBaseTableId) : nullptr, row,
                                  "Description");
    return true;
  }
};

class CategoryBar : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterTestPages();
    CPageClassRegistry::Register(CNamedTestPage::kClassName, [] { return new CNamedTestPage; });
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12"})
        .Node({.number = "2001", .description = "R&D <b>Lab</b> [*]"});
    ASSERT_TRUE(f.Load(server, "9001"));
  }
  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers) selection.Add(kDesktop, number, &server);
    return selection;
  }
  // The sheet as the document loads it: pages, then the bar's categories, then shown.
  CMultiPropertySheet& Open(const CNodeSelection& selection, bool showBar = true) {
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    sheet->SetPrompts(&prompts);
    sheet->replayHeldMessages = [] {};
    const CPageSet set = pageSets.GetPageSet(selection);
    sheet->LoadPages(selection, set, kNoCategory, false);
    sheet->UpdateCategoryBar(set);
    if (showBar) sheet->ShowCategoryBar(set.categorised, false);
    sheet->move(300, 120);
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    return *sheet;
  }
  void Reload(std::vector<int> categories) {
    pageSets.categories = std::move(categories);
    const CPageSet set = pageSets.GetPageSet(sheet->m_selection);
    sheet->LoadPages(sheet->m_selection, set, kNoCategory, true);
    sheet->UpdateCategoryBar(set);
  }
  SECMPShortcutBar& Bar() { return sheet->CategoryBar(); }
  std::vector<int> BarCategories() {
    std::vector<int> categories;
    for (int i = 0; i < Bar().GetItemCount(); ++i) categories.push_back(Bar().GetItemCategory(i));
    return categories;
  }
  // A click on the category's item, as the user makes it; the bar reports it afterwards.
  void Click(int category) {
    SECMPShortcutListCtrl* list = Bar().List();
    const int index = Bar().FindCategory(category);
    ASSERT_GE(index, 0);
    const QRect rect = list->visualItemRect(list->item(index));
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCoreApplication::processEvents();
  }
  CDescriptionTestPage* Page() {
    return dynamic_cast<CDescriptionTestPage*>(sheet->FindPage(CDescriptionTestPage::kClassName));
  }

  CKernelData server;
  TestPageSets pageSets;
  RecordingSender sender;
  ScriptedPrompts prompts;
  std::unique_ptr<CMultiPropertySheet> sheet;
};

TEST_F(CategoryBar, ItemsFollowThePageSet) {
  pageSets.categories = {0, 4, 9};
  Open(Nodes({"2000"}));
  QWidget* window = sheet->findChild<QWidget*>(QStringLiteral("ctl_261"));
  ASSERT_EQ(window, &Bar());
  EXPECT_EQ(window->parentWidget(), sheet.get());
  EXPECT_EQ(Bar().GroupButton()->text(), "Category");
  EXPECT_EQ(BarCategories(), (std::vector<int>{0, 4, 9}));
  EXPECT_EQ(Bar().GetCurrentCategory(), 0);
  EXPECT_EQ(Bar().List()->currentRow(), 0);

  // Category 0: the product word and the application's icon.
  QListWidgetItem* general = Bar().List()->item(0);
  EXPECT_EQ(general->text(), "ZLM");
  EXPECT_EQ(general->text().toStdString(), LoadResString(2502));
  EXPECT_EQ(general->icon().cacheKey(), ConsoleIcons::WindowIcon(401).cacheKey());
  EXPECT_EQ(Bar().List()->item(1)->text(), "Calls");
  EXPECT_EQ(Bar().List()->item(2)->text(), "Advanced");
  // The current category's item has the sunken frame: a black left edge.
  const auto leftEdge = [&](int row) {
    SECMPShortcutListCtrl* list = Bar().List();
    const QRect rect = list->visualItemRect(list->item(row));
    return QColor(list->viewport()->grab().toImage().pixel(rect.left() + 1, rect.center().y()));
  };
  EXPECT_EQ(leftEdge(0), QColor(Qt::black));
  EXPECT_NE(leftEdge(1), QColor(Qt::black));

  // Categories 0 and 6: 4 and 9 go, 6 comes at the end, 0 is the same item as before.
  Reload({0, 6});
  EXPECT_EQ(BarCategories(), (std::vector<int>{0, 6}));
  EXPECT_EQ(Bar().List()->item(0), general);
  EXPECT_EQ(Bar().List()->item(1)->text(), "Network");
  EXPECT_EQ(Bar().GetCurrentCategory(), 0);

  // A category without a name is not added; the bar finds only what it holds.
  EXPECT_EQ(Bar().AddCategory(22), -1);
  EXPECT_EQ(Bar().AddCategory(kNoCategory), -1);
  EXPECT_EQ(Bar().FindCategory(9), -1);
  EXPECT_FALSE(Bar().SelectCategory(9));
  EXPECT_EQ(Bar().AddCategory(17, 1), 1);
  EXPECT_EQ(BarCategories(), (std::vector<int>{0, 17, 6}));
  EXPECT_EQ(Bar().List()->item(1)->text(), "H.323 & SIP");
}

TEST_F(CategoryBar, ShowingWidensTheSheetAndGrowingLeftKeepsTheRightEdge) {
  pageSets.categories = {0, 4};
  Open(Nodes({"2000"}), false);
  const QRect plain = sheet->geometry();
  const int tabsX = sheet->Tabs()->x();
  EXPECT_FALSE(Bar().isVisible());

  // To the right: the left edge stays, everything moves right by the bar's width.
  sheet->ShowCategoryBar(true, false);
  const QRect shown = sheet->geometry();
  EXPECT_EQ(shown.left(), plain.left());
  EXPECT_EQ(shown.width(), plain.width() + 100);
  EXPECT_EQ(sheet->Tabs()->x(), tabsX + 100);
  EXPECT_TRUE(Bar().isVisible());
  EXPECT_TRUE(Bar().isEnabled());
  EXPECT_EQ(Bar().geometry(), QRect(0, 0, 100, sheet->height()));

  // Twice changes nothing.
  sheet->ShowCategoryBar(true, false);
  sheet->ShowCategoryBar(true, true);
  EXPECT_EQ(sheet->geometry(), shown);
  EXPECT_EQ(sheet->Tabs()->x(), tabsX + 100);

  // Hiding keeps the right edge; hiding a hidden bar changes nothing.
  sheet->ShowCategoryBar(false, false);
  const QRect hidden = sheet->geometry();
  EXPECT_EQ(hidden.right(), shown.right());
  EXPECT_EQ(hidden.width(), plain.width());
  EXPECT_EQ(sheet->Tabs()->x(), tabsX);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_FALSE(Bar().isEnabled());
  sheet->ShowCategoryBar(false, true);
  EXPECT_EQ(sheet->geometry(), hidden);

  // Growing to the left keeps the right edge.
  sheet->ShowCategoryBar(true, true);
  EXPECT_EQ(sheet->geometry().right(), hidden.right());
  EXPECT_EQ(sheet->geometry().left(), hidden.left() - 100);
  EXPECT_EQ(sheet->Tabs()->x(), tabsX + 100);
  EXPECT_EQ(Bar().geometry(), QRect(0, 0, 100, sheet->height()));
}

TEST_F(CategoryBar, ABarAskedForBeforeTheWindowShowsWithIt) {
  pageSets.categories = {0, 9};
  Open(Nodes({"2000"}));
  EXPECT_TRUE(sheet->IsCategoryBarShown());
  EXPECT_TRUE(Bar().isVisible());
  EXPECT_GE(sheet->Tabs()->x(), 100);
  EXPECT_EQ(Bar().geometry(), QRect(0, 0, 100, sheet->height()));
  zlmtest::SaveScreenshot(sheet.get(), QStringLiteral("sheet_category_bar"));
}

// The bar makes its group and list when first needed: before that it lists nothing, and a
// bar shown first shows them with it.
TEST(CategoryBarLazyList, AnEmptyBarListsNothingAndShowsItsGroupAndListWhenShown) {
  RegisterConsoleStrings();
  QWidget host;
  SECMPShortcutBar bar;
  bar.Create(&host, 261);
  EXPECT_EQ(bar.GetItemCount(), 0);
  EXPECT_EQ(bar.FindCategory(0), -1);
  EXPECT_EQ(bar.GetItemCategory(0), -1);
  EXPECT_EQ(bar.GetCurrentCategory(), kNoCategory);
  EXPECT_FALSE(bar.SelectCategory(0));
  bar.DeleteItem(0);
  bar.Relayout();
  host.resize(300, 200);
  host.show();
  bar.setGeometry(0, 0, 100, 200);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_TRUE(bar.GroupButton()->isVisible());
  EXPECT_EQ(bar.GroupButton()->text(), "Category");
  EXPECT_TRUE(bar.List()->isVisible());
  EXPECT_EQ(bar.AddCategory(0), 0);
  EXPECT_EQ(bar.GetItemCount(), 1);
  EXPECT_TRUE(bar.SelectCategory(0));
  EXPECT_EQ(bar.GetCurrentCategory(), 0);
}

// A click loads the category; with unapplied changes it asks 1042 first, and Cancel keeps
// both the category and the bar's mark.
TEST_F(CategoryBar, AClickAsksAboutUnappliedChangesAndCancelKeepsTheMark) {
  pageSets.categories = {0, 4, 9};
  Open(Nodes({"2000"}));
  ASSERT_EQ(sheet->GetCurrentCategory(), 0);
  QTest::keyClicks(Page()->Control<QLineEdit>(kDescription), "x");
  ASSERT_TRUE(sheet->HasUnappliedChanges());

  prompts.answers = {IDCANCEL};
  Click(9);
  EXPECT_EQ(prompts.asked, std::vector<unsigned>{1042});
  EXPECT_EQ(sheet->GetCurrentCategory(), 0);
  EXPECT_EQ(Bar().GetCurrentCategory(), 0);
  EXPECT_EQ(Bar().List()->currentRow(), Bar().FindCategory(0));
  EXPECT_TRUE(sheet->HasUnappliedChanges());
  EXPECT_TRUE(sender.sends.empty());

  // Yes applies, then the category is loaded and marked.
  prompts.answers = {IDYES};
  Click(9);
  EXPECT_EQ(prompts.asked, (std::vector<unsigned>{1042, 1042}));
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_UPDATE});
  EXPECT_EQ(sheet->GetCurrentCategory(), 9);
  EXPECT_EQ(Bar().GetCurrentCategory(), 9);

  // The current category again: nothing happens. Another without changes: nothing asked.
  const int refreshes = Page()->refreshes;
  Click(9);
  EXPECT_EQ(Page()->refreshes, refreshes);
  Click(4);
  EXPECT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(sheet->GetCurrentCategory(), 4);
  EXPECT_EQ(Bar().GetCurrentCategory(), 4);
}

// A name holding "&", "<b>" and "[*]" shows as typed: in the title, in a tab and on a label.
TEST_F(CategoryBar, NamesFromTheServerShowAsTyped) {
  const QString typed = QStringLiteral("R&D <b>Lab</b> [*]");
  pageSets.classes = {CDescriptionTestPage::kClassName, CNamedTestPage::kClassName};
  Open(Nodes({"2001"}));
  ASSERT_NE(sheet->windowHandle(), nullptr);
  EXPECT_EQ(sheet->windowHandle()->title(), typed + QStringLiteral(" Properties (Desktop)"));

  ASSERT_EQ(sheet->PageCount(), 2);
  const QString tab = sheet->Tabs()->tabText(1);
  EXPECT_EQ(ShownMnemonicText(tab), typed);
  EXPECT_TRUE(QKeySequence::mnemonic(tab).isEmpty());

  // A value on a label: plain text, and no mnemonic even where the label has a buddy.
  CDescriptionTestPage* page = Page();
  auto* label = page->Control<QLabel>(kDescriptionLabel);
  ASSERT_NE(label->buddy(), nullptr);
  page->SetText(label, typed);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(ShownMnemonicText(label->text()), typed);
  EXPECT_EQ(CItemPropertyPage::ControlText(label), typed);
  auto* busy = page->Control<QCheckBox>(kBusy);
  page->SetText(busy, typed);
  EXPECT_TRUE(QKeySequence::mnemonic(busy->text()).isEmpty());
  EXPECT_EQ(CItemPropertyPage::ControlText(busy), typed);
}

}  // namespace
