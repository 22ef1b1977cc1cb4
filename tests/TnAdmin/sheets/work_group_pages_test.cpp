// The members pages of group-like nodes on the offscreen platform, over a server with every
// kind a group may or may not take: each page's candidates, the states of a multi-selection,
// the order, the move buttons, the rows an apply sends and the calling rule.

#include "CheckListPageSupport.h"
#include "NodeItemTypes.h"

#include "util/ItemTypes.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <algorithm>
#include <set>

namespace {

using namespace checklisttest;
using docfixture::NodeFields;

// The literal is 64 bits wide because the masks below go past bit 31: B(47) shifted in a 32-bit
// int would be undefined.
constexpr uint64_t B(int bit) { return 1ull << bit; }

constexpr uint64_t kDesktop = 0x200, kEndpoint = B(24), kHuntingGroup = B(17), kZone = 4,
                   kGateway = B(31), kGatewayService = B(29), kMcu = B(30), kMcuService = 0x100,
                   kAccordMcu = B(35), kAccordHuntingGroup = B(37), kMeetingRoom = B(38),
                   kBridgeService = B(47), kMcuPermission = B(36), kAdHocPermission = B(46),
                   kGwHuntingGroup = B(33), kShortDial = 0x10;

// Builds the server the tests below read: nodes first, then the rows that refer to them by number.
// The level goes to administrator 9001; the default 3 lets the pages change members, while 2 makes
// them read-only.
docfixture::CServerFixture GroupServer(uint8_t level = 3) {
  docfixture::CServerFixture f;
  f.Admin("9001", level).Node({.number = "9001", .description = "admin", .mask = 1});
  // The two templates carry the same masks as a real desktop and a real hunting group, so a page
  // that picked its candidates by mask alone would list "DeskTop" as a member.
  f.Node({.number = "DeskTop", .description = "Template", .mask = kDesktop});
  f.Node({.number = "Hunting Group", .description = "Template", .mask = kHuntingGroup});
  f.Node({.number = "8100", .description = "Zone Main", .mask = kZone});
  // Makes 2000 to 2003, "Desk 0" to "Desk 3". Descriptions and numbers rise together, so a tie
  // broken by either one gives the same order.
  for (int i = 0; i < 4; ++i)
    f.Node({.number = std::to_string(2000 + i),
            .description = "Desk " + std::to_string(i),
            .mask = kDesktop,
            .parent = "8100"});
  f.Node({.number = "2100", .description = "Endpoint", .mask = kEndpoint});
  f.Node({.number = "2200", .description = "Short", .mask = kShortDial});
  f.Node({.number = "7100", .description = "Gateway", .mask = kGateway, .ip = "10.0.1.10"});
  // Written as a raw row because the gateway page shows MaxBandwidth. The parent is linked by
  // unique id, so gateway 7100 must already be in the fixture when UniqueIdOf is called.
  f.AnyRow<CNodeBaseData>({{"Number", "7101"}, {"Description", "GW Service 1"}},
                          {{"NodeTypeMask", int64_t(kGatewayService)},
                           {"MaxBandwidth", 1999999},
                           {"UniqueID", 901},
                           {"ParentUniqueID", f.UniqueIdOf("7100")}});
  f.AnyRow<CNodeBaseData>({{"Number", "7102"}, {"Description", "GW Service 2"}},
                          {{"NodeTypeMask", int64_t(kGatewayService)},
                           {"MaxBandwidth", 384000},
                           {"UniqueID", 902},
                           {"ParentUniqueID", f.UniqueIdOf("7100")}});
  // The service below has the same kMcuService mask as 7301 and 7302; what sets it apart is its
  // parent, 7200, an Accord MCU. The hunting group page leaves it out and the Accord page offers
  // nothing else.
  f.Node({.number = "7200", .description = "Accord", .mask = kAccordMcu, .ip = "10.0.2.1"});
  f.Node({.number = "7201",
          .description = "Accord Service",
          .mask = kMcuService,
          .parent = "7200",
          .ip = "10.0.2.1"});
  f.Node({.number = "7300", .description = "MCU", .mask = kMcu, .ip = "10.0.3.1"});
  f.Node({.number = "7301",
          .description = "MCU Service",
          .mask = kMcuService,
          .parent = "7300",
          .ip = "10.0.3.1"});
  f.Node({.number = "7302",
          .description = "MCU Service 2",
          .mask = kMcuService,
          .parent = "7300",
          .ip = "10.0.3.1"});
  f.Node({.number = "7401", .description = "Bridge Service", .mask = kBridgeService});
  f.Node({.number = "6000", .description = "Sales", .mask = kHuntingGroup});
  f.Node({.number = "6001", .description = "Support", .mask = kHuntingGroup});
  f.Node({.number = "6002", .description = "Night", .mask = kHuntingGroup});
  f.Node({.number = "6100", .description = "Accord HG", .mask = kAccordHuntingGroup});
  f.Node({.number = "6200", .description = "Hidden MR HG", .mask = kHuntingGroup});
  f.Node({.number = "5000", .description = "Room", .mask = kMeetingRoom});
  f.Node({.number = "6300", .description = "MCU permissions", .mask = kMcuPermission});
  f.Node({.number = "6400", .description = "Ad-hoc permissions", .mask = kAdHocPermission});
  f.Node({.number = "6500", .description = "GW HG", .mask = kGwHuntingGroup});
  // Ties room 5000 to hunting group 6200. The room has no member rows of its own: its members and
  // its calling rule are stored under 6200.
  f.AnyRow<CAccordMeetingRoomData>({{"Number", "5000"}, {"HuntingGroup", "6200"}});
  // 6000 and 6001 have different rules, 1 and 2, so selecting both gives a mixed rule. 6002
  // repeats rule 1 for the case of a single group.
  for (auto [group, rule] : {std::pair{"6000", 1},
                             {"6001", 2},
                             {"6002", 1},
                             {"6100", 0},
                             {"6200", 3},
                             {"6300", 0},
                             {"6400", 0},
                             {"6500", 0}})
    f.AnyRow<CHuntingGroupsDirData>({{"HuntingGroupNumber", group}}, {{"HuntingRule", rule}});
  // Sales holds stored orders with a gap, a negative order and a tie.
  for (auto [group, member, order] : {std::tuple{"6000", "2000", 5},
                                      {"6000", "2001", -3},
                                      {"6000", "2003", 5},
                                      {"6000", "2100", 40},
                                      {"6001", "2000", 0},
                                      {"6001", "2002", 1},
                                      {"6002", "2001", 0},
                                      {"6200", "6100", 0}})
    f.AnyRow<CHuntingGroupsData>({{"HuntingGroupNumber", group}, {"MemberNumber", member}},
                                 {{"HGOrder", order}});
  // With the dedicated row below, these flags leave one ad-hoc candidate: 7201 is not ad-hoc, 7302
  // is but belongs to 6300, so 7301 remains.
  f.AnyRow<CMCUServiceData>({{"Number", "7301"}}, {{"IsAdHoc", 1}});
  f.AnyRow<CMCUServiceData>({{"Number", "7302"}}, {{"IsAdHoc", 1}});
  f.AnyRow<CMCUServiceData>({{"Number", "7201"}}, {{"IsAdHoc", 0}});
  f.AnyRow<CDedicatedMCUServiceGroupsData>({{"OwnerNumber", "6300"}, {"MemberNumber", "7302"}});
  return f;
}

// Loads a fresh level 3 server for each test. Tests open a page, act on its list or call its
// handlers, then compare the rows the sender recorded; rows coming back from the server are played
// in with Deliver.
class WorkGroupPages : public CheckListPageTest {
 protected:
  void SetUp() override {
    CheckListPageTest::SetUp();
    docfixture::CServerFixture f = GroupServer();
    Load(f);
  }
  // Opens a sheet holding just this page class for the given nodes. Page is the type handed back,
  // so a test that needs a derived member such as IsAdHocMode names the derived class.
  template <class Page = CBaseWorkGroupPage>
  Page* OpenPage(const char* pageClass, std::initializer_list<const char*> numbers) {
    return Open<Page>(Select(numbers), {pageClass});
  }
  // Item numbers (key) in list order.
  static std::vector<std::string> Numbers(CBaseWorkGroupPage* page) {
    // Goes through checked and unchecked items alike, so an index into the result is a position in
    // the whole list.
    std::vector<std::string> numbers;
    for (int i = 0; i < page->List()->GetItemCount(); ++i)
      numbers.push_back(page->ItemData(i)->key[0]);
    return numbers;
  }
  // A missing item gives "?", which fails the caller's comparison with a readable value instead of
  // reaching topLevelItem with -1.
  static std::string Column(CBaseWorkGroupPage* page, const char* number, int column) {
    const int item = page->FindItem(number);
    return item < 0 ? std::string("?")
                    : page->List()->topLevelItem(item)->text(column).toStdString();
  }
  // Makes the item current, which is what the move buttons and handlers go by. The assertion ends
  // this helper and not the calling test, and it needs the function to return void.
  static void Focus(CBaseWorkGroupPage* page, const char* number) {
    const int item = page->FindItem(number);
    ASSERT_GE(item, 0) << number;
    page->List()->setCurrentItem(page->List()->topLevelItem(item));
  }
};

// Runs each page class over the same server, so a candidate missing from one page and present on
// another shows that page's own filter. The two permission group cases differ by 6400, whose
// presence in the selection switches the page to ad-hoc mode.
TEST_F(WorkGroupPages, EachPageOffersItsOwnCandidates) {
  const struct {
    const char* pageClass;
    std::vector<const char*> groups;
    std::set<std::string> candidates;
  } kCases[] = {
      // Never an Accord MCU's service, an administrator, a zone, a gateway, a group or a
      // template.
      {"CWorkGroupPage",
       {"6000"},
       {"2000", "2001", "2002", "2003", "2100", "2200", "7101", "7102", "7301", "7302", "7401",
        "5000"}},
      {"CGWServiceWorkGroupPage", {"6500"}, {"7101", "7102"}},
      {"CMCUServicePermissionGroupPage", {"6300"}, {"7201", "7301", "7302", "7401", "5000"}},
      // Ad-hoc mode: ad-hoc services no dedicated group holds.
      {"CMCUServicePermissionGroupPage", {"6300", "6400"}, {"7301"}},
      {"CAccordMCUGroupPage", {"6100"}, {"7201"}},
      {"CAccordMeetingRoomGroupPage", {"5000"}, {"6100", "7201"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pageClass) + " " + c.groups[0]);
    // Built by hand because the groups of a case are in a vector, while OpenPage takes an
    // initializer list.
    CNodeSelection selection;
    for (const char* group : c.groups) {
      const uint8_t* row = server.FindRecord(group, kNodeBaseTableId);
      selection.Add(NodeItemType(row, &server), group, &server);
    }
    CBaseWorkGroupPage* page = Open<CBaseWorkGroupPage>(selection, {c.pageClass});
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> numbers = Numbers(page);
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()), c.candidates);
    // The set above swallows duplicates; the count catches a candidate that is listed twice.
    EXPECT_EQ(numbers.size(), c.candidates.size());
  }
}

