// The Additional IDs page on the offscreen platform over a server loaded from the document's
// fixture: the grid's cells by type, the checks of an apply in their order, what an apply
// sends (the node's whole list as additions; deletions only for a list emptied), the
// read-only grid of several nodes and of a template, and the name of a new hunting group.
// It writes a picture of the page to build/screenshots/additional_ids.png.

#include "CAdditionalIDsPage.h"
#include "CMultiPropertySheet.h"
#include "CGXFilterEditControl.h"
#include "CGXIPMaskControl.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "DocumentHints.h"
#include "FakeUserInteraction.h"
#include "GridCellControls.h"
#include "ItemNames.h"
#include "KernelDataFixtures.h"
#include "NodeItemTypes.h"
#include "PageTable.h"
#include "SheetTestSupport.h"

#include "util/StringTable.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sheettest;

const ItemType kDesktop = KindItemType(0x200, 0);

// Records the SecondaryAliases rows of every send as "Number/Alias/type".
class AliasSender : public IChangeSender {
 public:
  struct Sent {
    int16_t action;
    std::vector<std::string> aliases;
    std::vector<int16_t> tables;
  };
  bool SendDBMessage(CKernelData&, CDatabaseMsg& set, int16_t action, unsigned) override {
    Sent sent{action, {}, {}};
    for (int t = 0; t < set.GetTableCount(); ++t) {
      CBaseData* table = set.GetTable(t);
      sent.tables.push_back(table->GetTableId());
      if (table->GetTableId() != 94) continue;
      for (int r = 0; r < table->GetRecordCount(); ++r) {
        const uint8_t* row = table->GetRecord(r);
        sent.aliases.push_back(CKernelData::RowText(table, row, "Number") + "/" +
                               CKernelData::RowText(table, row, "Alias") + "/" +
                               std::to_string(CKernelData::RowInt(table, row, "AliasType")));
      }
    }
    sends.push_back(sent);
    return true;
  }
  // The aliases sent with that action, all sends together.
  std::vector<std::string> With(int16_t action) const {
    std::vector<std::string> out;
    for (const Sent& s : sends)
      if (s.action == action) out.insert(out.end(), s.aliases.begin(), s.aliases.end());
    return out;
  }
  std::vector<Sent> sends;
};

class AdditionalIDsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterAdditionalIDsPage();
    pageSets.classes = {CAdditionalIDsPage::kClassName};
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12"})
        .Node({.number = "2001", .description = "Room 14"})
        .Node({.number = "2002", .description = "Template"})
        .Node({.number = "3000", .description = "Other"})
        .SecondaryAlias("2000", "5551", 0)
        .SecondaryAlias("2000", "room12", 1)
        .SecondaryAlias("2000", "room12@example.org", 4)
        .SecondaryAlias("3000", "5552", 0)
        .SecondaryAlias("3000", "lobby", 1);
    ASSERT_TRUE(f.Load(server, "9001"));
  }
  void TearDown() override { sheet.reset(); }

  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers) selection.Add(kDesktop, number, &server);
    return selection;
  }
  CAdditionalIDsPage* Open(const CNodeSelection& selection) {
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    sheet->replayHeldMessages = [] {};
    sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    return dynamic_cast<CAdditionalIDsPage*>(sheet->FindPage(CAdditionalIDsPage::kClassName));
  }
  static std::vector<std::string> Rows(CSecondaryAliasesGrid& grid) {
    std::vector<std::string> rows;
    for (int r = 1; r <= grid.GetRowCount(); ++r)
      rows.push_back(grid.GetAliasText(r) + "/" + grid.GetTypeText(r));
    return rows;
  }
  static void SetCell(CSecondaryAliasesGrid& grid, int row, int column, const char* text) {
    grid.Model()->item(row - 1, column - 1)->setText(QString::fromUtf8(text));
  }
  void Click(CAdditionalIDsPage& page, int id) { page.Control<QPushButton>(id)->click(); }
  bool Apply() { return sheet->ApplyNow(); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : user.boxes) texts.push_back(box.text);
    return texts;
  }

  zlmtest::FakeUserInteraction user;
  CKernelData server;
  TestPageSets pageSets;
  AliasSender sender;
  std::unique_ptr<CMultiPropertySheet> sheet;
};

