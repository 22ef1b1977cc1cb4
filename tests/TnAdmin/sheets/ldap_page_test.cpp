// The LDAP page on the offscreen platform: the directory servers offered, the listing states
// of one and several nodes, a directory server chosen and the rows an apply writes, and a
// listing change of nodes that read from different servers.

#include "CAdminDoc.h"
#include "CNodeLDAPPage.h"
#include "CPropertySheetHost.h"
#include "CheckListPageSupport.h"
#include "IPropertySheetHost.h"

#include <QComboBox>
#include <QPushButton>

#include <set>
#include <tuple>

namespace {

using namespace checklisttest;

constexpr uint64_t kAccordMcu = 1ull << 35, kMeetingRoom = 1ull << 38;

class LDAPPage : public CheckListPageTest {
 protected:
  void SetUp() override {
    CheckListPageTest::SetUp();
    RegisterLDAPPage();
    docfixture::CServerFixture f = Fixture(true);
    Load(f);
  }
  static docfixture::CServerFixture Fixture(bool withServers) {
    docfixture::CServerFixture f;
    f.Admin("9001", 3).Node({.number = "9001", .description = "admin", .mask = 1});
    for (int i = 0; i < 3; ++i)
      f.Node({.number = std::to_string(2000 + i), .description = "Desk " + std::to_string(i)});
    f.Node({.number = "6000", .description = "Sales", .mask = 1ull << 17});
    f.Node({.number = "7200", .description = "Accord", .mask = kAccordMcu});
    f.Node({.number = "5000", .description = "Room", .mask = kMeetingRoom, .parent = "7200"});
    if (!withServers) return f;
    for (auto [id, type, name] : {std::tuple{1, 1, "Corp"},
                                  {2, 1, "Branch"},
                                  {3, 0, "DirOnly"},
                                  {4, 10, "ListOnly"},
                                  {5, 1, "Second"}})
      f.AnyRow<CLDAPServersData>({{"ServerName", name}}, {{"ServerID", id}, {"ServerType", type}});
    // 2000 reads Corp and is listed in Corp and Branch; 2001 reads Branch and is listed in
    // Corp only; 2002 reads Branch and is listed there.
    for (auto [number, id, read, write, path] : {std::tuple{"2000", 1, 1, 1, "ou=a"},
                                                 {"2000", 2, 0, 1, "ou=b"},
                                                 {"2001", 1, 0, 1, "ou=a"},
                                                 {"2001", 2, 1, 0, ""},
                                                 {"2002", 2, 1, 1, "ou=c"}})
      f.AnyRow<CLDAPEntriesData>(
          {{"Number", number}, {"LDAPServerDirPath", path}},
          {{"LDAPServerID", id}, {"ServerRead", read}, {"ServerWrite", write}});
    return f;
  }
  CNodeLDAPPage* OpenPage(std::initializer_list<const char*> numbers) {
    return Open<CNodeLDAPPage>(Select(numbers), {"CNodeLDAPPage"});
  }
  static uint32_t State(CNodeLDAPPage* page, int serverId) {
    const int item = page->FindItem(serverId);
    return item < 0 ? 0 : page->List()->GetItemCheckState(item);
  }
  static QStringList ComboTexts(CNodeLDAPPage* page) {
    QStringList texts;
    auto* combo = page->Control<QComboBox>(CNodeLDAPPage::IDC_DIRECTORY);
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }
  static void Choose(CNodeLDAPPage* page, const char* name) {
    auto* combo = page->Control<QComboBox>(CNodeLDAPPage::IDC_DIRECTORY);
    const int index = combo->findText(QString::fromLatin1(name));
    ASSERT_GE(index, 0) << name;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  std::vector<std::string> Entries(int16_t action) const {
    return sender.Rows(
        action, 63, {"Number", "LDAPServerID", "ServerRead", "ServerWrite", "LDAPServerDirPath"});
  }
};

TEST_F(LDAPPage, ServersOfferedAndListedAndTheListingStates) {
  CNodeLDAPPage* one = OpenPage({"2000"});
  ASSERT_NE(one, nullptr);
  // Type 10 is listed only, type 0 offered only.
  EXPECT_EQ(ComboTexts(one), (QStringList{"Corp", "Branch", "DirOnly", "Second"}));
  EXPECT_EQ(one->Control<QComboBox>(CNodeLDAPPage::IDC_DIRECTORY)->currentText(), "Corp");
  EXPECT_EQ(one->FindItem(3), -1);
  EXPECT_EQ(State(one, 1), IDI_CHECKED);
  EXPECT_EQ(State(one, 2), IDI_CHECKED);
  EXPECT_EQ(State(one, 4), IDI_UNCHECKED);
  EXPECT_EQ(one->List()->topLevelItem(one->FindItem(1))->text(1), "ou=a");
  EXPECT_EQ(one->property("helpId").toInt(), 36);
  EXPECT_TRUE(one->control(CNodeLDAPPage::IDC_DIRECTORY)->isVisible());

  // Two nodes: listed by both, by one of them (906), by none; their directories differ.
  CNodeLDAPPage* two = OpenPage({"2000", "2001"});
  EXPECT_EQ(State(two, 1), IDI_CHECKED);
  EXPECT_EQ(State(two, 2), IDI_PARTLY_CHECKED);
  EXPECT_EQ(State(two, 4), IDI_UNCHECKED);
  EXPECT_EQ(two->Control<QComboBox>(CNodeLDAPPage::IDC_DIRECTORY)->currentText(), "N/A");
  EXPECT_EQ(two->List()->topLevelItem(two->FindItem(1))->text(1), "ou=a");
  EXPECT_EQ(two->List()->topLevelItem(two->FindItem(2))->text(1), "N/A");

  // Listed wherever it has a row, but a node without a row: partly.
  CNodeLDAPPage* rowless = OpenPage({"2000", "2002"});
  EXPECT_EQ(State(rowless, 1), IDI_PARTLY_CHECKED);
  EXPECT_EQ(State(rowless, 2), IDI_CHECKED);
}

TEST_F(LDAPPage, ChoosingAnotherDirectoryServerMovesBothFlagsOnApply) {
  CNodeLDAPPage* page = OpenPage({"2002"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(State(page, 2), IDI_CHECKED);
  EXPECT_EQ(State(page, 5), IDI_UNCHECKED);
  Choose(page, "Second");
  EXPECT_EQ(State(page, 5), IDI_CHECKED);
  EXPECT_EQ(State(page, 2), IDI_UNCHECKED);
  EXPECT_TRUE(page->IsModified());
  Apply();
  // The new server's row is added with an empty path; the previous one loses both flags.
  EXPECT_EQ(Entries(DB_ADDNEW), std::vector<std::string>{"2002|5|1|1|"});
  EXPECT_EQ(Entries(DB_UPDATE), std::vector<std::string>{"2002|2|0|0|ou=c"});
}

TEST_F(LDAPPage, ChoosingTheServerSomeNodesReadFromKeepsTheirEntries) {
  CNodeLDAPPage* page = OpenPage({"2000", "2002"});
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Control<QComboBox>(CNodeLDAPPage::IDC_DIRECTORY)->currentText(), "N/A");
  Choose(page, "Branch");
  EXPECT_EQ(ComboTexts(page), (QStringList{"Corp", "Branch", "DirOnly", "Second"}));
  Apply();
  // 2000 moves from Corp to Branch; 2002 reads and is listed there already: nothing sent.
  const std::vector<std::string> updated = Entries(DB_UPDATE);
  EXPECT_EQ(std::set<std::string>(updated.begin(), updated.end()),
            (std::set<std::string>{"2000|2|1|1|ou=b", "2000|1|0|0|ou=a"}));
  EXPECT_TRUE(Entries(DB_ADDNEW).empty());
}

TEST_F(LDAPPage, AListingChangeKeepsEachNodesOwnDirectoryServer) {
  CNodeLDAPPage* page = OpenPage({"2000", "2001"});
  ASSERT_NE(page, nullptr);
  // Branch: 2001 reads from it, 2000 does not; the directory combo shows "N/A".
  page->List()->UserToggleItem(page->FindItem(2));
  EXPECT_EQ(State(page, 2), IDI_UNCHECKED);
  Apply();
  const std::vector<std::string> updated = Entries(DB_UPDATE);
  // 2001's row is as it was (it still reads from Branch): it is not sent at all.
  EXPECT_EQ(updated, std::vector<std::string>{"2000|2|0|0|ou=b"});
  EXPECT_TRUE(Entries(DB_ADDNEW).empty());
  // Corp, untouched, keeps 2000 reading from it: no row of it was sent.
  for (const std::string& row : updated) EXPECT_NE(row.rfind("2000|1|", 0), 0u) << row;
}

TEST_F(LDAPPage, WithoutServersTheButtonsAreOffAndTheDirectoryHidden) {
  docfixture::CServerFixture f = Fixture(false);
  Load(f);
  CNodeLDAPPage* page = OpenPage({"2000"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->List()->GetItemCount(), 0);
  EXPECT_FALSE(page->control(CNodeLDAPPage::IDC_SELECT_ALL)->isEnabled());
  EXPECT_FALSE(page->control(CNodeLDAPPage::IDC_CLEAR_ALL)->isEnabled());
  EXPECT_FALSE(page->control(CNodeLDAPPage::IDC_DIRECTORY)->isVisible());
}

TEST_F(LDAPPage, OnlyDirectoryKindsChooseADirectoryAndMeetingRoomsHaveNoPage) {
  CNodeLDAPPage* group = OpenPage({"6000"});
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->control(CNodeLDAPPage::IDC_DIRECTORY)->isVisible());
  EXPECT_EQ(group->property("helpId").toInt(), 111);

  CNodeLDAPPage probe;
  EXPECT_TRUE(probe.IsApplicable(Select({"2000"})));
  EXPECT_FALSE(probe.IsApplicable(Select({"5000"})));
  EXPECT_FALSE(probe.IsApplicable(Select({"2000", "5000"})));
}

// The sheets' host as the document asks it: records the question, answers from the test.
class AskingHost : public IPropertySheetHost {
 public:
  void ShowPropertySheet(CAdminDoc&, const CNodeSelection&, bool, int, const std::string&,
                         bool) override {}
  bool ShowPropertySheetModal(CAdminDoc&, const CNodeSelection&, int, const std::string&,
                              bool) override {
    return false;
  }
  bool ShowNewItemSheet(CAdminDoc&, CKernelData*, CDatabaseMsg&, const std::string&, ItemType,
                        bool) override {
    return false;
  }
  bool ConfirmPendingSheetChanges(CAdminDoc&) override {
    ++asked;
    return answer;
  }
  void RefreshPropertySheet(CAdminDoc&, const CNodeSelection&) override {}
  int asked = 0;
  bool answer = false;
};

TEST_F(LDAPPage, TheServersViewLinkAsksFirstThenClosesTheSheet) {
  CAdminDoc doc;
  AskingHost host;
  IPropertySheetHost* previous = CAdminDoc::GetPropertySheetHost();
  CAdminDoc::SetPropertySheetHost(&host);
  pageSets.classes = {"CNodeLDAPPage"};
  CMultiPropertySheet owned(&doc);
  doc.SetPropertySheet(&owned);
  owned.SetPageSets(&pageSets);
  owned.SetChangeSender(&sender);
  const CNodeSelection selection = Select({"2000"});
  owned.LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
  owned.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
  auto* page = dynamic_cast<CNodeLDAPPage*>(owned.FindPage("CNodeLDAPPage"));
  ASSERT_NE(page, nullptr);
  page->OnLDAPServersViewLink();
  EXPECT_EQ(host.asked, 1);
  EXPECT_TRUE(owned.isVisible());
  host.answer = true;
  page->OnLDAPServersViewLink();
  EXPECT_EQ(host.asked, 2);
  EXPECT_FALSE(owned.isVisible());
  doc.SetPropertySheet(nullptr);
  CAdminDoc::SetPropertySheetHost(previous);
}

}  // namespace