// One page class serves several layouts: the rule and the move buttons are shown or hidden, and
// the columns and the help id change, by page and by mode.
TEST_F(WorkGroupPages, ColumnsHelpIdsAndControlsOfEachPage) {
  auto* hunting = OpenPage("CWorkGroupPage", {"6000"});
  EXPECT_EQ(hunting->property("helpId").toInt(), 35);
  EXPECT_TRUE(hunting->control(CBaseWorkGroupPage::IDC_RULE)->isVisible());
  EXPECT_TRUE(hunting->control(CBaseWorkGroupPage::IDC_MOVE_UP)->isVisible());
  EXPECT_EQ(hunting->List()->headerItem()->text(1), "Number");
  EXPECT_EQ(Column(hunting, "2100", 1), "2100");

  auto* gateway = OpenPage("CGWServiceWorkGroupPage", {"6500"});
  EXPECT_EQ(gateway->property("helpId").toInt(), 21);
  EXPECT_FALSE(gateway->control(CBaseWorkGroupPage::IDC_RULE)->isVisible());
  EXPECT_FALSE(gateway->control(CBaseWorkGroupPage::IDC_MOVE_UP)->isVisible());
  EXPECT_EQ(gateway->List()->headerItem()->text(2), "Bandwidth");
  // The stored bits per second are divided by 1000 and cut, not rounded: 1999999 gives 1999, and
  // 384000 gives 384.
  EXPECT_EQ(Column(gateway, "7101", 2), "1999 Kbps");
  EXPECT_EQ(Column(gateway, "7102", 2), "384 Kbps");
  // The list takes the place of the hidden rule.
  EXPECT_EQ(gateway->List()->y(), gateway->control(CBaseWorkGroupPage::IDC_RULE)->y());

  auto* permissions = OpenPage("CMCUServicePermissionGroupPage", {"6300"});
  EXPECT_EQ(permissions->property("helpId").toInt(), 96);
  EXPECT_FALSE(permissions->control(CBaseWorkGroupPage::IDC_MOVE_UP)->isVisible());
  EXPECT_EQ(Column(permissions, "7301", 2), "10.0.3.1");
  std::string title;
  EXPECT_TRUE(permissions->GetPageTitle(&title));
  EXPECT_EQ(title, "Permission Group");

  // The ad-hoc group comes first here and second in the candidates test, so the mode must not
  // depend on its place. The same class that hid the move buttons for 6300 alone now shows them.
  auto* adHoc =
      OpenPage<CMCUServicePermissionGroupPage>("CMCUServicePermissionGroupPage", {"6400", "6300"});
  EXPECT_TRUE(adHoc->IsAdHocMode());
  EXPECT_EQ(adHoc->property("helpId").toInt(), 191);
  EXPECT_TRUE(adHoc->control(CBaseWorkGroupPage::IDC_MOVE_UP)->isVisible());
  EXPECT_TRUE(adHoc->control(CBaseWorkGroupPage::IDC_MOVE_DOWN)->isVisible());

  auto* accord = OpenPage("CAccordMCUGroupPage", {"6100"});
  EXPECT_EQ(accord->property("helpId").toInt(), 185);
  EXPECT_EQ(accord->List()->headerItem()->text(1), "In MCU");
  EXPECT_EQ(Column(accord, "7201", 1), "10.0.2.1");

  auto* room = OpenPage("CAccordMeetingRoomGroupPage", {"5000"});
  EXPECT_EQ(room->property("helpId").toInt(), 135);
}

