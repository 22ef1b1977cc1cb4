// The document's windows: per-server windows opened once per server and kind, brought to the
// front when open, closed with their server; document-wide windows restored from an icon;
// the level rules of the view commands; the login request shown in its table; one node's
// events as a filter of the event log; the update wizard.

#include "CAdminDoc.h"
#include "CBaseTableView.h"
#include "CKernelData.h"
#include "CRecordTableModel.h"
#include "CSystemLoggingParam.h"
#include "ConsoleStrings.h"
#include "ConsoleViewHostFixture.h"
#include "DocumentHints.h"
#include "KernelDataFixtures.h"
#include "LoginRequestKey.h"
#include "ServerTables.h"

#include "link/CAdminKernelConnection.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using viewhost::ConsoleViewHostFixture;

class ServerViews : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    doc.SetTitle("Console");
  }
  void TearDown() override { views.CloseAll(); }

  // A logged-in server with its administrator at the level and the nodes.
  CKernelData* AddServer(const std::string& address, int level,
                         const std::vector<kdtest::Node>& nodes = {}) {
    auto owned = std::make_unique<CKernelData>();
    CKernelData* server = owned.get();
    server->SetConnection(std::make_unique<CAdminKernelConnection>(address, nullptr));
    server->SetUserName("admin");
    server->SetAdminNodeNumber("admin");
    server->SetSysName("ZLM " + address);
    server->ResetData();
    server->SetFirstLoadPending(true);
    CDatabaseMsg load;
    kdtest::AddAdmin(load, "admin", "", int8_t(level));
    if (!nodes.empty()) kdtest::NodeTable(load, nodes);
    EXPECT_TRUE(kdtest::Deliver(*server, load, DB_ADDNEW));
    doc.AddServer(std::move(owned));
    return server;
  }

  static CNodeSelection On(CKernelData* server, const std::string& key = {}) {
    CNodeSelection selection;
    selection.Add(key.empty() ? ITEM_SERVER : ItemType(0x200), key, server);
    return selection;
  }

  std::vector<CGatekeeperChildFrame*> FramesOf(CKernelData* server) {
    std::vector<CGatekeeperChildFrame*> frames;
    for (IDocumentUpdateTarget* target : server->Frames())
      frames.push_back(dynamic_cast<CGatekeeperChildFrame*>(target));
    return frames;
  }

  static void Settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ConsoleViewHostFixture views;
  CAdminDoc doc;
};

TEST_F(ServerViews, ALoginStatusWindowOpensOncePerServerAndClosesWithItsServer) {
  CKernelData* one = AddServer("127.0.0.24", 3);
  CKernelData* two = AddServer("127.0.0.25", 3);
  doc.OpenLoginStatusView(On(one));
  doc.OpenLDAPServersView(On(one));
  // Asked again: the first window comes to the front, no second one.
  doc.OpenLoginStatusView(On(one));
  ASSERT_EQ(one->Frames().size(), 2u);
  EXPECT_EQ(views.area.subWindowList().size(), 2);
  EXPECT_EQ(views.area.activeSubWindow(), FramesOf(one)[0]);
  EXPECT_EQ(FramesOf(one)[0]->GetFrameKind(), 403u);

  // Both servers selected: the second gets its own window, attached to it.
  CNodeSelection both = On(one);
  both.Add(ITEM_SERVER, "", two);
  doc.OpenLoginStatusView(both);
  ASSERT_EQ(two->Frames().size(), 1u);
  EXPECT_EQ(one->Frames().size(), 2u);
  CGatekeeperChildFrame* second = FramesOf(two)[0];
  EXPECT_EQ(second->GetKernelData(), two);
  EXPECT_EQ(second->windowTitle(), "Console - ZLM 127.0.0.25 (127.0.0.25) - Login Status");
  EXPECT_EQ(dynamic_cast<CBaseTableView*>(second->View())->GetServer(), two);

  // The first server goes: its windows close, the other server's stays.
  QPointer<CGatekeeperChildFrame> gone = FramesOf(one)[0];
  doc.NotifyAllViews(nullptr, HINT_SERVER_REMOVED, one);
  Settle();
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(one->Frames().empty());
  EXPECT_EQ(two->Frames().size(), 1u);
  EXPECT_EQ(views.area.subWindowList().size(), 1);
}

