// The console's sheet services install the page table's sheets for every document while they
// live: a desktop's context menu then carries the numbered "Property" pages and the document
// opens its sheet; once they are gone neither does.

#include "CAdminDoc.h"
#include "CConsoleSheetServices.h"
#include "CMultiPropertySheet.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool HasPropertyPages(CAdminDoc& doc, const CNodeSelection& selection) {
  CMenuModel* menu = doc.BuildContextMenu(selection);
  bool found = false;
  for (const CMenuModel& item : menu ? menu->items : std::vector<CMenuModel>{})
    found = found || (item.kind == CMenuModel::Kind::Popup && item.text == "Property");
  doc.DestroyContextMenu();
  return found;
}

TEST(SheetServices, InstallThePageTableSheetsWhileTheyLive) {
  RegisterConsoleStrings();
  auto doc = std::make_unique<CAdminDoc>();
  doc->AddServer(std::make_unique<CKernelData>());
  CKernelData* server = doc->GetServer(0);
  docfixture::CServerFixture f;
  f.Admin("9001", 3).Node({.number = "9001", .mask = 0x1}).Node({.number = "2000"});
  ASSERT_TRUE(f.Load(*server, "9001"));
  CNodeSelection desktop;
  desktop.Add(ITEM_DESKTOP, "2000", server);

  {
    CConsoleSheetServices services(nullptr);
    ASSERT_NE(CAdminDoc::GetPropertyPageSets(), nullptr);
    ASSERT_NE(CAdminDoc::GetPropertySheetHost(), nullptr);
    EXPECT_TRUE(HasPropertyPages(*doc, desktop));
    doc->ShowPropertySheet(desktop, true, 21, {}, true);
    auto* sheet = dynamic_cast<CMultiPropertySheet*>(doc->GetPropertySheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_GT(sheet->PageCount(), 1);
    sheet->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(doc->GetPropertySheet(), nullptr);
  }
  EXPECT_EQ(CAdminDoc::GetPropertyPageSets(), nullptr);
  EXPECT_EQ(CAdminDoc::GetPropertySheetHost(), nullptr);
  EXPECT_FALSE(HasPropertyPages(*doc, desktop));
  doc->ShowPropertySheet(desktop, true, 21, {}, true);
  EXPECT_EQ(doc->GetPropertySheet(), nullptr);
}

}  // namespace