// 2000 is in both groups and so is checked, 2002 is only in 6001 and 2100 only in 6000, so both
// are partly checked, and 7401 is in neither.
TEST_F(WorkGroupPages, ACandidateOfOneOfTwoGroupsIsPartlyCheckedAndJoinsBoth) {
  auto* page = OpenPage("CWorkGroupPage", {"6000", "6001"});
  ASSERT_NE(page, nullptr);
  CCheckListCtrl* list = page->List();
  const int item = page->FindItem("2002");
  ASSERT_GE(item, 0);
  EXPECT_EQ(list->GetItemCheckState(item), IDI_PARTLY_CHECKED);
  EXPECT_EQ(list->GetItemCheckState(page->FindItem("2000")), IDI_CHECKED);
  EXPECT_EQ(list->GetItemCheckState(page->FindItem("2100")), IDI_PARTLY_CHECKED);
  EXPECT_EQ(list->GetItemCheckState(page->FindItem("7401")), IDI_UNCHECKED);

  // 906, 905, 904 by two clicks on the image.
  list->UserToggleItem(page->FindItem("2002"));
  // The item is looked up again after each toggle: a change of state sorts the list anew, so the
  // index taken above may now belong to another item.
  EXPECT_EQ(list->GetItemCheckState(page->FindItem("2002")), IDI_UNCHECKED);
  list->UserToggleItem(page->FindItem("2002"));
  EXPECT_EQ(list->GetItemCheckState(page->FindItem("2002")), IDI_CHECKED);
  EXPECT_TRUE(page->IsModified());
  Apply();
  // An update carries the full member list of a group and not just the changes, which is why the
  // untouched 2100 is expected among the rows as well.
  const auto rows = sender.Rows(DB_UPDATE, 58, {"HuntingGroupNumber", "MemberNumber"});
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "6000|2002"), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "6001|2002"), 1);
  // The other partly checked member stays where it is.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "6000|2100"), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "6001|2100"), 0);
  // Both groups have one rule each: none stored, nothing in table 59.
  EXPECT_TRUE(sender.Rows(DB_UPDATE, 59, {"HuntingGroupNumber"}).empty());
}