TEST_F(ServerViews, AMinimisedNodeStatusWindowIsRestoredNotOpenedAgain) {
  CKernelData* server = AddServer("127.0.0.24", 3);
  ASSERT_TRUE(doc.OnCmdMsg(ID_VIEW_NODE_STATUS));
  ASSERT_EQ(views.area.subWindowList().size(), 1);
  auto* status = dynamic_cast<CConsoleChildFrame*>(views.area.subWindowList()[0]);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFrameKind(), 405u);
  status->showMinimized();
  doc.OpenLoginStatusView(On(server));
  ASSERT_NE(views.area.activeSubWindow(), status);

  ASSERT_TRUE(doc.OnCmdMsg(ID_VIEW_NODE_STATUS));
  EXPECT_EQ(views.area.subWindowList().size(), 2);
  EXPECT_FALSE(status->isMinimized());
  EXPECT_EQ(views.area.activeSubWindow(), status);
}

TEST_F(ServerViews, NamesWithoutAWindowOrATemplateOpenNothing) {
  CKernelData* server = AddServer("127.0.0.24", 3);
  doc.OpenServerView(server, "Login status");  // names compare exactly
  doc.OpenServerView(server, "Node Status");   // a document-wide window
  doc.OpenDocumentView("Login Status");        // a per-server window
  doc.OpenDocumentView("Nothing");
  EXPECT_TRUE(views.area.subWindowList().isEmpty());
  EXPECT_EQ(doc.FindDocTemplate("Web Browser")->GetResourceId(), 407u);
  EXPECT_EQ(doc.FindDocTemplate("web browser"), nullptr);

  // Without the templates of the application nothing opens either.
  viewhost::RecordingViewHost bare(nullptr, &views.area, nullptr);
  CAdminDoc::SetViewHost(&bare);
  doc.OpenServerView(server, "Login Status");
  doc.OpenDocumentView("Node Status");
  CAdminDoc::SetViewHost(&views.host);
  EXPECT_TRUE(views.area.subWindowList().isEmpty());
}

TEST_F(ServerViews, TheMitelAndTheSonoraWindowOfOneServerStandSideBySide) {
  CKernelData* server = AddServer("127.0.0.24", 2);
  doc.OpenPBXViews(On(server));
  ASSERT_EQ(server->Frames().size(), 2u);
  EXPECT_EQ(FramesOf(server)[0]->GetTitle(), "Mitel PBX");
  EXPECT_EQ(FramesOf(server)[1]->GetTitle(), "Sonora");
  // Each kind is found again by its own command.
  doc.OpenServerView(server, "Mitel PBX");
  EXPECT_EQ(views.area.activeSubWindow(), FramesOf(server)[0]);
  doc.OpenServerView(server, "Sonora");
  EXPECT_EQ(views.area.activeSubWindow(), FramesOf(server)[1]);
  EXPECT_EQ(server->Frames().size(), 2u);
}

TEST_F(ServerViews, TheViewCommandsOpenNothingBelowLevelTwo) {
  CKernelData* low = AddServer("127.0.0.24", 1);
  CKernelData* viewer = AddServer("127.0.0.25", 2);
  for (CKernelData* server : {low, viewer}) {
    doc.OpenLoginStatusView(On(server));
    doc.OpenSystemLoggingView(On(server));
    doc.OpenLDAPServersView(On(server));
    doc.OpenParapetServersView(On(server));
    doc.OpenPBXViews(On(server));
  }
  EXPECT_TRUE(low->Frames().empty());
  EXPECT_EQ(viewer->Frames().size(), 6u);
  // A selection over both servers fails as a whole.
  views.CloseAll();
  CNodeSelection both = On(low);
  both.Add(ITEM_SERVER, "", viewer);
  doc.OpenLoginStatusView(both);
  EXPECT_TRUE(viewer->Frames().empty());
}

