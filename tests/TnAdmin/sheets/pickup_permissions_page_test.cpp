// The pickup permissions page on the offscreen platform: the candidates and their states
// for one and for several owners, the rows an apply sends, the three views over one list,
// renamed candidates and an apply that another page refuses.

#include "CPickupPermisionsPage.h"
#include "CheckListPageSupport.h"
#include "MemoryPageSettings.h"
#include "PageSettings.h"

#include <QDir>
#include <QListView>

#include <set>

namespace {

using namespace checklisttest;

// A page that refuses the first applies it is asked about.
class RefusingPage : public sheettest::CDescriptionTestPage {
 public:
  // Shared by all instances, so a test sets it just before the apply it wants refused. With 1, the
  // first CanApply compares 1 <= 0 and refuses, the next compares 0 <= 0 and agrees. Each call
  // decrements it, so it drops below zero and keeps agreeing until set again.
  static inline int refusals = 0;
  bool CanApply() override { return refusals-- <= 0; }
};

// Stored pickup rows behind every test: owner 2000 lists 2002 and 2003, owner 2001 lists 2003.
// With both owners selected, 2003 is therefore fully checked and 2002 partly.
class PickupPermissions : public CheckListPageTest {
 protected:
  void SetUp() override {
    CheckListPageTest::SetUp();
    // Installed before any page opens, so that the view and arrangement settings are read from and
    // written to memory.
    previous = SetPageSettings(&settings);
    CPageClassRegistry::Register("RefusingPage", [] { return new RefusingPage; });
    docfixture::CServerFixture f;
    f.Admin("9001", 3).Node({.number = "9001", .description = "admin", .mask = 1});
    f.Node({.number = "DeskTop", .description = "Template", .mask = 0x200});
    for (int i = 0; i < 5; ++i)
      f.Node({.number = std::to_string(2000 + i), .description = "Desk " + std::to_string(i)});
    f.Node({.number = "2100", .description = "Endpoint", .mask = 1ull << 24});
    // The group 6000 and the gateway 7100 are here to be left out: the first test expects neither
    // among the candidates.
    f.Node({.number = "6000", .description = "Sales", .mask = 1ull << 17});
    f.Node({.number = "7100", .description = "Gateway", .mask = 1ull << 31});
    f.DeskTopUser("2001", "Ada", "Byron");
    for (auto [owner, member] : {std::pair{"2000", "2002"}, {"2000", "2003"}, {"2001", "2003"}})
      f.AnyRow<CPickupGroupsData>({{"OwnerNumber", owner}, {"MemberNumber", member}});
    f.Relation(76, "Number", 83, "OwnerNumber").Relation(76, "Number", 83, "MemberNumber");
    Load(f);
  }
  void TearDown() override {
    CheckListPageTest::TearDown();
    // The settings object is a member of this fixture, so the global pointer must be put back
    // before the fixture is destroyed.
    SetPageSettings(previous);
    CPageClassRegistry::Unregister("RefusingPage");
  }
  // The pickup page comes first in the sheet; classes in more follow it and take part in the same
  // apply.
  CPickupPermisionsPage* OpenPage(std::initializer_list<const char*> owners,
                                  std::vector<std::string> more = {}) {
    std::vector<std::string> classes{"CPickupPermisionsPage"};
    classes.insert(classes.end(), more.begin(), more.end());
    return Open<CPickupPermisionsPage>(Select(owners), classes);
  }
  // An unlisted number gives 0 rather than passing a negative index to the list. Tests of absence
  // ask FindItem instead.
  static uint32_t State(CPickupPermisionsPage* page, const char* number) {
    const int item = page->FindItem(number);
    return item < 0 ? 0 : page->List()->GetItemCheckState(item);
  }
  // A failed assertion leaves only this helper, not the calling test. The toggle goes through the
  // list's user path, so it counts as an edit.
  static void Toggle(CPickupPermisionsPage* page, const char* number) {
    const int item = page->FindItem(number);
    ASSERT_GE(item, 0) << number;
    page->List()->UserToggleItem(item);
  }
  // Each row reads "owner|member", for example "2000|2004". Most tests compare the vector
  // directly, so the order of sending matters there too.
  std::vector<std::string> Added() const {
    return sender.Rows(DB_ADDNEW, 83, {"OwnerNumber", "MemberNumber"});
  }
  std::vector<std::string> Deleted() const {
    return sender.Rows(DB_DELETE, 83, {"OwnerNumber", "MemberNumber"});
  }

