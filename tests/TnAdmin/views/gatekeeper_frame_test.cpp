// The per-server frame: its title, its place among the server's frames, and closing when the
// server goes or the administrator's level drops to 1; a level of 2 keeps it open.
#include "CAdminDoc.h"
#include "CGatekeeperChildFrame.h"
#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "KernelDataFixtures.h"
#include "SharedMenus.h"
#include "TableViewMenus.h"
#include "TableViews.h"

#include "link/CAdminKernelConnection.h"
#include "util/StringTable.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// A document with one server whose administrator starts at level 3. Tests change the level or
// remove the server and watch the frames through QPointer, which turns null when a frame is really
// deleted.
class GatekeeperFrame : public ::testing::Test {
 protected:
  // The server's identity is set before the rows are delivered. The administrator row carries the
  // same number as SetAdminNodeNumber, so the level in it is the level of the logged-in user.
  void SetUp() override {
    RegisterConsoleStrings();
    auto owned = std::make_unique<CKernelData>();
    server = owned.get();
    server->SetConnection(std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr));
    server->SetUserName("admin");
    server->SetAdminNodeNumber("admin");
    server->SetSysName("ZLM One");
    server->ResetData();
    server->SetFirstLoadPending(true);
    CDatabaseMsg load;
    kdtest::AddAdmin(load, "admin", "", 3);
    ASSERT_TRUE(kdtest::Deliver(*server, load, DB_ADDNEW));
    doc.AddServer(std::move(owned));
    doc.SetTitle("Console");
  }

  // The view gets its server before the frame does and before OnInitialUpdate, so its first
  // filling has data to work from. SetKernelData also enters the frame in the server's list. The
  // view is a CLoginStatusView for every id, so Open(406) differs only in what the frame makes of
  // the id.
  QPointer<CGatekeeperChildFrame> Open(unsigned templateId) {
    auto* frame = new CGatekeeperChildFrame(nullptr, &doc, templateId);
    auto* view = new CLoginStatusView;
    view->SetServer(server);
    frame->SetView(view);
    frame->SetKernelData(server);
    view->OnInitialUpdate();
    area.addSubWindow(frame);
    frame->show();
    return frame;
  }

  // Delivers the new level as an update of the same row, then tells the views, as the frames act
  // on the notice.
  void SetLevel(int level) {
    CDatabaseMsg update;
    kdtest::AddAdmin(update, "admin", "", int8_t(level));
    ASSERT_TRUE(kdtest::Deliver(*server, update, DB_UPDATE));
    doc.NotifyAllViews(nullptr, HINT_DB_AFTER, server);
    QApplication::processEvents();
    // processEvents does not carry out deferred deletions outside a running event loop, so they
    // are sent explicitly; without this a closed frame's QPointer would not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CAdminDoc doc;
  CKernelData* server = nullptr;
  // Declared last and so destroyed first: the frames still inside it go while the document and its
  // server exist.
  QMdiArea area;
};

// The title is put together from the document's title, the server's name, its address in brackets
// and the name of the template's window. The rename is followed by a data notice, after which the
// frame shows the new name.
TEST_F(GatekeeperFrame, TitleNamesTheServerAndTheWindow) {
  auto frame = Open(403);
  EXPECT_EQ(frame->windowTitle(), "Console - ZLM One (127.0.0.2) - Login Status");
  EXPECT_EQ(frame->property("serverAddress").toString(), "127.0.0.2");  // kept by workspaces
  ASSERT_EQ(server->Frames().size(), 1u);
  frame->SetKernelData(server);  // attached once
  EXPECT_EQ(server->Frames().size(), 1u);
  server->SetSysName("Renamed");
  doc.OnServerDataChanged(server, false);
  EXPECT_EQ(frame->windowTitle(), "Console - Renamed (127.0.0.2) - Login Status");
  const std::pair<unsigned, const char*> titles[] = {
      {406, "LDAP Servers"}, {408, "Mitel PBX"}, {409, "Sonora"}, {410, "Parapet Servers"}};
  // The other titles are looked up from the template id alone, with no frame created.
  for (auto [id, title] : titles)
    EXPECT_EQ(LoadResString(CGatekeeperChildFrame::TitleIdOf(id)), title);
  auto* bar = frame->findChild<QLabel*>("recordBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), "Record 0 of 0");
}

// At level 2 the same frame stays and its view becomes read-only; at level 1 the frame is deleted
// and also leaves the server's list.
TEST_F(GatekeeperFrame, ALevelOfOneClosesTheFrameAndTwoKeepsItReadOnly) {
  auto frame = Open(403);
  SetLevel(2);
  ASSERT_FALSE(frame.isNull());
  auto* view = dynamic_cast<CBaseTableView*>(frame->View());
  EXPECT_TRUE(view->IsReadOnly());
  SetLevel(1);
  EXPECT_TRUE(frame.isNull());
  EXPECT_TRUE(server->Frames().empty());
}

// The server's list must be empty as soon as the notice returns, before any event is handled,
// since the server may be deleted right after it. The frames themselves go later, in the event
// passes.
TEST_F(GatekeeperFrame, RemovingTheServerClosesItsFrames) {
  auto first = Open(403);
  auto second = Open(406);
  EXPECT_EQ(server->Frames().size(), 2u);
  doc.NotifyAllViews(nullptr, HINT_SERVER_REMOVED, server);
  EXPECT_TRUE(server->Frames().empty());
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The second pass takes deletions that were posted while the first one ran.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  EXPECT_TRUE(server->Frames().empty());
}

// Closing and deleting are two steps, and a frame must drop its server in the first. Otherwise it
// would hold a pointer to a deleted server between the two, as the second half of the test shows
// with the document's own closing.
TEST_F(GatekeeperFrame, AClosedFrameLetsGoOfItsServerBeforeItIsDeleted) {
  auto frame = Open(403);
  auto other = Open(406);
  ASSERT_EQ(server->Frames().size(), 2u);
  frame->CloseWithoutAsking();
  // Still there until deferred deletion, yet no longer the server's.
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame->GetKernelData(), nullptr);
  EXPECT_EQ(server->Frames().size(), 1u);
  // Closing the document closes its windows and then deletes its servers at once.
  doc.OnCloseDocument();
  // The document has deleted the server, so the fixture's pointer must not be used from here on.
  server = nullptr;
  ASSERT_FALSE(other.isNull());
  EXPECT_EQ(other->GetKernelData(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame.isNull());
  EXPECT_TRUE(other.isNull());
}

}  // namespace