// The state must come from the number of different groups holding the member. 2002 now has two
// rows and two groups are selected, so counting rows would show it as checked although 6000 does
// not have it.
TEST_F(WorkGroupPages, AMemberStoredTwiceInOneGroupIsAMemberOfThatGroupOnly) {
  // Support holds 2002 a second time, under another order.
  CBaseData* rows = server.GetTable(58);
  // The row goes straight into the loaded table before the page opens, so the page meets both rows
  // of 2002 while it loads.
  rows->AddRecord();
  rows->SetText("HuntingGroupNumber", "6001");
  rows->SetText("MemberNumber", "2002");
  rows->SetShort("HGOrder", 7);
  rows->BuildKeys(true);
  auto* page = OpenPage("CWorkGroupPage", {"6000", "6001"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->List()->GetItemCheckState(page->FindItem("2002")), IDI_PARTLY_CHECKED);
}

// The stored orders of 6000 are -3 for 2001, 5 for 2000 and 2003, and 40 for 2100. The tie at 5 is
// settled by text, "Desk 0" before "Desk 3".
TEST_F(WorkGroupPages, MembersSortByStateThenOrderThenTextAndKey) {
  auto* page = OpenPage("CWorkGroupPage", {"6000"});
  ASSERT_NE(page, nullptr);
  // Checked by stored order (the tie by text), then the unchecked in the order they were
  // handed out, after every stored one: the candidates' table order.
  EXPECT_EQ(Numbers(page),
            (std::vector<std::string>{"2001", "2000", "2003", "2100", "2002", "2200", "7101",
                                      "7102", "7301", "7302", "7401", "5000"}));
  // The highest stored order is 40, so the first unchecked candidate is handed 41. Checking it
  // later therefore puts it behind the stored members.
  EXPECT_EQ(page->ItemData(page->FindItem("2002"))->order, 41);
  // A cleared member leaves the order; checked again it comes last.
  page->List()->UserToggleItem(page->FindItem("2000"));
  // State is compared before order, so the cleared item drops below the checked ones; by its -1
  // alone it would stand right after 2001 with its -3.
  EXPECT_EQ(page->ItemData(page->FindItem("2000"))->order, -1);
  EXPECT_EQ(Numbers(page)[2], "2100");
  page->List()->UserToggleItem(page->FindItem("2000"));
  // 2000 does not get its old 5 back: the list now starts 2001, 2003, 2100, 2000.
  EXPECT_EQ(Numbers(page)[3], "2000");
}

// Covers both guards: the enabled state of the buttons, which follows the current item, and the
// handlers themselves, which are called even where the button is disabled.
TEST_F(WorkGroupPages, MoveButtonsFollowTheFocusAndRefuseWhereTheyMust) {
  auto* page = OpenPage("CWorkGroupPage", {"6000"});
  ASSERT_NE(page, nullptr);
  auto* up = page->Control<QPushButton>(CBaseWorkGroupPage::IDC_MOVE_UP);
  auto* down = page->Control<QPushButton>(CBaseWorkGroupPage::IDC_MOVE_DOWN);
  Focus(page, "2001");  // the first member
  EXPECT_FALSE(up->isEnabled());
  EXPECT_TRUE(down->isEnabled());
  page->OnMoveUp();  // refused: nothing moves
  EXPECT_EQ(Numbers(page)[0], "2001");
  EXPECT_FALSE(page->IsModified());

  Focus(page, "2100");  // the last member: the next item is unchecked
  EXPECT_TRUE(up->isEnabled());
  EXPECT_FALSE(down->isEnabled());
  // The item below is unchecked, and a member cannot trade places with it. The refusal must also
  // leave the page unmodified, or an apply would send rows for nothing.
  page->OnMoveDown();
  EXPECT_EQ(Numbers(page)[3], "2100");
  EXPECT_FALSE(page->IsModified());

  // An unchecked item moves nowhere.
  Focus(page, "2002");
  EXPECT_FALSE(up->isEnabled());
  EXPECT_FALSE(down->isEnabled());

  // 2000 and 2003 both have order 5, so swapping the two values would change nothing. The move has
  // to leave them with different orders.
  Focus(page, "2003");
  page->OnMoveUp();
  const std::vector<std::string> moved = Numbers(page);
  EXPECT_EQ(std::vector<std::string>(moved.begin(), moved.begin() + 4),
            (std::vector<std::string>{"2001", "2003", "2000", "2100"}));
  EXPECT_TRUE(page->IsModified());
  Apply();
  // The orders sent are the positions in the list, 0 to 3; the stored -3, 5, 5 and 40 are gone.
  EXPECT_EQ(sender.Rows(DB_UPDATE, 58, {"HuntingGroupNumber", "MemberNumber", "HGOrder"}),
            (std::vector<std::string>{"6000|2001|0", "6000|2003|1", "6000|2000|2", "6000|2100|3"}));
}

TEST_F(WorkGroupPages, ApplyNumbersStoredOrdersWithGapsTiesAndNegativesFromZero) {
  auto* page = OpenPage("CWorkGroupPage", {"6000"});
  ASSERT_NE(page, nullptr);
  page->List()->UserToggleItem(page->FindItem("2002"));
  Apply();
  // -3, 5, 5 (tie by Number), 40, then the new member after the highest order.
  EXPECT_EQ(sender.Rows(DB_UPDATE, 58, {"HuntingGroupNumber", "MemberNumber", "HGOrder"}),
            (std::vector<std::string>{"6000|2001|0", "6000|2000|1", "6000|2003|2", "6000|2100|3",
                                      "6000|2002|4"}));
  // Adding a member and renumbering the others goes out as a single update, with no deletion of
  // the old rows before it.
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_UPDATE});
}