TEST_F(AdditionalIDsPage, ShowsTheNodesListAndAddsANumberRow) {
  CAdditionalIDsPage* page = Open(Nodes({"2000"}));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->property("helpId").toInt(), 97);
  CSecondaryAliasesGrid& grid = page->Grid();
  EXPECT_EQ(grid.Model()->headerData(0, Qt::Horizontal).toString(), "Alias");
  EXPECT_EQ(grid.Model()->headerData(1, Qt::Horizontal).toString(), "Type");
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"5551/E.164", "room12/H.323 ID",
                                                  "room12@example.org/EMAIL"}));
  EXPECT_EQ(grid.currentIndex().row(), 0);
  EXPECT_FALSE(sheet->HasUnappliedChanges());
  // A picture: build/screenshots/additional_ids.png.
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  EXPECT_TRUE(sheet->grab().save(dir + QStringLiteral("/additional_ids.png")));

  Click(*page, CSecondaryAliasesBasePage::kAddId);
  EXPECT_EQ(grid.GetAliasText(4), "1234");
  EXPECT_EQ(grid.GetTypeText(4), "E.164");
  // A new row has no loaded value; the cursor waits on its type.
  EXPECT_EQ(grid.LoadedRows().back(), (CSecondaryAliasesGrid::AliasData{"", 6}));
  EXPECT_EQ(grid.currentIndex().row(), 3);
  EXPECT_EQ(grid.currentIndex().column(), 1);
  EXPECT_TRUE(sheet->HasUnappliedChanges());

  // A number cell takes digits, '*' and '#' only, 32 of them; other types any 255.
  const QModelIndex number = grid.Model()->index(3, 0);
  EXPECT_EQ(number.data(kGridControlRole).toInt(), 25511);
  EXPECT_EQ(number.data(kGridAllowedCharsRole).toString(), "0123456789*#");
  EXPECT_EQ(grid.Model()->index(1, 0).data(kGridAllowedCharsRole).toString(), "");
  EXPECT_EQ(grid.Model()->index(3, 1).data(kGridControlRole).toInt(), 52529);
  grid.EditCell(4, 1);
  auto* edit = qobject_cast<CGXFilterEditControl*>(grid.OpenEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->maxLength(), 32);
  edit->selectAll();
  QTest::keyClicks(edit, "12ab#");
  EXPECT_EQ(edit->text(), "12#");
  ASSERT_TRUE(grid.ValidateCurrentCell());
  EXPECT_EQ(grid.GetAliasText(4), "12#");

  // Choosing another type in the list gives the alias cell that type's control.
  grid.EditCell(4, 2);
  auto* list = qobject_cast<QComboBox*>(grid.OpenEditor());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 4);
  list->setCurrentText("URL");
  ASSERT_TRUE(grid.ValidateCurrentCell());
  EXPECT_EQ(grid.GetTypeText(4), "URL");
  EXPECT_EQ(number.data(kGridAllowedCharsRole).toString(), "");
}

// The grid as a page with one type of transport addresses configures it.
TEST_F(AdditionalIDsPage, AGridOfAddressesHidesTheTypeColumnAndRefusesABadAddress) {
  const AliasTypeEntry types[] = {{2, "Network Address"}};
  CSecondaryAliasesGrid grid;
  grid.Configure(1, types, 1555);
  grid.InitialUpdate();
  grid.resize(300, 200);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_TRUE(grid.isColumnHidden(1));
  EXPECT_FALSE(grid.AddRow("x", 0, false));  // a type the grid does not know
  ASSERT_TRUE(grid.AddRow("10.0.0.1", 2, false));
  const QModelIndex cell = grid.Model()->index(0, 0);
  EXPECT_EQ(cell.data(kGridControlRole).toInt(), 25503);
  EXPECT_EQ(cell.data(kGridIPAllowEmptyRole).toString(), "0");

  grid.EditCell(1, 1);
  auto* address = qobject_cast<CGXIPMaskControl*>(grid.OpenEditor());
  ASSERT_NE(address, nullptr);
  address->clear();  // an empty address is not allowed here
  EXPECT_FALSE(grid.ValidateCurrentCell());
  EXPECT_EQ(user.beeps.size(), 1u);
  EXPECT_NE(grid.OpenEditor(), nullptr);
  EXPECT_EQ(grid.GetAliasText(1), "10.0.0.1");
  ASSERT_TRUE(address->SetAddress("10.0.0.2"));
  EXPECT_TRUE(grid.ValidateCurrentCell());
  EXPECT_EQ(grid.GetAliasText(1), "10.0.0.2");
  // Deleting the row with its editor open takes both.
  grid.EditCell(1, 1);
  ASSERT_NE(grid.OpenEditor(), nullptr);
  EXPECT_TRUE(grid.DeleteRow(1));
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.DeletedRows(), (std::vector<CSecondaryAliasesGrid::AliasData>{{"10.0.0.1", 2}}));
}

