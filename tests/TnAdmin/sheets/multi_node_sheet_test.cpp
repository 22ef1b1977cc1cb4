// The multi-node sheet on the offscreen platform over a server loaded from the document's
// fixture: database messages are handed to the sheet with the hints the document gives
// around a merge (6 before, 7 after).

#include "CAdminDoc.h"
#include "CMultiPropertySheet.h"
#include "CNoPagesDescPage.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "DocumentHints.h"
#include "FakeUserInteraction.h"
#include "CXRIPEdit.h"
#include "ItemNames.h"
#include "QtTestHelpers.h"
#include "SheetTestSupport.h"

#include "util/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace sheettest;

// Load gives node 2002 the mask 0x100000000, which is 0x1 shifted up by 32 bits; that 1 is the
// second argument of kQuill, the type Nodes uses for 2002.
const ItemType kDesktop = KindItemType(0x200, 0);
const ItemType kQuill = KindItemType(0, 0x1);

// Tests run one sheet over an in-memory server. Open builds the sheet from a selection, the
// Deliver helpers merge a message into the server and tell the sheet before and after, and the
// recording sender keeps what an apply would send, so no server process is involved.
class MultiNodeSheet : public ::testing::Test {
 protected:
  // Strings and page classes are registered before a sheet is built, because LoadPages names pages
  // by class and the tests compare against loaded strings. Level 3 lets the user edit; tests that
  // need another level load again or deliver a change.
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterTestPages();
    Load(3);
  }
  // The rows are chosen for merging: 2000, 2001 and 2002 share one address but have different
  // descriptions, and fob is true on 2000 and false on 2001. 2003 stays out of the ordinary
  // selections, so it can serve as the unrelated node or as the new one.
  void Load(uint8_t level) {
    docfixture::CServerFixture f;
    f.Admin("9001", level)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12", .ip = "10.0.0.1", .fob = true})
        .Node({.number = "2001", .description = "Room 14", .ip = "10.0.0.1", .fob = false})
        .Node({.number = "2002", .description = "Lab", .mask = 0x100000000ull, .ip = "10.0.0.1"})
        .Node({.number = "2003", .description = "Spare"});
    // A fatal failure leaves just this function. When the call came from SetUp, gtest then skips
    // the test body.
    ASSERT_TRUE(f.Load(server, "9001"));
  }
  // Keys keep the order of the list, which the tests rely on when they compare Keys() and m_names.
  // Each entry also carries the server pointer, so the same number on two servers makes two
  // different entries.
  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers)
      selection.Add(std::string(number) == "2002" ? kQuill : kDesktop, number, &server);
    return selection;
  }
  // Builds the sheet without a document. The page sets and the sender are handed over before
  // LoadPages, and a test that wants other pages or categories must change pageSets before it
  // calls Open. A second call replaces and destroys the earlier sheet.
  CMultiPropertySheet& Open(const CNodeSelection& selection) {
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    // With no document behind the sheet there are no held messages to replay, so the callback does
    // nothing.
    sheet->replayHeldMessages = [] {};
    sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
    sheet->show();
    // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this one
    // returns a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    return *sheet;
  }
  // Gives null when the sheet has no such page, which the tests use to prove that a page is gone.
  // Ask again after a reload, since the page object may be another one.
  CDescriptionTestPage* Page() {
    return dynamic_cast<CDescriptionTestPage*>(sheet->FindPage(CDescriptionTestPage::kClassName));
  }
  // A database message merged as the document merges one, with its hints to the sheet.
  void Deliver(CDatabaseMsg& msg, int16_t action) {
    // The order matters: the message is parsed first, so that at the before hint the sheet can
    // look at it while the tables still hold the old rows; the after hint comes once the rows are
    // merged.
    std::vector<uint8_t> bytes = kdtest::Wire(msg, action);
    ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
    sheet->OnDocumentUpdate(HINT_DB_BEFORE, &server);
    ASSERT_TRUE(server.ApplyLastMessage());
    sheet->OnDocumentUpdate(HINT_DB_AFTER, &server);
  }
  // For a rename the node carries its new key in number and the former one in oldNumber; for a
  // deletion the number is enough.
  void DeliverNodes(const std::vector<kdtest::Node>& nodes, int16_t action) {
    CDatabaseMsg msg;
    kdtest::NodeTable(msg, nodes);
    Deliver(msg, action);
  }
  // Updates the row of 9001, the administrator Load logs in with, so the change affects the rights
  // of the user who has the sheet open.
  void DeliverLevel(uint8_t level) {
    CDatabaseMsg msg;
    kdtest::AddAdmin(msg, "9001", "", int8_t(level));
    Deliver(msg, DB_UPDATE);
  }

  // Members are destroyed in reverse order, so the sheet goes first, while the server, page sets
  // and sender it points to still exist. Keep sheet last.
  CKernelData server;
  TestPageSets pageSets;
  RecordingSender sender;
  std::unique_ptr<CMultiPropertySheet> sheet;
};