// An emptied group has no member rows to put in an update, so it is sent as a deletion. One row
// stands for the whole group however many members it had: four in 6000, two in 6001.
TEST_F(WorkGroupPages, AnEmptiedGroupSendsOneDeletionRowWithAnEmptyMember) {
  auto* page = OpenPage("CWorkGroupPage", {"6000", "6001"});
  ASSERT_NE(page, nullptr);
  page->OnClearAll();
  Apply();
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_DELETE});
  // The fields are the group, an empty member and order 0, hence the two bars side by side.
  EXPECT_EQ(sender.Rows(DB_DELETE, 58, {"HuntingGroupNumber", "MemberNumber", "HGOrder"}),
            (std::vector<std::string>{"6000||0", "6001||0"}));
}

// A page whose own apply step refuses while refusals remain (a failed check): the pages
// before it have already put their rows into the sheet's sets.
class PageRefusingItsApply : public sheettest::CDescriptionTestPage {
 public:
  // Static because the registry creates the page, so a test can set the count before it has a
  // pointer to the page.
  static inline int refusals = 0;
  // The count is compared first and then lowered: at 1 the call refuses and leaves 0, the next
  // call passes and leaves -1. It drops on passing calls too, so a test sets it again before each
  // refusal it wants. A refusal skips the base class step.
  bool OnPageApply() override { return refusals-- <= 0 && CDescriptionTestPage::OnPageApply(); }
};