  MemoryPageSettings settings;
  IPageSettings* previous = nullptr;
};

TEST_F(PickupPermissions, OneOwnerIsNoCandidateOfItsOwnAndDeskTopsShowTheirUser) {
  CPickupPermisionsPage* page = OpenPage({"2000"});
  ASSERT_NE(page, nullptr);
  std::set<std::string> numbers;
  for (int i = 0; i < page->List()->GetItemCount(); ++i) numbers.insert(page->ItemData(i)->number);
  EXPECT_EQ(numbers, (std::set<std::string>{"2001", "2002", "2003", "2004", "2100"}));
  EXPECT_EQ(State(page, "2002"), IDI_CHECKED);
  EXPECT_EQ(State(page, "2003"), IDI_CHECKED);
  EXPECT_EQ(State(page, "2004"), IDI_UNCHECKED);
  // 2001 has a user row, and that name replaces its description "Desk 1".
  EXPECT_EQ(page->ItemData(page->FindItem("2001"))->name, "Ada Byron");
  EXPECT_EQ(page->property("helpId").toInt(), 42);
  // By state, then name: the checked first.
  EXPECT_EQ(page->ItemData(0)->number, "2002");
  EXPECT_EQ(page->ItemData(1)->number, "2003");
}

// 2002 is listed by 2000 but not by 2001. Left alone, it must cause neither a deletion for the one
// nor an addition for the other; only the toggled 2004 is sent, once per owner.
TEST_F(PickupPermissions, APartlyListedCandidateKeepsItsRowsUnlessTouched) {
  CPickupPermisionsPage* page = OpenPage({"2000", "2001"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(State(page, "2002"), IDI_PARTLY_CHECKED);
  EXPECT_EQ(State(page, "2003"), IDI_CHECKED);
  EXPECT_EQ(State(page, "2000"), IDI_UNCHECKED);  // an owner no other owner lists
  Toggle(page, "2004");
  Apply();
  EXPECT_TRUE(Deleted().empty());
  EXPECT_EQ(Added(), (std::vector<std::string>{"2000|2004", "2001|2004"}));
}

TEST_F(PickupPermissions, CheckingAnOwnerAddsItToTheOtherOwnersOnly) {
  CPickupPermisionsPage* page = OpenPage({"2000", "2001"});
  ASSERT_NE(page, nullptr);
  // 2000 is both an owner and a candidate here. Checking it must not produce the row 2000|2000.
  Toggle(page, "2000");
  EXPECT_EQ(State(page, "2000"), IDI_CHECKED);
  Apply();
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_ADDNEW});
  EXPECT_EQ(Added(), std::vector<std::string>{"2001|2000"});
}

TEST_F(PickupPermissions, ClearAllSendsOnlyDeletionsAndSelectAllOnlyAdditions) {
  CPickupPermisionsPage* page = OpenPage({"2000", "2001"});
  ASSERT_NE(page, nullptr);
  // Only stored rows can be deleted: two for 2000 and one for 2001. Candidates that were already
  // unchecked send nothing.
  page->OnClearAll();
  Apply();
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_DELETE});
  EXPECT_EQ(Deleted(), (std::vector<std::string>{"2000|2002", "2000|2003", "2001|2003"}));

  // Forget the deletions so that the second apply is judged alone. They never reached the loaded
  // tables, so the reopened page starts from the same three rows.
  sender.sent.clear();
  CPickupPermisionsPage* again = OpenPage({"2000", "2001"});
  again->OnSelectAll();
  Apply();
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_ADDNEW});
  const std::vector<std::string> added = Added();
  // Owner 2000 lacks three of its five candidates and 2001 lacks four of its five, giving seven
  // rows. The set ignores their order.
  EXPECT_EQ(std::set<std::string>(added.begin(), added.end()),
            (std::set<std::string>{"2000|2001", "2000|2004", "2000|2100", "2001|2000", "2001|2002",
                                   "2001|2004", "2001|2100"}));
  // The set would hide a row sent twice; the count does not.
  EXPECT_EQ(added.size(), 7u);
}