// Follows one edit through the sheet: differing values show as mixed, typing marks the field
// dirty, and Apply turns it into one row for each selected node in a single send.
TEST_F(MultiNodeSheet, ShowsMergedValuesAndSendsOnlyWhatTheUserChanged) {
  Open(Nodes({"2000", "2001", "2002"}));
  CDescriptionTestPage* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsCreated());
  EXPECT_EQ(sheet->windowTitle(), "Properties (3 Items)");
  auto* description = page->Control<QLineEdit>(kDescription);
  auto* busy = page->Control<QCheckBox>(kBusy);
  // "Room 12", "Room 14" and "Lab" differ, so the merged field shows the mixed text instead of one
  // of them.
  EXPECT_EQ(description->text(), "N/A");
  std::string address;
  EXPECT_TRUE(page->Control<CXRIPEdit>(kAddress)->GetAddress(address));
  EXPECT_EQ(address, "10.0.0.1");
  EXPECT_EQ(busy->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(sheet->HasUnappliedChanges());  // filling is no change

  // Selecting all first makes the typed text replace "N/A" rather than join it.
  description->selectAll();
  QTest::keyClicks(description, "Board room");
  EXPECT_TRUE(sheet->HasUnappliedChanges());
  sheet->Button(CQtPropertySheet::kIdApply)->click();
  ASSERT_EQ(sender.sends.size(), 1u);
  EXPECT_EQ(sender.sends[0].action, DB_UPDATE);
  // Table 76 with three records: one message covers the whole selection instead of one message for
  // each node.
  EXPECT_EQ(sender.sends[0].tables, std::vector<std::string>{"76:3"});
  EXPECT_EQ(sender.sends[0].keys, (std::vector<std::string>{"2000", "2001", "2002"}));
  EXPECT_EQ(page->GetDirtyMask(), 0u);
  EXPECT_FALSE(sheet->HasUnappliedChanges());
  EXPECT_EQ(sheet->GetUpdates().GetTableCount(), 0);

  // The box left indeterminate kept each node's own value, the address stayed out.
  sheet->GetUpdates().RemoveAll();
  // Calling OnOK directly goes past the sheet's Apply, so what the page writes stays in GetUpdates
  // and can be inspected. The dirty mask is 0 by now, so the page adds its table but no record.
  page->OnOK();
  EXPECT_EQ(sheet->GetUpdates().GetTableCount(), 1);
  EXPECT_EQ(sheet->GetUpdates().GetTable(0)->GetRecordCount(), 0) << "nothing dirty, no row";
}