// Rows collected for an apply that never went out must not survive into the next one. Both
// directions are tried: update rows left behind before a deletion, and a deletion row left behind
// before an update.
TEST_F(WorkGroupPages, AnApplyAnotherPageRefusesLeavesNoRowsOfItsOwnForTheNext) {
  CPageClassRegistry::Register("PageRefusingItsApply", [] { return new PageRefusingItsApply; });
  // A shared pointer runs its deleter even for a null pointer, so the class is unregistered on
  // every way out of the test, including a failed ASSERT that returns early.
  const std::shared_ptr<void> unregister(
      nullptr, [](void*) { CPageClassRegistry::Unregister("PageRefusingItsApply"); });
  auto* page =
      Open<CBaseWorkGroupPage>(Select({"6000"}), {"CWorkGroupPage", "PageRefusingItsApply"});
  ASSERT_NE(page, nullptr);
  // The test never brings this page to the front, so it is created here to take part in the
  // applies below.
  sheet->FindPage("PageRefusingItsApply")->EnsureCreated();

  // The members change (their rows go into the update set), the other page refuses; then
  // the group is emptied: only its deletion row goes, none of the first apply's rows that
  // would fill it again right after.
  page->List()->UserToggleItem(page->FindItem("2003"));
  PageRefusingItsApply::refusals = 1;
  Apply();
  // One refusing page holds back the whole sheet: the rows the members page had already prepared
  // are not sent either.
  ASSERT_TRUE(sender.sent.empty());
  page->OnClearAll();
  Apply();
  EXPECT_EQ(sender.Rows(DB_DELETE, 58, {"HuntingGroupNumber", "MemberNumber"}),
            std::vector<std::string>{"6000|"});
  EXPECT_TRUE(sender.Rows(DB_UPDATE, 58, {"HuntingGroupNumber", "MemberNumber"}).empty());

  // The other way round: an emptied group's deletion row does not follow a member checked
  // again.
  sender.sent.clear();
  // No rows are delivered back in this test, so the tables still hold the four members of 6000.
  // Refresh puts them back on the page, and the second round starts from a filled group.
  page->Refresh();
  page->OnClearAll();
  // After the first round the count stands at -1, so it must be set again for this apply to be
  // refused.
  PageRefusingItsApply::refusals = 1;
  Apply();
  ASSERT_TRUE(sender.sent.empty());
  page->List()->UserToggleItem(page->FindItem("2002"));
  Apply();
  EXPECT_TRUE(sender.Rows(DB_DELETE, 58, {"HuntingGroupNumber", "MemberNumber"}).empty());
  EXPECT_EQ(sender.Rows(DB_UPDATE, 58, {"HuntingGroupNumber", "MemberNumber"}),
            std::vector<std::string>{"6000|2002"});
}