TEST_F(ServerViews, ALoginRequestIsSelectedInTheLoginStatusWindow) {
  CKernelData* server = AddServer("127.0.0.24", 3);
  CDatabaseMsg requests;
  CLoginStatusData table;
  for (const char* name : {"alice", "bob", "carol"}) {
    table.AddRecord();
    table.SetInt64("NodeTypeMask", 0x200);
    table.SetText("LoginName", name);
    table.SetText("StrMACAddress", std::string("00:11:22:33:44:") + name[0] + name[1]);
    table.BuildKeys(true);
  }
  requests.AddTableCopy(&table);
  ASSERT_TRUE(kdtest::Deliver(*server, requests, DB_ADDNEW));

  doc.ShowLoginRequest(On(server), LoginRequestKey(0x200, "bob", "00:11:22:33:44:bo"));
  ASSERT_EQ(server->Frames().size(), 1u);
  auto* view = dynamic_cast<CBaseTableView*>(FramesOf(server)[0]->View());
  ASSERT_NE(view, nullptr);
  CRecordTableModel* model = view->Model();
  ASSERT_NE(model, nullptr);
  const QModelIndexList rows =
      view->findChild<QAbstractItemView*>()->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(model->data(model->index(rows[0].row(), 3)).toString(), "bob");
  // An unknown or malformed key leaves the window open without a choice.
  doc.ShowLoginRequest(On(server), LoginRequestKey(0x200, "dave", ""));
  doc.ShowLoginRequest(On(server), "short");
  EXPECT_EQ(server->Frames().size(), 1u);
}

TEST_F(ServerViews, NodeEventsBecomeTheEventLogsCurrentFilter) {
  CKernelData* server = AddServer("127.0.0.24", 2,
                                  {{"4100", "Room 12", 0x200, 41},        // a desktop: an endpoint
                                   {"7001", "ISDN Out", 0x20000000, 70},  // a gateway service
                                   {"7000", "Gateway", 0x80000000, 69},   // an H.323 gateway
                                   {"Zone", "Template", 0x4, 5}});
  struct Case {
    const char* number;
    const char* filter;
  } cases[] = {{"4100", "Events for Room 12 (4100)"},
               {"7001", "Events for ISDN Out"},
               {"7000", "Events for Gateway"}};
  size_t posts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    doc.CDocument::SetModifiedFlag(false);
    doc.ViewNodeEvents(On(server, c.number));
    auto* layout = dynamic_cast<CSystemLoggingParam*>(
        doc.FindGridLayout(server, CSystemLoggingParam::kLayoutName));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->TraceLogFilters().GetCurrentFilterName(), c.filter);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(views.host.posted.size(), ++posts);
    EXPECT_EQ(views.host.posted.back(), 32847u);
    // Asked again: the same filter stays current, nothing is posted or changed.
    doc.CDocument::SetModifiedFlag(false);
    doc.ViewNodeEvents(On(server, c.number));
    EXPECT_EQ(views.host.posted.size(), posts);
    EXPECT_FALSE(doc.IsModified());
  }
  // One event log window for all of them, and one filter per node besides the default.
  EXPECT_EQ(server->Frames().size(), 1u);
  auto* layout = dynamic_cast<CSystemLoggingParam*>(
      doc.FindGridLayout(server, CSystemLoggingParam::kLayoutName));
  EXPECT_EQ(layout->TraceLogFilters().GetSize(), 4);
  EXPECT_EQ(layout->TraceLogFilters().FindFilter("Events for ISDN Out")->m_uniqueId, 70);

  // Back to a node seen before: its filter again, found by the node.
  doc.ViewNodeEvents(On(server, "4100"));
  EXPECT_EQ(layout->TraceLogFilters().GetCurrentFilterName(), "Events for Room 12 (4100)");
  EXPECT_EQ(layout->TraceLogFilters().GetSize(), 4);

  // A template, an unknown node or two nodes: nothing.
  const size_t before = views.host.posted.size();
  doc.ViewNodeEvents(On(server, "Zone"));
  doc.ViewNodeEvents(On(server, "9999"));
  CNodeSelection two = On(server, "4100");
  two.Add(ItemType(0x200), "7001", server);
  doc.ViewNodeEvents(two);
  EXPECT_EQ(views.host.posted.size(), before);
}