TEST_F(AdditionalIDsPage, ChecksRunInTheirOrderAndStopAtTheFirstFault) {
  CAdditionalIDsPage* page = Open(Nodes({"2000"}));
  ASSERT_NE(page, nullptr);
  CSecondaryAliasesGrid& grid = page->Grid();
  // Two new rows, both empty and of a type the page does not know: each fault of row 4
  // shows in turn, with the cursor on its cell.
  for (int i = 0; i < 2; ++i) Click(*page, CSecondaryAliasesBasePage::kAddId);
  for (int row : {4, 5}) {
    SetCell(grid, row, 1, "");
    SetCell(grid, row, 2, "X.400");
  }

  EXPECT_FALSE(Apply());
  EXPECT_EQ(Texts(), std::vector<std::string>{FormatResString(1048, {"Alias"})});
  EXPECT_EQ(grid.currentIndex(), grid.Model()->index(3, 0));

  SetCell(grid, 4, 1, "dup");
  SetCell(grid, 5, 1, "dup");
  EXPECT_FALSE(Apply());
  EXPECT_EQ(Texts().back(), LoadResString(1519));
  EXPECT_EQ(grid.currentIndex(), grid.Model()->index(3, 0));

  SetCell(grid, 5, 2, "URL");  // the same text under two types passes the duplicate check
  EXPECT_FALSE(Apply());
  EXPECT_EQ(Texts().back(), LoadResString(1558));
  EXPECT_EQ(grid.currentIndex(), grid.Model()->index(3, 1));
  EXPECT_EQ(user.boxes.size(), 3u);
  EXPECT_TRUE(sender.sends.empty());

  SetCell(grid, 4, 2, "H.323 ID");
  EXPECT_TRUE(Apply());
  EXPECT_EQ(user.boxes.size(), 3u);
  EXPECT_EQ(sender.With(DB_ADDNEW),
            (std::vector<std::string>{"2000/5551/0", "2000/room12/1", "2000/room12@example.org/4",
                                      "2000/dup/1", "2000/dup/3"}));
  EXPECT_TRUE(sender.With(DB_DELETE).empty());
  EXPECT_FALSE(sheet->HasUnappliedChanges());
}

TEST_F(AdditionalIDsPage, AliasesOfOtherNodesAreRefusedByTheServerChecks) {
  struct Case {
    const char* alias;
    const char* type;
    unsigned message;  // 0: accepted
  } cases[] = {
      {"5552", "E.164", 1032},        // another node's number alias
      {"55", "E.164", 1032},          // a prefix of one
      {"lobby", "H.323 ID", 1184},    // another node's H.323 ID
      {"lobby", "URL", 0},            // the same text under another type
      {"no-at-sign", "EMAIL", 1567},  // not an e-mail address
      {"5551", "E.164", 0},           // the node's own alias typed again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    user.boxes.clear();
    sender.sends.clear();
    CAdditionalIDsPage* page = Open(Nodes({"2000"}));
    ASSERT_NE(page, nullptr);
    CSecondaryAliasesGrid& grid = page->Grid();
    if (std::string(c.alias) == "5551") {
      // Deleted and added again within one edit.
      grid.SetCurrentCell(1, 1);
      grid.selectRow(0);
      Click(*page, CSecondaryAliasesBasePage::kDeleteId);
    }
    Click(*page, CSecondaryAliasesBasePage::kAddId);
    const int row = grid.GetRowCount();
    SetCell(grid, row, 1, c.alias);
    SetCell(grid, row, 2, c.type);
    EXPECT_EQ(Apply(), c.message == 0);
    if (c.message == 0) {
      EXPECT_TRUE(user.boxes.empty());
      continue;
    }
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text.substr(0, 20), LoadResString(c.message).substr(0, 20));
    EXPECT_TRUE(sender.sends.empty());
  }
}