// The combo has an extra "N/A" item only while the selected groups disagree. It stands for "leave
// each group's rule alone", so applying with it must send no rule row.
TEST_F(WorkGroupPages, RulesThatDifferShowNAAndStoreNothingUntilOneIsChosen) {
  auto* page = OpenPage("CWorkGroupPage", {"6000", "6001"});
  ASSERT_NE(page, nullptr);
  auto* combo = page->Control<QComboBox>(CBaseWorkGroupPage::IDC_RULE);
  ASSERT_EQ(combo->count(), 5);
  EXPECT_EQ(combo->itemText(4), "N/A");
  EXPECT_EQ(combo->currentIndex(), 4);
  // The mixed state has a value of its own, so it cannot be taken for one of the four real rules,
  // 0 to 3.
  EXPECT_EQ(page->GetCallingRule(), CBaseWorkGroupPage::kMixedRule);

  // A member change with the rule left "N/A": no rule row.
  page->List()->UserToggleItem(page->FindItem("7401"));
  Apply();
  EXPECT_TRUE(sender.Rows(DB_UPDATE, 59, {"HuntingGroupNumber"}).empty());

  // Choosing "Fixed Order": only the group whose rule differs gets a row.
  sender.sent.clear();
  combo->setCurrentIndex(2);
  // Qt emits activated only when the user picks an item, not on setCurrentIndex, so the signal is
  // sent by hand to make the page take the choice.
  emit combo->activated(2);
  EXPECT_EQ(page->GetCallingRule(), 2);
  Apply();
  // 6001 already has rule 2, so 6000, going from 1 to 2, is the only group with a row.
  EXPECT_EQ(sender.Rows(DB_UPDATE, 59, {"HuntingGroupNumber", "HuntingRule"}),
            std::vector<std::string>{"6000|2"});

  // One group with one rule: four items, that rule selected.
  auto* single = OpenPage("CWorkGroupPage", {"6002"});
  auto* singleCombo = single->Control<QComboBox>(CBaseWorkGroupPage::IDC_RULE);
  EXPECT_EQ(singleCombo->count(), 4);
  EXPECT_EQ(singleCombo->currentText(), "Circular Order");
}

// The selected node is the room, 5000, yet the states, the rule and the rows sent all belong to
// 6200. Writing under 5000 would store members for a group that does not exist.
TEST_F(WorkGroupPages, AMeetingRoomsMembersStandUnderItsHiddenHuntingGroup) {
  auto* page = OpenPage("CAccordMeetingRoomGroupPage", {"5000"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->List()->GetItemCheckState(page->FindItem("6100")), IDI_CHECKED);
  EXPECT_EQ(page->List()->GetItemCheckState(page->FindItem("7201")), IDI_UNCHECKED);
  // This is the rule stored for 6200; the room itself has no rule row.
  EXPECT_EQ(page->GetCallingRule(), 3);
  page->List()->UserToggleItem(page->FindItem("7201"));
  Apply();
  EXPECT_EQ(sender.Rows(DB_UPDATE, 58, {"HuntingGroupNumber", "MemberNumber", "HGOrder"}),
            (std::vector<std::string>{"6200|6100|0", "6200|7201|1"}));

  // The hidden group's rows coming back reload the room's members.
  CDatabaseMsg rows;
  // Plays the server's answer to the apply. The row names 6200 and not the selected 5000, so the
  // page must recognise the hidden group's number to reload.
  CHuntingGroupsData members;
  members.AddRecord();
  members.SetText("HuntingGroupNumber", "6200");
  members.SetText("MemberNumber", "7201");
  members.SetShort("HGOrder", 1);
  members.BuildKeys(true);
  rows.AddTableCopy(&members);
  Deliver(rows, DB_ADDNEW);
  EXPECT_EQ(page->List()->GetItemCheckState(page->FindItem("7201")), IDI_CHECKED);
  // The reload replaces the pending change with what is stored, so the page has nothing left to
  // apply.
  EXPECT_FALSE(page->IsModified());
}

// Each message changes the node table while the page is open. The list must follow by key, without
// being opened again.
TEST_F(WorkGroupPages, RenamesAndDeletionsOfCandidatesAndNewEndpointsAreFollowed) {
  auto* page = OpenPage("CWorkGroupPage", {"6000"});
  ASSERT_NE(page, nullptr);
  CDatabaseMsg rename;
  // The message holds the renamed node and no member rows. The item must still move from key 2000
  // to 2999 and keep its check mark.
  kdtest::NodeTable(
      rename,
      {{.number = "2999", .description = "Desk renamed", .mask = 0x200, .oldNumber = "2000"}});
  Deliver(rename, DB_UPDATE);
  ASSERT_EQ(page->FindItem("2000"), -1);
  const int item = page->FindItem("2999");
  ASSERT_GE(item, 0);
  EXPECT_EQ(page->List()->GetItemCheckState(item), IDI_CHECKED);
  EXPECT_EQ(page->List()->topLevelItem(item)->text(0), "Desk renamed");
  EXPECT_EQ(page->List()->topLevelItem(item)->text(1), "2999");

  CDatabaseMsg removal;
  kdtest::NodeTable(removal, {{.number = "2003", .description = "Desk 3"}});
  Deliver(removal, DB_DELETE);
  EXPECT_EQ(page->FindItem("2003"), -1);

  CDatabaseMsg added;
  kdtest::NodeTable(added, {{.number = "2900", .description = "New endpoint", .mask = kEndpoint}});
  // The new node arrives together with its endpoint row in the same message, as two tables.
  CH323EndPointData endpoint;
  endpoint.AddRecord();
  endpoint.SetText("Number", "2900");
  endpoint.BuildKeys(true);
  added.AddTableCopy(&endpoint);
  Deliver(added, DB_ADDNEW);
  EXPECT_GE(page->FindItem("2900"), 0);
}

TEST_F(WorkGroupPages, ALevelTwoAdministratorSeesTheMembersAndChangesNothing) {
  // Replaces the level 3 server loaded by SetUp, and must come before the page is opened, because
  // the page takes its rights from the logged in administrator.
  docfixture::CServerFixture f = GroupServer(2);
  Load(f);
  auto* page = OpenPage("CWorkGroupPage", {"6000"});
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->List()->IsReadOnly());
  EXPECT_FALSE(page->control(CBaseWorkGroupPage::IDC_SELECT_ALL)->isEnabled());
  EXPECT_FALSE(page->control(CBaseWorkGroupPage::IDC_RULE)->isEnabled());
  // The button is disabled, so the handler is called directly: it has to refuse by itself, as must
  // the list when an item is toggled.
  page->OnSelectAll();
  page->List()->UserToggleItem(page->FindItem("2002"));
  EXPECT_EQ(page->List()->GetItemCheckState(page->FindItem("2002")), IDI_UNCHECKED);
  EXPECT_FALSE(page->IsModified());
}