TEST_F(ServerViews, NodesOfOneTitleGetFiltersOfTheirOwn) {
  // Two services of one description, and a scheme the user named as an endpoint's would be.
  CKernelData* server = AddServer("127.0.0.24", 2,
                                  {{"7001", "ISDN Out", 0x20000000, 70},
                                   {"7101", "ISDN Out", 0x20000000, 71},
                                   {"4100", "Room 12", 0x200, 41}});
  doc.ViewNodeEvents(On(server, "7001"));
  auto* param = dynamic_cast<CSystemLoggingParam*>(
      doc.FindGridLayout(server, CSystemLoggingParam::kLayoutName));
  ASSERT_NE(param, nullptr);
  CTraceLogFilterArr& filters = param->TraceLogFilters();
  filters.Add(std::make_unique<CTraceLogFilter>("Events for Room 12 (4100)", -1));

  struct Case {
    const char* number;
    int32_t uniqueId;
    const char* filter;
  } cases[] = {{"7101", 71, "Events for ISDN Out (7101)"},
               {"4100", 41, "Events for Room 12 (4100) 2"},
               {"7001", 70, "Events for ISDN Out"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const size_t posts = views.host.posted.size();
    doc.ViewNodeEvents(On(server, c.number));
    ASSERT_NE(filters.GetCurrentFilter(), nullptr);
    EXPECT_EQ(filters.GetCurrentFilterName(), c.filter);
    EXPECT_EQ(filters.GetCurrentFilter()->m_uniqueId, c.uniqueId);
    EXPECT_EQ(views.host.posted.size(), posts + 1);
  }
}

TEST_F(ServerViews, TheUpdateWizardNeedsLevelThreeOnOneServer) {
  CKernelData* viewer = AddServer("127.0.0.24", 2);
  CKernelData* admin = AddServer("127.0.0.25", 3);
  doc.RunSoftwareUpdateWizard(On(viewer));
  doc.RunSoftwareUpdateWizard(CNodeSelection());
  EXPECT_TRUE(views.host.wizards.empty());
  doc.RunSoftwareUpdateWizard(On(admin, "4100"));
  ASSERT_EQ(views.host.wizards.size(), 1u);
  EXPECT_EQ(views.host.wizards[0].first, "");
  EXPECT_EQ(views.host.wizards[0].second, admin);
}

// The popup menu tracked through the document stays until the next one.
TEST(AdminDocPopupMenu, TheLastMenuIsKeptUntilTheNextOne) {
  struct Tracker : IContextMenuTracker {
    unsigned TrackPopupMenu(const CMenuModel& menu, int x, int y) override {
      shown.push_back(&menu);
      at = {x, y};
      return menu.items.empty() ? 0 : menu.items[0].id;
    }
    std::vector<const CMenuModel*> shown;
    std::pair<int, int> at;
  } tracker;
  IContextMenuTracker* previous = CAdminDoc::GetContextMenuTracker();
  CAdminDoc::SetContextMenuTracker(&tracker);
  CAdminDoc doc;
  auto menu = std::make_unique<CMenuModel>(CMenuModel::Popup("Nodes"));
  menu->items.push_back(CMenuModel::Command(32792, "&Properties"));
  EXPECT_EQ(doc.TrackPopupMenu(std::move(menu), 10, 20), 32792u);
  EXPECT_EQ(tracker.at, std::make_pair(10, 20));
  EXPECT_EQ(doc.TrackPopupMenu(nullptr, 0, 0), 0u);  // no menu: nothing tracked
  EXPECT_EQ(tracker.shown.size(), 1u);
  CAdminDoc::SetContextMenuTracker(previous);
}

}  // namespace