// The mixed entry must be told from real ones by its data, not its text: a location named "N/A
// lab" has to survive when the mixed entry is dropped.
TEST_F(MultiNodeSheet, ARealNAItemStaysWhenTheUserPicksAnother) {
  Open(Nodes({"2000", "2001"}));
  CDescriptionTestPage* page = Page();
  auto* combo = page->Control<QComboBox>(kLocation);
  page->SelectComboByData(combo, kMultiMixed);
  // Three real locations plus the mixed entry make four; after the pick the count is back to
  // three.
  ASSERT_EQ(combo->count(), 4);
  combo->setCurrentIndex(2);
  // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test emits
  // it itself.
  emit combo->activated(2);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "N/A lab");
  EXPECT_EQ(combo->currentText(), "Stockholm");
}

// A refused check must stop the apply before OnOK runs on the page, and the edit must stay pending
// so the user can correct it and apply again.
TEST_F(MultiNodeSheet, ApplyChecksTheActivePageBeforeAnyPageApplies) {
  zlmtest::FakeUserInteraction user;
  Open(Nodes({"2000"}));
  CDescriptionTestPage* page = Page();
  page->requireText = true;
  auto* description = page->Control<QLineEdit>(kDescription);
  description->selectAll();
  // The text is deleted by a key press so that it counts as a user edit and leaves the sheet with
  // something to apply.
  QTest::keyClick(description, Qt::Key_Delete);
  ASSERT_TRUE(sheet->HasUnappliedChanges());
  sheet->Button(CQtPropertySheet::kIdApply)->click();
  EXPECT_TRUE(sender.sends.empty());
  EXPECT_EQ(page->oks, 0);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Please type a description.");
  EXPECT_TRUE(sheet->HasUnappliedChanges());
  QTest::keyClicks(description, "Board room");
  sheet->Button(CQtPropertySheet::kIdApply)->click();
  EXPECT_EQ(sender.sends.size(), 1u);
}

// While nodes remain, the sheet keeps its page and narrows it to them; when the last one goes, the
// page gives way to the placeholder.
TEST_F(MultiNodeSheet, DeletingSelectedNodesShrinksTheSelectionThenShowsNoProperties) {
  Open(Nodes({"2000", "2001", "2002"}));
  CDescriptionTestPage* page = Page();
  const int refreshes = page->refreshes;
  DeliverNodes({{.number = "2001"}}, DB_DELETE);
  EXPECT_EQ(sheet->m_selection.Keys(), (std::vector<std::string>{"2000", "2002"}));
  EXPECT_EQ(page->m_names, (std::vector<std::string>{"2000", "2002"}));
  EXPECT_GT(page->refreshes, refreshes);
  EXPECT_EQ(sheet->windowTitle(), "Properties (2 Items)");
  // The same page object is still there: it was refreshed in place, not rebuilt.
  EXPECT_EQ(Page(), page);

  // A deletion of a node that is not selected changes nothing.
  const int before = page->refreshes;
  DeliverNodes({{.number = "2003"}}, DB_DELETE);
  EXPECT_EQ(page->refreshes, before);
  EXPECT_EQ(sheet->m_selection.GetCount(), 2);

  DeliverNodes({{.number = "2000"}, {.number = "2002"}}, DB_DELETE);
  // Runs pending deleteLater deletions now, since no event loop does it here. The page pointer
  // taken earlier is not used after this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(sheet->PageCount(), 1);
  EXPECT_EQ(Page(), nullptr);
  auto* noPages = dynamic_cast<CNoPagesDescPage*>(sheet->GetItemPage(0));
  ASSERT_NE(noPages, nullptr);
  EXPECT_EQ(sheet->Tabs()->tabText(0), "No Properties");
  EXPECT_EQ(sheet->NoPagesText(), LoadResString(1011));
  ASSERT_TRUE(noPages->IsCreated());
  EXPECT_EQ(noPages->Control<QLabel>(CNoPagesDescPage::kTextId)->text().toStdString(),
            LoadResString(1011));
  EXPECT_EQ(noPages->GetHelpId(), 123);
  // It never blocks an apply and sends nothing.
  EXPECT_TRUE(sheet->ApplyAll());
  EXPECT_TRUE(sender.sends.empty());
}