TEST_F(AdditionalIDsPage, DeletingOneSendsTheRestAndDeletingAllSendsDeletions) {
  CAdditionalIDsPage* page = Open(Nodes({"2000"}));
  ASSERT_NE(page, nullptr);
  CSecondaryAliasesGrid& grid = page->Grid();
  grid.selectRow(1);
  Click(*page, CSecondaryAliasesBasePage::kDeleteId);
  EXPECT_EQ(grid.DeletedRows(), (std::vector<CSecondaryAliasesGrid::AliasData>{{"room12", 1}}));
  EXPECT_EQ(grid.currentIndex().row(), 0);  // the row above
  ASSERT_TRUE(Apply());
  EXPECT_EQ(sender.With(DB_ADDNEW),
            (std::vector<std::string>{"2000/5551/0", "2000/room12@example.org/4"}));
  EXPECT_TRUE(sender.With(DB_DELETE).empty());

  // Deleting the rest: the server's rows of the node go as deletions.
  sender.sends.clear();
  grid.selectRow(0);
  Click(*page, CSecondaryAliasesBasePage::kDeleteId);
  grid.selectRow(0);
  Click(*page, CSecondaryAliasesBasePage::kDeleteId);
  EXPECT_EQ(grid.GetRowCount(), 0);
  ASSERT_TRUE(Apply());
  EXPECT_EQ(sender.With(DB_DELETE), (std::vector<std::string>{"2000/5551/0", "2000/room12/1",
                                                              "2000/room12@example.org/4"}));
  EXPECT_TRUE(sender.With(DB_ADDNEW).empty());
}

TEST_F(AdditionalIDsPage, AnApplyOfAnotherPageSendsNoListThePageDidNotChange) {
  CAdditionalIDsPage* page = Open(Nodes({"2000"}));
  ASSERT_NE(page, nullptr);
  page->SetDirty(31);  // some other change of the sheet
  ASSERT_TRUE(Apply());
  EXPECT_TRUE(sender.With(DB_ADDNEW).empty());
  EXPECT_TRUE(sender.With(DB_DELETE).empty());
}

TEST_F(AdditionalIDsPage, SeveralNodesOrATemplateGiveAnEmptyReadOnlyGrid) {
  for (const CNodeSelection& selection : {Nodes({"2000", "2001"}), Nodes({"2002"})}) {
    SCOPED_TRACE(selection.GetCount());
    CAdditionalIDsPage* page = Open(selection);
    ASSERT_NE(page, nullptr);
    CSecondaryAliasesGrid& grid = page->Grid();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_TRUE(grid.IsReadOnly());
    EXPECT_TRUE(grid.isEnabled());
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(page->control(CSecondaryAliasesBasePage::kAddId)->isEnabled());
    EXPECT_FALSE(page->control(CSecondaryAliasesBasePage::kDeleteId)->isEnabled());
    Click(*page, CSecondaryAliasesBasePage::kAddId);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_FALSE(sheet->HasUnappliedChanges());
  }
}

TEST_F(AdditionalIDsPage, FollowsAliasChangesTheServerAnnounces) {
  CAdditionalIDsPage* page = Open(Nodes({"2000"}));
  ASSERT_NE(page, nullptr);
  CDatabaseMsg msg;
  CBaseData* aliases = msg.AddEmptyTableCopy(server.GetTable(94));
  aliases->AddRecord();
  aliases->SetText("Number", "2000");
  aliases->SetText("Alias", "5559");
  aliases->SetByte("AliasType", 0);
  aliases->BuildKeys(true);
  std::vector<uint8_t> bytes = kdtest::Wire(msg, DB_ADDNEW);
  ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
  sheet->OnDocumentUpdate(HINT_DB_BEFORE, &server);
  ASSERT_TRUE(server.ApplyLastMessage());
  sheet->OnDocumentUpdate(HINT_DB_AFTER, &server);
  EXPECT_EQ(page->Grid().GetRowCount(), 4);
  EXPECT_EQ(page->Grid().GetAliasText(4), "5559");
}

