// End to end: the console document logged in to the stand-in server, the General page of a
// demo endpoint opened through the document's entry point over the page table. A new number
// and description go out as one update under the node's old key; the server carries the
// node's H323 and SecondaryAliases rows to the new Number, and the sheet follows the rename.

#include "CGeneralPage.h"
#include "CMainTreeModel.h"
#include "SheetServerTest.h"

#include "CStaticLink.h"
#include "data/CBaseData.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

constexpr int16_t kH323 = 49;
constexpr int16_t kAliases = 94;

class GeneralPageEndToEnd : public SheetServerTest {
 protected:
  GeneralPageEndToEnd() { address = "127.0.0.21"; }
  static std::vector<std::string> AliasesOf(CKernelData* server, const std::string& number) {
    std::vector<std::string> aliases;
    const CBaseData* table = server->GetTable(kAliases);
    for (int r = 0; table && r < table->GetRecordCount(); ++r)
      if (CKernelData::RowText(table, table->GetRecord(r), "Number") == number)
        aliases.push_back(CKernelData::RowText(table, table->GetRecord(r), "Alias"));
    return aliases;
  }
};

TEST_F(GeneralPageEndToEnd, ANewNumberAndDescriptionReachTheServerAndTheSheetFollows) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CMainView& view = AttachMainView(doc);
  CKernelData* server = LogIn(doc);
  ASSERT_NE(server, nullptr);

  // The node gets an additional ID, so that its rows of table 94 can be seen to follow.
  {
    CDatabaseMsg add;
    CBaseData* table = add.CloneTableById(*server->GetTables(), kAliases);
    ASSERT_NE(table, nullptr);
    table->AddRecord();
    table->SetText("Number", "2000");
    table->SetText("Alias", "desk-2000");
    table->SetByte("AliasType", 1);
    table->BuildKeys(true);
    ASSERT_TRUE(server->SendDBMessage(add, DB_ADDNEW, 1029));
    ASSERT_TRUE(PumpUntil([&] { return !AliasesOf(server, "2000").empty(); }));
  }

  auto treeItems = [&](const char* number) {
    std::vector<CTreeItem*> items;
    view.Tree().FindItem(view.Tree().FindServerItem(server), number, 0, server, -1, true, &items);
    return items;
  };
  const size_t places = treeItems("2000").size();
  ASSERT_GE(places, 1u);

  auto* page = OpenPage<CGeneralPage>(doc, server, "2000");
  ASSERT_NE(page, nullptr) << "the General page took its placeholder's place";
  auto* number = page->Control<QLineEdit>(CGeneralPage::IDC_NUMBER);
  auto* description = page->Control<QLineEdit>(CGeneralPage::IDC_DESCRIPTION);
  ASSERT_EQ(number->text(), "2000");
  const std::string oldTitle = sheet->windowTitle().toStdString();

  ASSERT_EQ(zlm->Control("clear"), "OK");
  number->setFocus();
  number->selectAll();
  QTest::keyClicks(number, "2950");
  description->setFocus();
  description->selectAll();
  QTest::keyClicks(description, "Board room");
  ASSERT_TRUE(sheet->ApplyNow()) << (user.boxes.empty() ? "" : user.boxes.back().text);
  const std::string recorded = zlm->Control("recorded");
  // One update: the node row and its H323 row (the mirrored E.164 alias), both under 2000.
  EXPECT_NE(recorded.find("[change 2 "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change tables 76:1 49:1]"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change keys 76:2000 49:2000]"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("[change 1 "), std::string::npos) << recorded;

  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("2950", kNodeBaseTableId) != nullptr; }));
  EXPECT_EQ(server->FindRecord("2000", kNodeBaseTableId), nullptr);
  EXPECT_EQ(CKernelData::RowText(server->GetTable(kNodeBaseTableId),
                                 server->FindRecord("2950", kNodeBaseTableId), "Description"),
            "Board room");
  // The H323 row went with the Number and took the mirrored E.164 alias.
  const uint8_t* alias = server->FindRecord("2950", kH323);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(CKernelData::RowText(server->GetTable(kH323), alias, "Alias"), "2950");
  EXPECT_EQ(server->FindRecord("2000", kH323), nullptr);
  EXPECT_EQ(AliasesOf(server, "2950"), std::vector<std::string>{"desk-2000"});
  EXPECT_TRUE(AliasesOf(server, "2000").empty());

  // The tree shows the node under its new Number and name in every place it had.
  ASSERT_TRUE(PumpUntil([&] { return treeItems("2950").size() == places; }));
  EXPECT_TRUE(treeItems("2000").empty());
  EXPECT_NE(treeItems("2950").front()->caption.find("Board room"), std::string::npos)
      << treeItems("2950").front()->caption;

  // The sheet follows the rename: its selection, its page and its title.
  ASSERT_TRUE(PumpUntil([&] { return sheet->windowTitle().toStdString() != oldTitle; }));
  EXPECT_EQ(sheet->m_selection.GetKey(0), "2950");
  EXPECT_NE(sheet->windowTitle().toStdString().find("Board room"), std::string::npos)
      << sheet->windowTitle().toStdString();
  EXPECT_EQ(number->text(), "2950");
  EXPECT_EQ(description->text(), "Board room");
  EXPECT_FALSE(sheet->HasUnappliedChanges());

  // The link shows the sheet again at the Additional IDs page, whichever page is registered
  // under that class.
  auto* link = page->Control<CStaticLink>(CGeneralPage::IDC_ADDITIONAL_IDS_LINK);
  ASSERT_TRUE(link->isEnabled());
  QTest::mouseClick(link, Qt::LeftButton);
  sheet = CPropertySheetHost::SheetOf(doc);
  ASSERT_NE(sheet, nullptr);
  CItemPropertyPage* active = sheet->GetItemPage(sheet->GetActiveIndex());
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetRuntimeClass(), "CAdditionalIDsPage");
  EXPECT_EQ(sheet->m_selection.GetKey(0), "2950");
}

}  // namespace
