// End to end: consoles logged in to the stand-in server. The members of the demo's hunting
// group reordered and one removed on one console are stored by the stand-in, pushed back to
// both consoles, and the page reloads from the pushed rows; a group cleared on one console is
// empty on another and on a console that logs in afterwards.

#include "AdminDocFixture.h"
#include "CMultiPropertySheet.h"
#include "NodeItemTypes.h"
#include "SheetTestSupport.h"
#include "WorkGroupPages.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace admindoc;

constexpr const char* kGroup = "6100";

class WorkGroupEndToEnd : public AdminDocServerTest {
 protected:
  void SetUp() override {
    address = "127.0.0.26";
    StartServer({});
    RegisterMembershipPages();
  }
  // One session per administrator: the other consoles log in as the viewer and the guest.
  CKernelData* LogIn(const char* user = "admin") {
    CAdminDoc& doc = NewDoc();
    prompt.Answer(Login(user, user));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().back();
    return PumpUntil([&] { return LoggedIn(server); }) ? server : nullptr;
  }
  // "member|order" of the group's rows in a console's tables, by order.
  static std::vector<std::string> Members(CKernelData* server) {
    std::vector<std::pair<int, std::string>> rows;
    CBaseData* table = server->GetTable(58);
    for (int i = 0; table && i < table->GetRecordCount(); ++i) {
      const uint8_t* row = table->GetRecord(i);
      if (CKernelData::RowText(table, row, "HuntingGroupNumber") != kGroup) continue;
      rows.emplace_back(int(CKernelData::RowInt(table, row, "HGOrder")),
                        CKernelData::RowText(table, row, "MemberNumber"));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (const auto& [order, member] : rows) out.push_back(member + "|" + std::to_string(order));
    return out;
  }
  // The checked items' Numbers in list order.
  static std::vector<std::string> Checked(CBaseWorkGroupPage* page) {
    std::vector<std::string> out;
    for (int i = 0; i < page->List()->GetItemCount(); ++i)
      if (page->List()->GetItemCheckState(i) == IDI_CHECKED)
        out.push_back(page->ItemData(i)->key[0]);
    return out;
  }
};

TEST_F(WorkGroupEndToEnd, MembersChangedOnOneConsoleAreStoredPushedAndReloaded) {
  CKernelData* server = LogIn();
  ASSERT_NE(server, nullptr);
  CKernelData* other = LogIn("viewer");
  ASSERT_NE(other, nullptr);
  CAdminDoc& doc = *docs[0];

  const std::vector<std::string> before = Members(server);
  ASSERT_EQ(before.size(), 4u);
  std::vector<std::string> numbers;
  for (const std::string& row : before) numbers.push_back(row.substr(0, row.find('|')));

  CNodeSelection selection;
  selection.Add(NodeItemType(server->FindRecord(kGroup, kNodeBaseTableId), server), kGroup, server);
  sheettest::TestPageSets pageSets;
  pageSets.classes = {"CWorkGroupPage"};
  CMultiPropertySheet sheet(&doc);
  doc.SetPropertySheet(&sheet);
  sheet.SetPageSets(&pageSets);
  sheet.LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  auto* page = dynamic_cast<CWorkGroupPage*>(sheet.FindPage("CWorkGroupPage"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(Checked(page), numbers);

  // The last member moves up one place, the second leaves.
  page->List()->setCurrentItem(page->List()->topLevelItem(page->FindItem(numbers[3])));
  page->OnMoveUp();
  page->List()->UserToggleItem(page->FindItem(numbers[1]));
  const std::vector<std::string> expected = {numbers[0] + "|0", numbers[3] + "|1",
                                             numbers[2] + "|2"};
  sheet.Button(CQtPropertySheet::kIdApply)->click();
  ASSERT_TRUE(PumpUntil([&] {
    return Members(server) == expected && Members(other) == expected && !page->IsModified() &&
           Checked(page) == std::vector<std::string>{numbers[0], numbers[3], numbers[2]};
  })) << Members(server).size()
      << " " << Members(other).size();
  EXPECT_EQ(page->List()->GetItemCheckState(page->FindItem(numbers[1])), IDI_UNCHECKED);
  // The page reloaded from the pushed rows: nothing is pending.
  for (int i = 0; i < page->List()->GetItemCount(); ++i)
    EXPECT_FALSE(page->ItemData(i)->m_changed) << i;

  // Stored: a console that logs in now reads them from the stand-in's database.
  CKernelData* late = LogIn("guest");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(Members(late), expected);

  // Cleared on the first console: empty everywhere.
  page->OnClearAll();
  sheet.Button(CQtPropertySheet::kIdApply)->click();
  ASSERT_TRUE(PumpUntil([&] {
    return Members(server).empty() && Members(other).empty() && Members(late).empty() &&
           Checked(page).empty();
  }));
  CKernelData* last = LogIn("guest");
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(Members(last).empty());

  doc.SetPropertySheet(nullptr);
}

}  // namespace
