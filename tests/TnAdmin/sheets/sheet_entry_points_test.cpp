// The document's sheet entry points on the offscreen platform, over the page table with its
// placeholder pages: the modeless sheet of a selection (titles, categories, the page asked
// for), the members' sheet of administrative groups, the new-item wizard's tab titles, the
// question before a selection changes, and the context menu's numbered pages.

#include "CAdminDoc.h"
#include "CMultiPropertySheet.h"
#include "PageTableSheets.h"
#include "CPropertySheetHost.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "PageCategories.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint64_t kGatewayMask = 0x80000000ull;
constexpr uint64_t kAdminGroupMask = 0x40000ull;
constexpr uint64_t kQuillMask = 1ull << 32;

class SheetEntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    sheets.Install();
    doc = std::make_unique<CAdminDoc>();
    doc->AddServer(std::make_unique<CKernelData>());
    server = doc->GetServer(0);
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12"})
        .Node({.number = "2001", .description = "Room 14"})
        .Node({.number = "2002", .description = "Lab"})
        .Node({.number = "3000", .description = "Gateway", .mask = kGatewayMask})
        .Node({.number = "4000", .description = "Board Room", .mask = kQuillMask})
        .Node({.number = "5000", .description = "Sales", .mask = kAdminGroupMask})
        .Node({.number = "5001", .description = "Support", .mask = kAdminGroupMask})
        .AdministrativeGroup("5000", "2000")
        .AdministrativeGroup("5000", "2001")
        .AdministrativeGroup("5001", "2002");
    ASSERT_TRUE(f.Load(*server, "9001"));
  }
  void TearDown() override {
    doc.reset();  // closes the sheet
    sheets.Remove();
  }
  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers)
      selection.Add(NodeItemTypeByNumber(server, number), number, server);
    return selection;
  }
  CMultiPropertySheet* Sheet() { return CPropertySheetHost::SheetOf(*doc); }
  std::string ActiveClass() {
    CItemPropertyPage* page = Sheet()->GetItemPage(Sheet()->GetActiveIndex());
    return page ? page->GetRuntimeClass() : std::string();
  }

  PageTableSheets sheets;
  std::unique_ptr<CAdminDoc> doc;
  CKernelData* server = nullptr;
};

TEST_F(SheetEntryPoints, TheModelessSheetIsTitledByItsSelectionAndFollowsIt) {
  doc->ShowPropertySheet(Nodes({"2000", "2001", "2002"}), true, PAGECAT_NONE, {}, true);
  CMultiPropertySheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  EXPECT_EQ(sheet->windowTitle(), "Desktop Properties (3 Items)");
  // A categorised set opens at its first category, first page.
  EXPECT_EQ(sheet->GetCurrentCategory(), PAGECAT_GENERAL);
  EXPECT_EQ(ActiveClass(), "CGeneralPage");
  EXPECT_EQ(sheet->Tabs()->tabText(0), "General");
  EXPECT_EQ(sheet->PageCount(), 12);

  // The same sheet follows the selection.
  doc->RefreshPropertySheet(Nodes({"2000", "3000"}));
  EXPECT_EQ(Sheet(), sheet);
  EXPECT_TRUE(sheet->isEnabled());
  EXPECT_EQ(sheet->windowTitle(), "Properties (2 Items)");
  doc->RefreshPropertySheet(Nodes({"2000"}));
  EXPECT_EQ(sheet->windowTitle(), "Room 12 Properties (Desktop)");

  // Non-registered devices are dropped first: nothing is left to show.
  CNodeSelection devices;
  devices.Add(ITEM_NONREGISTERED, "7000", server);
  devices.Add(ITEM_NONREGISTERED, "7001", server);
  doc->ShowPropertySheet(devices, true, PAGECAT_NONE, {}, true);
  EXPECT_EQ(Sheet(), sheet);
  EXPECT_EQ(sheet->PageCount(), 1);
  EXPECT_EQ(sheet->NoPagesText(), LoadResString(1011));

  // Closing the sheet lets the document forget it; a refresh then opens nothing.
  sheet->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(doc->GetPropertySheet(), nullptr);
  doc->RefreshPropertySheet(Nodes({"2000"}));
  EXPECT_EQ(doc->GetPropertySheet(), nullptr);
}

TEST_F(SheetEntryPoints, AFirstItemWhosePagesAllRefuseShowsNoProperties) {
  docfixture::CServerFixture monitor;
  monitor.Admin("9001", 1).Node({.number = "9001", .mask = 0x1}).Node({.number = "2000"});
  ASSERT_TRUE(monitor.Load(*server, "9001"));
  doc->ShowPropertySheet(Nodes({"2000"}), true, PAGECAT_NONE, {}, true);
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Sheet()->PageCount(), 1);
  EXPECT_EQ(Sheet()->NoPagesText(), LoadResString(1011));
}