TEST_F(PickupPermissions, TheViewsShareOnePendingListAndAreKept) {
  // Stored before the page opens, since the page takes its starting view from the setting.
  settings.values[CPickupPermisionsPage::kViewSetting] = CPickupPermisionsPage::kReportView;
  CPickupPermisionsPage* page = OpenPage({"2000"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->CurrentView(), page->List());
  Toggle(page, "2004");
  const int item = page->FindItem("2004");
  EXPECT_EQ(page->ItemText(item), "Desk 4");

  page->OnViewIcons();
  EXPECT_EQ(page->CurrentView(), page->IconView());
  EXPECT_TRUE(page->IconView()->isVisible());
  EXPECT_FALSE(page->List()->isVisible());
  EXPECT_EQ(page->IconView()->flow(), QListView::LeftToRight);
  EXPECT_EQ(settings.values[CPickupPermisionsPage::kViewSetting], CPickupPermisionsPage::kIconView);
  // The same item reads "Desk 4" in the report view; the icon view adds the number.
  EXPECT_EQ(page->ItemText(page->FindItem("2004")), "Desk 4 (2004)");
  page->OnViewList();
  EXPECT_EQ(page->IconView()->flow(), QListView::TopToBottom);
  page->OnArrangeByNumber();
  EXPECT_EQ(settings.values[CPickupPermisionsPage::kArrangeSetting],
            CPickupPermisionsPage::kByNumber);
  EXPECT_EQ(page->ItemData(0)->number, "2001");

  // The check made in the report view is still pending, and a click in the list view
  // toggles the same item.
  EXPECT_EQ(State(page, "2004"), IDI_CHECKED);
  EXPECT_TRUE(page->ItemData(page->FindItem("2004"))->m_changed);
  // Looked up after the arrangement changed, because sorting by number moves the items. A row of
  // the icon view's model has the same index as the list's item.
  const QModelIndex index = page->IconView()->model()->index(page->FindItem("2002"), 0);
  const QRect rect = page->IconView()->visualRect(index);
  // Three pixels in from the item's left edge, at mid-height, is where a click toggles the check.
  QTest::mouseClick(page->IconView()->viewport(), Qt::LeftButton, {},
                    QPoint(rect.left() + 3, rect.center().y()));
  EXPECT_EQ(State(page, "2002"), IDI_UNCHECKED);
  Apply();
  EXPECT_EQ(Added(), std::vector<std::string>{"2000|2004"});
  EXPECT_EQ(Deleted(), std::vector<std::string>{"2000|2002"});
}

TEST_F(PickupPermissions, ARenamedCandidateKeepsItsStateUnderItsNewNumber) {
  CPickupPermisionsPage* page = OpenPage({"2000"});
  ASSERT_NE(page, nullptr);
  Toggle(page, "2004");
  // oldNumber ties each row to the item already listed. 2004 carries an unsent check and 2002 a
  // stored one, so both kinds must survive the renaming.
  CDatabaseMsg rename;
  kdtest::NodeTable(
      rename, {{.number = "2994", .description = "Desk four", .mask = 0x200, .oldNumber = "2004"},
               {.number = "2992", .description = "Desk 2", .mask = 0x200, .oldNumber = "2002"}});
  Deliver(rename, DB_UPDATE);
  EXPECT_EQ(page->FindItem("2004"), -1);
  ASSERT_GE(page->FindItem("2994"), 0);
  EXPECT_EQ(State(page, "2994"), IDI_CHECKED);
  EXPECT_EQ(page->ItemData(page->FindItem("2994"))->name, "Desk four");
  EXPECT_EQ(State(page, "2992"), IDI_CHECKED);
  EXPECT_TRUE(page->IsChanged());
  Apply();
  // The stored check of 2002 now stands under 2992 and must not be taken for a removal.
  EXPECT_TRUE(Deleted().empty());
  EXPECT_EQ(Added(), std::vector<std::string>{"2000|2994"});
}

TEST_F(PickupPermissions, AnApplyAnotherPageRefusesKeepsTheChecksForTheNext) {
  CPickupPermisionsPage* page = OpenPage({"2000"}, {"RefusingPage"});
  ASSERT_NE(page, nullptr);
  // Created explicitly so that the page exists when the sheet asks whether it can apply.
  sheet->FindPage("RefusingPage")->EnsureCreated();
  Toggle(page, "2004");
  Toggle(page, "2003");
  RefusingPage::refusals = 1;
  Apply();
  // One refusal holds back the whole sheet, including the changes of the page that agreed.
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(page->IsChanged());
  Apply();
  EXPECT_EQ(Added(), std::vector<std::string>{"2000|2004"});
  EXPECT_EQ(Deleted(), std::vector<std::string>{"2000|2003"});
  EXPECT_FALSE(page->IsChanged());
}

// Changes arriving from the server while the page is open: a new endpoint joins unchecked, and a
// deleted one leaves even though 2000 had it checked.
TEST_F(PickupPermissions, NewEndpointsJoinAndDeletedOnesLeaveTheList) {
  CPickupPermisionsPage* page = OpenPage({"2000"});
  ASSERT_NE(page, nullptr);
  CDatabaseMsg added;
  kdtest::NodeTable(added, {{.number = "2500", .description = "New desk", .mask = 0x200}});
  Deliver(added, DB_ADDNEW);
  EXPECT_EQ(State(page, "2500"), IDI_UNCHECKED);
  CDatabaseMsg removed;
  kdtest::NodeTable(removed, {{.number = "2003", .description = "Desk 3"}});
  Deliver(removed, DB_DELETE);
  EXPECT_EQ(page->FindItem("2003"), -1);
}

TEST_F(PickupPermissions, PicturesOfEachView) {
  CPickupPermisionsPage* page = OpenPage({"2000", "2001"});
  ASSERT_NE(page, nullptr);
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const struct {
    void (CPickupPermisionsPage::*show)();
    const char* name;
  } kViews[] = {{&CPickupPermisionsPage::OnViewReport, "pickup_report.png"},
                {&CPickupPermisionsPage::OnViewIcons, "pickup_icons.png"},
                {&CPickupPermisionsPage::OnViewList, "pickup_list.png"}};
  for (const auto& view : kViews) {
    (page->*view.show)();
    // Let the switched view lay itself out and paint before it is grabbed.
    QCoreApplication::processEvents();
    const QString path = dir + QLatin1Char('/') + QLatin1String(view.name);
    ASSERT_TRUE(sheet->grab().save(path));
    std::printf("%s\n", qPrintable(path));
  }
}

}  // namespace