// With one node the title is built from its description and type, so this message, which changes
// both key and description, has to reach the selection, the page and the title.
TEST_F(MultiNodeSheet, ARenamedNodeFollowsIntoTheSelectionThePageAndTheTitle) {
  Open(Nodes({"2000"}));
  CDescriptionTestPage* page = Page();
  EXPECT_EQ(sheet->windowTitle(), "Room 12 Properties (Desktop)");
  DeliverNodes({{.number = "2009", .description = "Board room", .oldNumber = "2000"}}, DB_UPDATE);
  EXPECT_EQ(sheet->m_selection.GetKey(0), "2009");
  EXPECT_EQ(page->m_names, std::vector<std::string>{"2009"});
  EXPECT_EQ(sheet->windowTitle(), "Board room Properties (Desktop)");
}

// Every page of the sheet follows a rename, not only the first one told.
TEST_F(MultiNodeSheet, EveryPageFollowsARename) {
  // Must be set before Open, which asks pageSets for the pages to load.
  pageSets.classes = {CDescriptionTestPage::kClassName, kSecondPageClass};
  Open(Nodes({"2000", "2001"}));
  ASSERT_EQ(sheet->PageCount(), 2);
  // Visits the second page so that both are created when the rename arrives, as asserted below.
  sheet->SetActivePage(1);
  auto* first = dynamic_cast<CDescriptionTestPage*>(sheet->GetItemPage(0));
  auto* second = dynamic_cast<CDescriptionTestPage*>(sheet->GetItemPage(1));
  ASSERT_TRUE(first->IsCreated() && second->IsCreated());
  // The description stays "Room 12", so the key is what changes; 2009 takes the place of 2000 and
  // the order is kept.
  DeliverNodes({{.number = "2009", .description = "Room 12", .oldNumber = "2000"}}, DB_UPDATE);
  EXPECT_EQ(sheet->m_selection.Keys(), (std::vector<std::string>{"2009", "2001"}));
  EXPECT_EQ(first->m_names, (std::vector<std::string>{"2009", "2001"}));
  EXPECT_EQ(second->m_names, (std::vector<std::string>{"2009", "2001"}));
}

TEST_F(MultiNodeSheet, ServerRemovedOrReloadedClosesTheSheet) {
  CKernelData other;
  // The sheet closes at the end of each pass, so each hint gets a freshly opened one. A hint about
  // a server outside the selection must leave it open.
  for (int hint : {HINT_SERVER_REMOVED, HINT_SERVER_RELOAD}) {
    Open(Nodes({"2000", "2001"}));
    sheet->OnDocumentUpdate(hint, &other);
    EXPECT_TRUE(sheet->isVisible()) << hint << ": another server";
    sheet->OnDocumentUpdate(hint, &server);
    EXPECT_FALSE(sheet->isVisible()) << hint;
  }
}

// Going from level 3 to 2 keeps the page and locks its controls; the description edit fetched
// before the change is still used after it. Going on to 1 removes the page.
TEST_F(MultiNodeSheet, ALevelDropMakesPagesReadOnlyAtOnce) {
  Open(Nodes({"2000", "2001"}));
  auto* description = Page()->Control<QLineEdit>(kDescription);
  ASSERT_FALSE(description->isReadOnly());
  DeliverLevel(2);
  ASSERT_NE(Page(), nullptr);
  EXPECT_TRUE(description->isReadOnly());
  EXPECT_FALSE(Page()->Control<QCheckBox>(kBusy)->isEnabled());
  EXPECT_FALSE(Page()->CanEdit());

  // Below 2 the node page goes.
  DeliverLevel(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Page(), nullptr);
}