// Candidates can change without any change to the selected group: by a new service node, or by
// another group taking a service.
TEST_F(WorkGroupPages, NewServicesAndDedicatedGroupsAreFollowed) {
  auto* gateway = OpenPage("CGWServiceWorkGroupPage", {"6500"});
  ASSERT_NE(gateway, nullptr);
  CDatabaseMsg added;
  kdtest::NodeTable(added,
                    {{.number = "7103", .description = "GW Service 3", .mask = kGatewayService}});
  Deliver(added, DB_ADDNEW);
  EXPECT_GE(gateway->FindItem("7103"), 0);

  // In ad-hoc mode a dedicated group's change reloads the candidates.
  auto* adHoc =
      OpenPage<CMCUServicePermissionGroupPage>("CMCUServicePermissionGroupPage", {"6400"});
  ASSERT_NE(adHoc, nullptr);
  ASSERT_TRUE(adHoc->IsAdHocMode());
  EXPECT_GE(adHoc->FindItem("7301"), 0);
  CDatabaseMsg dedicated;
  CDedicatedMCUServiceGroupsData rows;
  rows.AddRecord();
  // 6300 is not selected, but a service it holds is no longer free for an ad-hoc group. 7301 was
  // the last free one, so it leaves the list.
  rows.SetText("OwnerNumber", "6300");
  rows.SetText("MemberNumber", "7301");
  rows.BuildKeys(true);
  dedicated.AddTableCopy(&rows);
  Deliver(dedicated, DB_ADDNEW);
  EXPECT_EQ(adHoc->FindItem("7301"), -1);
}

TEST_F(WorkGroupPages, PictureOfAHuntingGroupWithAPartlyCheckedCandidate) {
  auto* page = OpenPage("CWorkGroupPage", {"6000", "6001"});
  ASSERT_NE(page, nullptr);
  // Checked before the picture is taken, so that a saved image is sure to show the partly checked
  // state.
  ASSERT_EQ(page->List()->GetItemCheckState(page->FindItem("2002")), IDI_PARTLY_CHECKED);
  // SCREENSHOT_DIR has to be a string literal supplied by the build, since QStringLiteral accepts
  // nothing else.
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  // Creates missing parent directories too and succeeds when the directory is already there, so
  // repeated runs write over the same image.
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/hunting_group_members.png");
  ASSERT_TRUE(sheet->grab().save(path));
  std::printf("%s\n", qPrintable(path));
}

}  // namespace
