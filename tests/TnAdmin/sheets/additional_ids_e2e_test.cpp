// End to end: the console document logged in to the stand-in server, the property sheet of
// one node opened through the document over the page table, its Additional IDs page. Each
// apply sends the node's whole list as one addition and no deletion; the stand-in takes it as
// the node's new list, so after one alias is removed and another added the console holds
// exactly the new list, live and again after a reload.

#include "CAdditionalIDsPage.h"
#include "FakeUserInteraction.h"
#include "PageCategories.h"
#include "SheetServerTest.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace admindoc;

class AdditionalIDsEndToEnd : public SheetServerTest {
 protected:
  AdditionalIDsEndToEnd() { address = "127.0.0.22"; }
  // The node's aliases in the console's tables, as "alias/type".
  static std::set<std::string> Aliases(CKernelData* server, const std::string& number) {
    std::set<std::string> out;
    const CBaseData* table = server->GetTable(94);
    for (int i = 0; table && i < table->GetRecordCount(); ++i) {
      const uint8_t* row = table->GetRecord(i);
      if (CKernelData::RowText(table, row, "Number") != number) continue;
      out.insert(CKernelData::RowText(table, row, "Alias") + "/" +
                 std::to_string(CKernelData::RowInt(table, row, "AliasType")));
    }
    return out;
  }
  static std::set<std::string> Rows(CSecondaryAliasesGrid& grid) {
    std::set<std::string> rows;
    for (int r = 1; r <= grid.GetRowCount(); ++r)
      rows.insert(grid.GetAliasText(r) + "/" + grid.GetTypeText(r));
    return rows;
  }
  static void AddRow(CAdditionalIDsPage& page, const char* alias, const char* type) {
    page.Control<QPushButton>(CSecondaryAliasesBasePage::kAddId)->click();
    CSecondaryAliasesGrid& grid = page.Grid();
    const int row = grid.GetRowCount() - 1;
    grid.Model()->item(row, 0)->setText(QString::fromUtf8(alias));
    grid.Model()->item(row, 1)->setText(QString::fromUtf8(type));
  }
  // The node's sheet, on its Additional IDs page.
  CAdditionalIDsPage* OpenPage(CAdminDoc& doc, CKernelData* server, const char* number) {
    const uint8_t* row = server->FindRecord(number, kNodeBaseTableId);
    if (row == nullptr) return nullptr;
    CNodeSelection selection;
    selection.Add(NodeItemType(row, server), number, server);
    doc.ShowPropertySheet(selection, true, PAGECAT_NONE, {}, true);
    CMultiPropertySheet* sheet = CPropertySheetHost::SheetOf(doc);
    if (sheet == nullptr || !QTest::qWaitForWindowExposed(sheet)) return nullptr;
    for (int i = 0; i < sheet->PageCount(); ++i) {
      if (auto* page = dynamic_cast<CAdditionalIDsPage*>(sheet->GetItemPage(i))) {
        sheet->SetActivePage(i);
        return page->IsCreated() ? page : nullptr;
      }
    }
    return nullptr;
  }
};

TEST_F(AdditionalIDsEndToEnd, AnAliasAddedAndAnotherRemovedLeaveExactlyTheNewList) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc);
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->GetAdminLevel(), 3);
  ASSERT_TRUE(Aliases(server, "2000").empty());

  CAdditionalIDsPage* page = OpenPage(doc, server, "2000");
  ASSERT_NE(page, nullptr);
  CMultiPropertySheet* sheet = CPropertySheetHost::SheetOf(doc);
  EXPECT_EQ(page->Grid().GetRowCount(), 0);
  AddRow(*page, "98765", "E.164");
  AddRow(*page, "lab-e2e", "H.323 ID");
  ASSERT_TRUE(sheet->ApplyNow());
  EXPECT_TRUE(user.boxes.empty());
  const std::set<std::string> first{"98765/0", "lab-e2e/1"};
  ASSERT_TRUE(PumpUntil([&] { return Aliases(server, "2000") == first; }));
  // The rows the server announced refreshed the page.
  ASSERT_TRUE(PumpUntil([&] { return page->Grid().GetRowCount() == 2; }));

  // One removed, another added: one addition of the whole list, no deletion.
  ASSERT_EQ(zlm->Control("clear"), "OK");
  CSecondaryAliasesGrid& grid = page->Grid();
  for (int r = 1; r <= grid.GetRowCount(); ++r)
    if (grid.GetAliasText(r) == "98765") grid.selectRow(r - 1);
  page->Control<QPushButton>(CSecondaryAliasesBasePage::kDeleteId)->click();
  AddRow(*page, "98766", "E.164");
  ASSERT_TRUE(sheet->ApplyNow());
  EXPECT_TRUE(user.boxes.empty());
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("[change tables 94:2]"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("[change 3 "), std::string::npos) << recorded;
  const std::set<std::string> second{"98766/0", "lab-e2e/1"};
  ASSERT_TRUE(PumpUntil([&] { return Aliases(server, "2000") == second; }))
      << Aliases(server, "2000").size();
  ASSERT_TRUE(PumpUntil([&] { return Rows(page->Grid()).size() == 2; }));
  EXPECT_EQ(Rows(page->Grid()), (std::set<std::string>{"98766/E.164", "lab-e2e/H.323 ID"}));

  // A reload brings exactly the new list.
  CNodeSelection serverItem;
  serverItem.Add(ITEM_SERVER, "", server);
  doc.RefreshServers(serverItem);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  EXPECT_EQ(Aliases(server, "2000"), second);
  page = OpenPage(doc, server, "2000");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Rows(page->Grid()), (std::set<std::string>{"98766/E.164", "lab-e2e/H.323 ID"}));
  doc.SetPropertySheet(nullptr);
}

}  // namespace