TEST_F(MultiNodeSheet, ALevelRaiseReloadsThePagesAfterTheMessage) {
  // Loads again over the level 3 of SetUp, before the sheet opens, so the sheet starts without
  // node pages.
  Load(1);
  Open(Nodes({"2000", "2001"}));
  EXPECT_EQ(Page(), nullptr);
  EXPECT_EQ(sheet->NoPagesText(), LoadResString(1027));

  CDatabaseMsg msg;
  kdtest::AddAdmin(msg, "9001", "", 2);
  std::vector<uint8_t> bytes = kdtest::Wire(msg, DB_UPDATE);
  ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
  // The steps of Deliver are written out to look in between: the before hint just marks the reload
  // as pending, because the new level is not in the tables until the merge, and the after hint
  // carries it out.
  sheet->OnDocumentUpdate(HINT_DB_BEFORE, &server);
  EXPECT_TRUE(sheet->m_reloadPending);
  EXPECT_EQ(Page(), nullptr) << "nothing before the merge";
  ASSERT_TRUE(server.ApplyLastMessage());
  sheet->OnDocumentUpdate(HINT_DB_AFTER, &server);
  EXPECT_FALSE(sheet->m_reloadPending);
  ASSERT_NE(Page(), nullptr);
  // Lets any replaced page that waits for deleteLater go before the pages are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(sheet->PageCount(), 1);
  EXPECT_TRUE(sheet->NoPagesText().empty());
}

TEST_F(MultiNodeSheet, SelectionsSpanningServersGetNoNodePages) {
  CKernelData second;
  CNodeSelection selection = Nodes({"2000"});
  // Same number and type as the first entry, so the server pointer is the one difference. The
  // sheet shows the same text 1027 as for a level that is too low.
  selection.Add(kDesktop, "2000", &second);
  Open(selection);
  EXPECT_EQ(Page(), nullptr);
  EXPECT_EQ(sheet->NoPagesText(), LoadResString(1027));
}

// FindNodeStatus returns null for an unknown node and adds nothing, while NodeStatusAt creates the
// entry. The sheet's check must behave like the first, which the status counts prove.
TEST_F(MultiNodeSheet, TheRebootWarningReadsStatusesWithoutAddingAny) {
  zlmtest::FakeUserInteraction user;
  Open(Nodes({"2000", "2002"}));
  CDescriptionTestPage* page = Page();
  const size_t statuses = server.GetNodeStatusCount();
  ASSERT_EQ(server.FindNodeStatus("2002"), nullptr);

  auto* description = page->Control<QLineEdit>(kDescription);
  QTest::keyClicks(description, "x");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(server.GetNodeStatusCount(), statuses) << "a read added a status";
  EXPECT_EQ(server.FindNodeStatus("2002"), nullptr);
  // The warning state reads kWarningShown here although no box appeared, and reads the same after
  // the real warning below. The count of boxes is what tells the two cases apart.
  EXPECT_EQ(sheet->GetWarning(WARN_REBOOT), kWarningShown);
  EXPECT_TRUE(user.boxes.empty());

  // The Quill logs on: the next change warns after the save.
  CDistributionStatusMsg on;
  on.nodeNumber = "2002";
  on.stateWord = 0x40000;
  server.NodeStatusAt("2002").ApplyDistributionStatus(on);
  // Counted again because NodeStatusAt has just added the entry for 2002; from here the apply
  // itself must add none.
  const size_t withQuill = server.GetNodeStatusCount();
  QTest::keyClicks(description, "y");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(server.GetNodeStatusCount(), withQuill);
  EXPECT_EQ(sheet->GetWarning(WARN_REBOOT), kWarningShown);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(34019));
}