namespace {

// Compares the menus by the set of their command ids, so order and repeats do not count in the
// first part. Order matters in the loop below.
TEST(TableViewMenus, EachTemplateHasItsOwnEntries) {
  auto ids = [](unsigned templateId) {
    std::set<unsigned> set;
    // Entries with id 0 are no commands and are left out.
    for (const MenuEntry& e : TableViewMenu(templateId))
      if (e.id) set.insert(e.id);
    return set;
  };
  const auto login = ids(403), ldap = ids(406), mitel = ids(408), sonora = ids(409);
  EXPECT_TRUE(login.count(33041) && login.count(33069) && login.count(33070) && login.count(33123));
  EXPECT_FALSE(login.count(32844) || login.count(33068));
  EXPECT_TRUE(ldap.count(33068) && ldap.count(32844) && ldap.count(33126));
  EXPECT_FALSE(ldap.count(33041) || ldap.count(33069) || ldap.count(33070));
  EXPECT_TRUE(mitel.count(32844) && mitel.count(57653) && mitel.count(33020));
  EXPECT_FALSE(mitel.count(33126) || mitel.count(33148) || mitel.count(33123) ||
               mitel.count(33041));
  EXPECT_EQ(mitel, sonora);
  EXPECT_TRUE(TableViewMenu(410).empty());
  const auto log = ids(404);
  EXPECT_TRUE(log.count(32846) && log.count(32847) && log.count(33052) && log.count(33053) &&
              log.count(33024) && log.count(32844));
  EXPECT_FALSE(log.count(32845) || login.count(32846));
  // Popups and their ends pair up.
  for (unsigned id : {403u, 404u, 406u, 408u}) {
    int depth = 0;
    for (const MenuEntry& e : TableViewMenu(id)) {
      if (e.kind == MenuEntryKind::Popup) ++depth;
      if (e.kind == MenuEntryKind::EndPopup) --depth;
      EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0) << id;
    // The pop-ups the main frame's menus hold too, whole and in their places.
    const std::vector<MenuEntry> menu = TableViewMenu(id);
    // Gives the index where the whole part begins as an unbroken run, or the menu's size when it
    // is not there.
    auto find = [&](const std::vector<MenuEntry>& part) {
      // A null text counts as empty, because a std::string must not be built from a null pointer.
      auto same = [](const MenuEntry& a, const MenuEntry& b) {
        return a.kind == b.kind && a.id == b.id &&
               std::string(a.text ? a.text : "") == std::string(b.text ? b.text : "");
      };
      return std::search(menu.begin(), menu.end(), part.begin(), part.end(), same) - menu.begin();
    };
    const auto workspaces = find(WorkspacesPopup());
    // Has to stop the test here, as the index is used to read the menu on the next line.
    ASSERT_LT(workspaces, std::ptrdiff_t(menu.size())) << id;
    EXPECT_STREQ(menu[size_t(workspaces) - 2].text, "Pa&ge Setup...");
    EXPECT_LT(find(WorkbookPopup()), std::ptrdiff_t(menu.size()));
    // The help pop-up must be the very end: in a menu of 30 entries with 5 for help it has to
    // begin at 25.
    EXPECT_EQ(find(HelpPopup()), std::ptrdiff_t(menu.size() - HelpPopup().size()));
  }
}

}  // namespace