TEST_F(SheetEntryPoints, APageAskedForOpensAtItsCategory) {
  // Row 4 of a desktop's set is the network category (0, 2, 4, 5, 6 ...); its page 3 the
  // login page.
  doc->ShowPropertiesAtPage(Nodes({"2000"}), 4, 3);
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Sheet()->GetCurrentCategory(), PAGECAT_NETWORK);
  EXPECT_EQ(ActiveClass(), "CCommunicationLoginPage");
  EXPECT_EQ(Sheet()->Tabs()->tabText(Sheet()->GetActiveIndex()), "Login");

  // Past the end of the set: nothing changes.
  doc->ShowPropertiesAtPage(Nodes({"2000"}), 40, 0);
  EXPECT_EQ(Sheet()->GetCurrentCategory(), PAGECAT_NETWORK);
  // A class not in the category asked for: the first page of the category reached.
  doc->ShowPropertySheet(Nodes({"2000"}), true, PAGECAT_CALLS, "CGeneralPage", true);
  EXPECT_EQ(Sheet()->GetCurrentCategory(), PAGECAT_CALLS);
  EXPECT_EQ(ActiveClass(), "CIncomingCallsPage");

  // A category chosen in the bar: the document shows its sheet again there (its warnings
  // start over as on every showing).
  Sheet()->SetWarning(WARN_NEXT_CALL, kWarningShown);
  Sheet()->OnCategoryChanged(PAGECAT_TELEPHONY);
  EXPECT_EQ(Sheet()->GetCurrentCategory(), PAGECAT_TELEPHONY);
  EXPECT_EQ(ActiveClass(), "CTelephonyPhoneNumbersPage");
  EXPECT_EQ(Sheet()->GetWarning(WARN_NEXT_CALL), kWarningNotChecked);
}

TEST_F(SheetEntryPoints, MembersOfAdministrativeGroupsGetTheirOwnSheet) {
  const CNodeSelection groups = Nodes({"5000", "5001"});
  EXPECT_TRUE(doc->CanShowPropertiesOfView(groups));
  EXPECT_FALSE(doc->CanShowPropertiesOfView(Nodes({"5000", "2000"})));
  doc->ShowPropertiesOfView(groups, -1, -1);
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Sheet()->windowTitle(), "Desktop Properties (3 Items)");
  EXPECT_EQ(Sheet()->m_selection.GetCount(), 3);
  EXPECT_EQ(ActiveClass(), "CGeneralPage");
  // At a page of the members' set.
  doc->ShowPropertiesOfView(groups, 1, 0);
  EXPECT_EQ(Sheet()->GetCurrentCategory(), PAGECAT_CONVERSATION);
  EXPECT_EQ(ActiveClass(), "CConversationVideoPage");
}

TEST_F(SheetEntryPoints, PendingChangesAreAskedAboutBeforeTheSelectionChanges) {
  zlmtest::FakeUserInteraction user;
  EXPECT_TRUE(doc->ConfirmPendingSheetChanges());  // no sheet
  doc->ShowPropertySheet(Nodes({"2000", "2001"}), true, PAGECAT_NONE, {}, true);
  CMultiPropertySheet* sheet = Sheet();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  EXPECT_TRUE(doc->ConfirmPendingSheetChanges());  // nothing unapplied
  EXPECT_TRUE(user.boxes.empty());

  sheet->GetItemPage(0)->SetModified(true);
  ASSERT_TRUE(sheet->HasUnappliedChanges());
  user.ScriptAnswers({IDCANCEL, IDNO});
  EXPECT_FALSE(doc->ConfirmPendingSheetChanges());
  EXPECT_TRUE(doc->ConfirmPendingSheetChanges());
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1042));

  // Another category asks too; Cancel keeps the current one.
  user.ScriptAnswers({IDCANCEL});
  sheet->OnCategoryChanged(PAGECAT_NETWORK);
  EXPECT_EQ(sheet->GetCurrentCategory(), PAGECAT_GENERAL);
  ASSERT_EQ(user.boxes.size(), 3u);
  EXPECT_EQ(user.boxes[2].text, LoadResString(1042));

  // So does a page of another category asked for from the context menu.
  user.ScriptAnswers({IDCANCEL});
  doc->ShowPropertiesAtPage(Nodes({"2000", "2001"}), 4, 0);
  EXPECT_EQ(sheet->GetCurrentCategory(), PAGECAT_GENERAL);
  EXPECT_TRUE(sheet->HasUnappliedChanges());
  ASSERT_EQ(user.boxes.size(), 4u);
  user.ScriptAnswers({IDNO});
  doc->ShowPropertiesAtPage(Nodes({"2000", "2001"}), 4, 0);
  EXPECT_EQ(sheet->GetCurrentCategory(), PAGECAT_NETWORK);
  EXPECT_EQ(user.boxes.size(), 5u);
}