TEST_F(MultiNodeSheet, ScreenshotOfATwoNodeSheet) {
  Open(Nodes({"2000", "2001"}));
  CDescriptionTestPage* page = Page();
  // The address edit read-only, as a control rule leaves it on a page the user may edit.
  page->ApplyToControl(page->control(kAddress), false);
  page->SelectComboByData(page->Control<QComboBox>(kLocation), kMultiMixed);
  ASSERT_EQ(page->Control<QLineEdit>(kDescription)->text(), "N/A");
  ASSERT_EQ(page->Control<QCheckBox>(kBusy)->checkState(), Qt::PartiallyChecked);
  ASSERT_TRUE(page->Control<QLineEdit>(kAddress)->isReadOnly());
  // Handles pending events so the grabbed picture shows the controls in their final state.
  QCoreApplication::processEvents();
  // SCREENSHOT_DIR must be defined by the build as a string literal, because QStringLiteral takes
  // nothing else.
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/sheet_two_nodes.png");
  ASSERT_TRUE(sheet->grab().save(path));
  std::printf("%s\n", qPrintable(path));
}

}  // namespace

namespace {

// A new node as the document opens it: its row is in the server's tables for the sheet's
// life and the sheet gets it as the new rows. Two pages; the first wants a description.
TEST_F(MultiNodeSheet, NewItemModeRunsAsAWizard) {
  zlmtest::FakeUserInteraction user;
  CDatabaseMsg newItems;
  CNodeBaseData nodes;
  // The existing row of 2003 stands for the new node. Keys are built after the record is added,
  // and the table is then copied into newItems, which is where the result is read at the end.
  nodes.AddRecord(server.FindRecord("2003", kNodeBaseTableId));
  nodes.BuildKeys();
  newItems.AddTableCopy(&nodes);
  pageSets.classes = {CDescriptionTestPage::kClassName, kSecondPageClass};

  sheet = std::make_unique<CMultiPropertySheet>(nullptr);
  sheet->SetPageSets(&pageSets);
  sheet->SetChangeSender(&sender);
  sheet->replayHeldMessages = [] {};
  // Passed before LoadPages, so that the pages are loaded for new items. The steps of Open are
  // repeated here because it has no place for this call.
  sheet->SetNewItems(&newItems);
  const CNodeSelection selection = Nodes({"2003"});
  sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
  ASSERT_EQ(sheet->PageCount(), 2);
  std::string desktop;
  GetItemTypeName(kDesktop, desktop);
  EXPECT_EQ(sheet->Tabs()->tabText(0).toStdString(), "New " + desktop + " - General Properties");
  auto* first = dynamic_cast<CDescriptionTestPage*>(sheet->GetItemPage(0));
  auto* second = dynamic_cast<CDescriptionTestPage*>(sheet->GetItemPage(1));
  first->requireText = true;
  second->requireText = true;
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
  QPushButton* back = sheet->Button(CMultiPropertySheet::kIdBack);
  QPushButton* next = sheet->Button(CMultiPropertySheet::kIdNext);
  QPushButton* finish = sheet->Button(CMultiPropertySheet::kIdFinish);
  ASSERT_TRUE(back && next && finish);
  // Tabs and Apply are hidden so that the user moves by the wizard's buttons, and Next gives way
  // to Finish on the last page.
  EXPECT_FALSE(sheet->Tabs()->tabBar()->isVisible());
  EXPECT_FALSE(sheet->Button(CQtPropertySheet::kIdApply)->isVisible());
  EXPECT_FALSE(back->isEnabled());
  EXPECT_TRUE(next->isVisible());
  EXPECT_FALSE(finish->isVisible());

  // Next checks the page: an empty description keeps the wizard where it is.
  first->Control<QLineEdit>(kDescription)->clear();
  next->click();
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Please type a description.");
  EXPECT_EQ(first->oks, 0);

  // Next with a description applies the page into the copy of the new row.
  QTest::keyClicks(first->Control<QLineEdit>(kDescription), "Board room");
  next->click();
  ASSERT_EQ(sheet->GetActiveIndex(), 1);
  EXPECT_EQ(first->oks, 1);
  EXPECT_TRUE(back->isEnabled());
  EXPECT_TRUE(finish->isVisible());
  EXPECT_FALSE(next->isVisible());

  // Back leaves without a check, even with the second page's description empty.
  second->Control<QLineEdit>(kDescription)->clear();
  back->click();
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  EXPECT_EQ(user.boxes.size(), 1u);
  // The first page still holds "Board room", so its check passes and no further box appears.
  next->click();
  ASSERT_EQ(sheet->GetActiveIndex(), 1);

  // Finish checks and applies the last page and creates the node; nothing else is sent.
  finish->click();
  // One box came from the first page and one from this refused Finish, which leaves the sheet open
  // and sends nothing.
  EXPECT_EQ(user.boxes.size(), 2u);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sender.sends.empty());
  QTest::keyClicks(second->Control<QLineEdit>(kDescription), "Board room 2");
  finish->click();
  ASSERT_EQ(sender.sends.size(), 1u);
  EXPECT_EQ(sender.sends[0].action, DB_CREATENEW);
  EXPECT_EQ(sender.sends[0].keys, std::vector<std::string>{"2003"});
  // Both pages write the Description of the same row, so the last page applied wins: "Board room
  // 2" replaces "Board room".
  CBaseData* created = newItems.FindTableById(kNodeBaseTableId);
  created->SetCursor(0);
  EXPECT_EQ(created->GetText("Description"), "Board room 2");
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// Cancel keeps the category and the edit; Yes applies the edit first and then switches, which the
// recorded DB_UPDATE shows.
TEST_F(MultiNodeSheet, AnotherCategoryAsksAboutUnappliedChanges) {
  zlmtest::FakeUserInteraction user;
  pageSets.categories = {0, 3};
  Open(Nodes({"2000", "2001"}));
  // Open passes kNoCategory, and the sheet settles on category 0 of the two offered.
  EXPECT_EQ(sheet->GetCurrentCategory(), 0);
  QTest::keyClicks(Page()->Control<QLineEdit>(kDescription), "x");
  ASSERT_TRUE(sheet->HasUnappliedChanges());

  user.ScriptAnswers({IDCANCEL});
  sheet->OnCategoryChanged(3);
  EXPECT_EQ(sheet->GetCurrentCategory(), 0);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1042));
  EXPECT_TRUE(sender.sends.empty());

  user.ScriptAnswers({IDYES});
  sheet->OnCategoryChanged(3);
  EXPECT_EQ(sheet->GetCurrentCategory(), 3);
  EXPECT_EQ(sender.Actions(), std::vector<int16_t>{DB_UPDATE});

  // Without unapplied changes nothing is asked.
  sheet->OnCategoryChanged(0);
  EXPECT_EQ(sheet->GetCurrentCategory(), 0);
  // Still the two boxes from the Cancel and Yes rounds, so this last switch asked nothing.
  EXPECT_EQ(user.boxes.size(), 2u);
}

TEST_F(MultiNodeSheet, PlacementIsKeptByDocumentPath) {
  // Placements is shared by all sheets and outlives this test, so it is cleared here and again at
  // the end to keep tests independent.
  CMultiPropertySheet::Placements().clear();
  CAdminDoc unsaved;
  CMultiPropertySheet first(&unsaved);
  first.move(40, 50);
  first.SavePlacement();
  EXPECT_TRUE(CMultiPropertySheet::Placements().empty()) << "an unsaved document stores none";

  CAdminDoc saved;
  saved.SetPathName("/tmp/servers.tna", false);
  CMultiPropertySheet second(&saved);
  second.move(120, 90);
  second.SavePlacement();
  ASSERT_EQ(CMultiPropertySheet::Placements().count("/tmp/servers.tna"), 1u);
  // A different sheet over the same document finds the position by path: the second one stored
  // (120, 90), and the third, never moved itself, takes it over.
  CMultiPropertySheet third(&saved);
  third.RestorePlacement();
  EXPECT_EQ(third.pos(), QPoint(120, 90));
  CMultiPropertySheet::Placements().clear();
}

}  // namespace