TEST_F(AdditionalIDsPage, AppliesToNodesOfOneServerNotUnderAnAccordMcu) {
  // A node under an Accord MCU (server kind bit 35) is refused; so is a selection across
  // servers. Under another MCU (bit 30) it is offered.
  docfixture::CServerFixture f;
  f.Admin("9001", 3)
      .Node({.number = "9001", .description = "admin", .mask = 0x1})
      .Node({.number = "1500", .mask = 1ull << 35})
      .Node({.number = "1600", .mask = 1ull << 30})
      .Node({.number = "2500", .parent = "1500"})
      .Node({.number = "2700", .parent = "1600"})
      .Node({.number = "2600"});
  CKernelData mine, other;
  ASSERT_TRUE(f.Load(mine, "9001"));
  ASSERT_TRUE(f.Load(other, "9001"));
  CAdditionalIDsPage page;
  CNodeSelection plain, underParent, across;
  plain.Add(kDesktop, "2600", &mine);
  plain.Add(kDesktop, "2700", &mine);
  underParent.Add(kDesktop, "2500", &mine);
  across.Add(kDesktop, "2600", &mine);
  across.Add(kDesktop, "2600", &other);
  EXPECT_TRUE(page.IsApplicable(plain));
  EXPECT_FALSE(page.IsApplicable(underParent));
  EXPECT_FALSE(page.IsApplicable(across));
  // The page set offers it by the node pages' rule; the sheet, asking the page, leaves it out.
  for (const CNodeSelection* selection : {&plain, &underParent}) {
    const CPageSet set = BuildPageSet(*selection);
    CMultiPropertySheet sheet(nullptr);
    sheet.LoadPages(*selection, set, kNoCategory, false);
    const bool offered = std::any_of(set.categories.begin(), set.categories.end(), [](auto& e) {
      return std::count(e.pageClasses.begin(), e.pageClasses.end(), CAdditionalIDsPage::kClassName);
    });
    EXPECT_TRUE(offered);
    EXPECT_EQ(sheet.FindPage(CAdditionalIDsPage::kClassName) != nullptr, selection == &plain);
  }
}

TEST_F(AdditionalIDsPage, ANewHuntingGroupStartsWithItsNameAsAnH323Id) {
  const uint64_t huntingGroup = 0x20000;  // the server's kind of a hunting group
  ASSERT_EQ(KindItemType(uint32_t(huntingGroup), 0), ITEM_HUNTING_GROUP);
  // The new node's row, as the document puts it into the server's tables while the
  // new-item sheet is open.
  docfixture::CServerFixture f;
  f.Admin("9001", 3)
      .Node({.number = "9001", .description = "admin", .mask = 0x1})
      .Node({.number = "7000", .description = "Sales", .mask = huntingGroup})
      .SecondaryAlias("9001", "boss", 1);
  CKernelData withNew;
  ASSERT_TRUE(f.Load(withNew, "9001"));
  CDatabaseMsg newRows;
  CBaseData* nodes = withNew.GetTable(kNodeBaseTableId);
  CBaseData* newNodes = newRows.AddEmptyTableCopy(nodes);
  newNodes->AddRecord(withNew.FindRecord("7000", kNodeBaseTableId),
                      KeyImageOfText(*nodes, "7000").data());

  CNodeSelection selection;
  selection.Add(ITEM_HUNTING_GROUP, "7000", &withNew);
  sheet = std::make_unique<CMultiPropertySheet>(nullptr);
  sheet->SetPageSets(&pageSets);
  sheet->SetChangeSender(&sender);
  sheet->replayHeldMessages = [] {};
  sheet->SetNewItems(&newRows);
  sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
  sheet->SetActivePage(0);
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
  auto* page = dynamic_cast<CAdditionalIDsPage*>(sheet->FindPage(CAdditionalIDsPage::kClassName));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Rows(page->Grid()), std::vector<std::string>{"Sales/H.323 ID"});
  EXPECT_TRUE(page->IsDirty(CSecondaryAliasesBasePage::kListBit));

  // Coming back to the page keeps what the user added.
  Click(*page, CSecondaryAliasesBasePage::kAddId);
  SetCell(page->Grid(), 2, 1, "7001");
  page->OnSetActive();
  EXPECT_EQ(Rows(page->Grid()), (std::vector<std::string>{"Sales/H.323 ID", "7001/E.164"}));

  // Another page gives the new node another Number: the list follows it.
  CBaseData* edited = sheet->GetUpdates().FindTableById(kNodeBaseTableId);
  ASSERT_NE(edited, nullptr);
  const int at = edited->FindIndexByKey(KeyImageOfText(*edited, "7000").data());
  ASSERT_GE(at, 0);
  ASSERT_TRUE(edited->SetFieldAt(at, edited->GetFieldIndex("Number"), "7100", 4));

  ASSERT_TRUE(sheet->WizardFinish());
  ASSERT_GE(sender.sends.size(), 2u);
  EXPECT_EQ(sender.sends[0].action, DB_CREATENEW);
  EXPECT_EQ(sender.With(DB_ADDNEW), (std::vector<std::string>{"7100/Sales/1", "7100/7001/0"}));
  sheet.reset();
}

}  // namespace