TEST_F(SheetEntryPoints, TheNewItemWizardTitlesItsTabs) {
  std::string tab;
  int pages = 0;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<CMultiPropertySheet*>(QApplication::activeModalWidget());
    if (sheet == nullptr) return;
    tab = sheet->Tabs()->tabText(0).toStdString();
    pages = sheet->PageCount();
    sheet->reject();
  });
  CDatabaseMsg rows;
  EXPECT_FALSE(doc->ShowNewItemSheet(server, rows, "2100", ITEM_H323_ENDPOINT, false));
  EXPECT_EQ(tab, "New H.323 End Point - General Properties");
  // The endpoint's pages but Status: a node being created has no logons to show.
  EXPECT_EQ(pages, 11);
  // Without a name there is no wizard.
  EXPECT_FALSE(doc->ShowNewItemSheet(server, rows, "", ITEM_H323_ENDPOINT, false));
}

TEST_F(SheetEntryPoints, TheContextMenuNumbersTheSelectionsPages) {
  const CNodeSelection desktop = Nodes({"2000"});
  CMenuModel* menu = doc->BuildContextMenu(desktop);
  ASSERT_NE(menu, nullptr);
  const CMenuModel* property = nullptr;
  for (const CMenuModel& item : menu->items)
    if (item.kind == CMenuModel::Kind::Popup && item.text == "Property") property = &item;
  ASSERT_NE(property, nullptr);
  // One pop-up per category, captioned by it; numbered entries from 34400 + 20 x category row.
  ASSERT_EQ(property->items.size(), 8u);  // 0, 2, 4, 5, 6, 7, 8, 9
  EXPECT_EQ(property->items[0].text, LoadResString(GetPageCategoryStringId(PAGECAT_GENERAL)));
  ASSERT_EQ(property->items[0].items.size(), 12u);
  EXPECT_EQ(property->items[0].items[0].text, "&1. General");
  EXPECT_EQ(property->items[0].items[0].id, 34400u);
  EXPECT_EQ(property->items[0].items[9].text, "1&0. H.323/SIP Parameters");
  EXPECT_EQ(property->items[0].items[11].text, "Additional IDs");
  const CMenuModel& network = property->items[4];
  EXPECT_EQ(network.text, LoadResString(GetPageCategoryStringId(PAGECAT_NETWORK)));
  ASSERT_EQ(network.items.size(), 4u);
  EXPECT_EQ(network.items[3].text, "&4. Login");
  const unsigned chosen = network.items[3].id;
  EXPECT_EQ(chosen, 34400u + 4 * 20 + 3);
  doc->DestroyContextMenu();

  // Choosing it, as the main view does, opens the sheet there.
  doc->ShowPropertiesAtPage(desktop, int(chosen - 34400) / 20, int(chosen - 34400) % 20);
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Sheet()->GetCurrentCategory(), PAGECAT_NETWORK);
  EXPECT_EQ(ActiveClass(), "CCommunicationLoginPage");

  // Administrative groups get the members' pages after "Member Properties".
  menu = doc->BuildContextMenu(Nodes({"5000"}));
  ASSERT_NE(menu, nullptr);
  bool members = false;
  for (const CMenuModel& item : menu->items)
    members = members || (item.kind == CMenuModel::Kind::Popup && item.text == "Member Property" &&
                          !item.items.empty() && !item.items[0].items.empty() &&
                          item.items[0].items[0].id == 34100u);
  EXPECT_TRUE(members);
  doc->DestroyContextMenu();
}

// A picture of a Quill's sheet, categorised, for a person to look at.
TEST_F(SheetEntryPoints, ScreenshotOfAQuillSheet) {
  doc->ShowPropertySheet(Nodes({"4000"}), true, PAGECAT_NONE, {}, true);
  CMultiPropertySheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  EXPECT_EQ(sheet->windowTitle(), "Board Room Properties (Quill)");
  EXPECT_EQ(sheet->GetCurrentCategory(), PAGECAT_GENERAL);
  QCoreApplication::processEvents();
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/sheet_quill.png");
  ASSERT_TRUE(sheet->grab().save(path));
  std::printf("%s\n", qPrintable(path));
}

}  // namespace
