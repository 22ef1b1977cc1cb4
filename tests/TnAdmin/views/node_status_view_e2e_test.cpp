// End to end: the console document logged in to the stand-in on 127.0.0.2. Node Status opens
// as a window of tabs; three nodes dropped from the main tree reach the stand-in as member
// rows and show once it sends them back; a call driven through the stand-in's control
// channel shows on the node's rows and ends with its disconnect text, and one call between
// two watched nodes shows "Talking to" on both nodes' rows and ends on both.

#include "AdminDocFixture.h"
#include "CCommandRouter.h"
#include "ContextMenuModel.h"
#include "IPropertySheetHost.h"
#include "NodeItemTypes.h"
#include "CCoolTabWnd.h"
#include "CMainView.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "CNodeStatusWindowView.h"
#include "ConsoleViewHostFixture.h"
#include "FakeUserInteraction.h"
#include "CMainTreeModel.h"
#include "MainTreeDrag.h"
#include "NodeCommandFixtures.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

class NodeStatusViewEndToEnd : public AdminDocServerTest {
 protected:
  void TearDown() override {
    views.CloseAll();
    AdminDocServerTest::TearDown();
  }

  CKernelData* LogIn(CAdminDoc& doc) {
    prompt.Answer(Login("admin", "admin"));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().back();
    EXPECT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
    return server;
  }

  CNodeStatusWindowView* StatusWindow() {
    for (QMdiSubWindow* window : views.area.subWindowList())
      if (auto* frame = dynamic_cast<CBaseChildFrame*>(window))
        if (auto* view = dynamic_cast<CNodeStatusWindowView*>(frame->View())) return view;
    return nullptr;
  }

  // The status texts of the rows of a node (its node row and sub-rows).
  static std::vector<std::string> Texts(CNodeStatusView& view, const std::string& number) {
    std::vector<std::string> texts;
    CNodeStatusModel& model = view.Model();
    CNodeStatusDB& db = view.Window().DB();
    for (int r = 0; r < model.rowCount(); ++r) {
      const std::string owner = db.GetCellText(&view, r, NSC_OWNER_NUMBER);
      if (owner == number ||
          (owner == "-1" && db.GetCellText(&view, r, NSC_NUMBER, false) == number))
        texts.push_back(model.data(model.index(r, NSC_STATUS_TEXT - 1), Qt::DisplayRole)
                            .toString()
                            .toStdString());
    }
    return texts;
  }
  static bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& prefix) {
    for (const std::string& t : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }

  viewhost::ConsoleViewHostFixture views;
};

TEST_F(NodeStatusViewEndToEnd, DroppedNodesAndALiveCall) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  doc.SetTitle("Console");
  CMainView main;
  doc.AddView(&main);
  main.OnInitialUpdate();
  CKernelData* server = LogIn(doc);
  ASSERT_TRUE(server);

  doc.OnViewNodeStatus();
  CNodeStatusWindowView* window = StatusWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->parentWidget()->windowTitle().endsWith(" - Node Status"))
      << window->parentWidget()->windowTitle().toStdString();
  CCoolTabWnd& tabs = window->Tabs();
  ASSERT_GE(tabs.GetTabCount(), 3);
  CNodeStatusView* tab = tabs.View(tabs.FindTab("Tab 1"));
  ASSERT_NE(tab, nullptr);
  tabs.Tabs().setCurrentWidget(tab);
  EXPECT_EQ(tab->Model().rowCount(), 0);

  // Three nodes dragged from the main tree and dropped on the window.
  std::vector<CTreeItem*> items;
  for (const char* number : {"2006", "2007", "2008"}) {
    CTreeItem* item =
        main.Tree().FindItem(main.Tree().FindServerItem(server), number, 0, server, -1, true);
    ASSERT_NE(item, nullptr) << number;
    items.push_back(item);
  }
  main.Tree().SetSelection(items);
  main.SetNodeStatusDropTarget(window);
  zlm->Control("clear");
  main.TrackDragToNodeStatusMenu(10, 10);
  // The drop is posted: the window's events run while the server's messages are handled.
  ASSERT_TRUE(PumpUntil([&] {
    QCoreApplication::processEvents();
    return tab->Model().rowCount() == 3;
  }));
  main.SetNodeStatusDropTarget(nullptr);
  // The members as the stand-in stored them, under the tab's new index.
  const int16_t index = tabs.DB().GetTabIndex(tab, *server);
  ASSERT_NE(index, -1);
  CBaseData* members = server->GetTable(kDistributionGroupsTableId);
  ASSERT_NE(members, nullptr);
  std::vector<std::string> stored;
  for (int i = 0; i < members->GetRecordCount(); ++i) {
    members->SetCursor(i);
    int16_t at = -1;
    members->GetShort("TabIndex", at);
    if (at == index) stored.push_back(members->GetText("MemberNumber"));
  }
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"2006", "2007", "2008"}));
  // The tab is stored now: it may be removed.
  EXPECT_GT(tabs.DB().GetServerCount(tab), 0);
  EXPECT_TRUE(tabs.IsCommandEnabled(CCoolTabWnd::ID_TAB_REMOVE));

  // A PBX call on 2008 shows on its rows; the call row is expanded.
  ASSERT_EQ(zlm->Control("call 2008 pbx 64000 5550100").rfind("OK ", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return AnyStartsWith(Texts(*tab, "2008"), "Talking to"); }));
  EXPECT_EQ(Texts(*tab, "2008"), (std::vector<std::string>{"Logged In", "Talking to 5550100"}));
  EXPECT_EQ(tab->Model().rowCount(), 4);
  window->resize(1000, 300);
  tab->ResizeColumnsToContents();
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(window->grab().save(QString(SCREENSHOT_DIR) + "/node_status_call.png"));

  // Hung up, then the phone reports the call failed because the far end was busy.
  ASSERT_EQ(zlm->Control("hangup 2008").rfind("OK", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !AnyStartsWith(Texts(*tab, "2008"), "Talking to"); }));
  ASSERT_EQ(zlm->Control("push76 2008 conversations 1 F_CONV_STATE=1 "
                         "F_CONV_LAST_DICONNECT_REASON=17"),
            "OK");
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<std::string> texts = Texts(*tab, "2008");
    return !texts.empty() && texts[0] == "Call failed: remote user busy";
  }));

  // One call between two watched nodes: each end talks to the other.
  const std::string pair = zlm->Control("call 2006 to 2007 pbx");
  ASSERT_EQ(pair.rfind("OK ", 0), 0u) << pair;
  ASSERT_TRUE(PumpUntil([&] {
    return AnyStartsWith(Texts(*tab, "2006"), "Talking to 2007") &&
           AnyStartsWith(Texts(*tab, "2007"), "Talking to 2006");
  }));
  // Hung up at one end with cause 41 (temporary failure): both ends end, and each node row
  // shows the disconnect text of the cause; the call rows go.
  ASSERT_EQ(zlm->Control("hangup 2007 cause=41"), "OK 2");
  const std::vector<std::string> ended{"Call disconnect reason 41"};
  ASSERT_TRUE(
      PumpUntil([&] { return Texts(*tab, "2006") == ended && Texts(*tab, "2007") == ended; }));
  // 2008 keeps its own text: the pair's end reached only its two nodes.
  EXPECT_EQ(Texts(*tab, "2008"), std::vector<std::string>{"Call failed: remote user busy"});
}

// The console's own wiring: the main view finds the document's open Node Status window
// without being told, a drag hovering a tab makes it current and the drop lands there; the
// closed window is no target. Then the document saved and opened again, logged in with its
// stored password, shows the same tabs with their layouts and the stand-in's members.
TEST_F(NodeStatusViewEndToEnd, RealDragThenSavedAndReopened) {
  zlmtest::FakeUserInteraction user;
  const std::string path = zlmtest::MakeTempDir("nsv-reopen") + "/status.tna";
  std::vector<std::string> saved;
  {
    CAdminDoc& doc = NewDoc();
    doc.SetTitle("Console");
    CMainView main;
    doc.AddView(&main);
    main.resize(500, 900);
    main.OnInitialUpdate();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    prompt.Answer(Login("admin", "admin", true));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().back();
    ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
    EXPECT_EQ(main.NodeStatusDropTarget(), nullptr);

    doc.OnViewNodeStatus();
    CNodeStatusWindowView* window = StatusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(main.NodeStatusDropTarget(), window);
    CCoolTabWnd& tabs = window->Tabs();
    tabs.Tabs().setCurrentIndex(2);
    CNodeStatusView* tab = tabs.View(tabs.FindTab("Tab 1"));
    ASSERT_NE(tab, nullptr);

    std::vector<CTreeItem*> items;
    for (const char* number : {"2006", "2007", "2008"}) {
      CTreeItem* item =
          main.Tree().FindItem(main.Tree().FindServerItem(server), number, 0, server, -1, true);
      ASSERT_NE(item, nullptr) << number;
      items.push_back(item);
    }
    main.Tree().SetSelection(items);
    QTreeView& tree = main.TreeView();
    const QModelIndex first = main.Model().IndexOf(items.front());
    tree.scrollTo(first);
    const QPoint start = tree.visualRect(first).center();
    // The cursor over "Tab 1" in the window's strip.
    QTabBar& bar = tabs.Bar();
    const QPoint overTab = tree.viewport()->mapFromGlobal(bar.mapToGlobal(bar.tabRect(0).center()));
    QWidget* under = &bar;
    main.Drag().SetWindowAt([&](const QPoint&) { return under; });
    zlm->Control("clear");
    ASSERT_TRUE(main.Drag().OnBeginDrag(start));
    main.Drag().OnMouseMove(overTab);
    EXPECT_EQ(main.Drag().CursorId(), maindrop::IDC_DROP_ALLOWED);
    ASSERT_TRUE(PumpUntil([&] {
      QCoreApplication::processEvents();
      return tabs.Tabs().currentWidget() == tab;
    }));
    main.Drag().OnLButtonUp(overTab);
    ASSERT_TRUE(PumpUntil([&] {
      QCoreApplication::processEvents();
      return tab->Model().rowCount() == 3;
    }));

    // The layouts: a column the user showed in one tab, one hidden in another.
    ASSERT_GE(tabs.GetTabCount(), 2);
    tab->SetColumnHidden(8, false, true);
    CNodeStatusView* second = tabs.View(1);
    ASSERT_NE(second, tab);
    second->SetColumnHidden(NSC_BANDWIDTH, true, true);
    for (int i = 0; i < tabs.GetTabCount(); ++i) saved.push_back(tabs.View(i)->GetTabName());
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // Closed, the window takes no more drops: the same drag is refused over where it was.
    views.CloseAll();
    ASSERT_EQ(StatusWindow(), nullptr);
    EXPECT_EQ(main.NodeStatusDropTarget(), nullptr);
    EXPECT_EQ(main.Drag().NodeStatusWindow(), nullptr);
    under = views.area.viewport();
    ASSERT_TRUE(main.Drag().OnBeginDrag(start));
    main.Drag().OnMouseMove(overTab);
    EXPECT_EQ(main.Drag().CursorId(), maindrop::IDC_DROP_REFUSED);
    main.Drag().CancelDrag();
    doc.RemoveView(&main);
    doc.DeleteContents();
  }
  // Until the stand-in saw the first console go, the next login would be refused.
  ASSERT_TRUE(
      PumpUntil([&] { return zlm->Control("sessions").find("admin@") == std::string::npos; }));
  CAdminDoc& reopened = NewDoc();
  reopened.SetTitle("Console");
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  ASSERT_EQ(reopened.GetServerCount(), 1);
  CKernelData* server = reopened.GetServer(0);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  reopened.OnViewNodeStatus();
  CNodeStatusWindowView* window = StatusWindow();
  ASSERT_NE(window, nullptr);
  CCoolTabWnd& tabs = window->Tabs();
  std::vector<std::string> labels;
  for (int i = 0; i < tabs.GetTabCount(); ++i) labels.push_back(tabs.View(i)->GetTabName());
  EXPECT_EQ(labels, saved);
  CNodeStatusView* tab = tabs.View(tabs.FindTab("Tab 1"));
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    tab->RefreshAll();
    return tab->Model().rowCount() == 3;
  }));
  EXPECT_GT(tabs.DB().GetServerCount(tab), 0);
  EXPECT_TRUE(tab->IsUserFixedColumn(8));
  EXPECT_FALSE(tab->IsColumnHidden(8));
  EXPECT_FALSE(tab->IsColumnHidden(NSC_BANDWIDTH));
  CNodeStatusView* second = tabs.View(1);
  EXPECT_TRUE(second->IsUserFixedColumn(NSC_BANDWIDTH));
  EXPECT_TRUE(second->IsColumnHidden(NSC_BANDWIDTH));
  EXPECT_TRUE(second->IsColumnHidden(8));
}

// Menus as the console tracks them: the entry of the chosen command, if the menu has it, is
// run through the command route; the sheets record what they were asked to show.
class ChoosingTracker : public IContextMenuTracker {
 public:
  explicit ChoosingTracker(CCommandRouter& router) : router(router) {}
  unsigned TrackPopupMenu(const CMenuModel& menu, int, int) override {
    shown.push_back(menu);
    if (!menu.HasCommand(choose) || !router.Execute(choose)) return 0;
    return choose;
  }
  CCommandRouter& router;
  unsigned choose = 0;
  std::vector<CMenuModel> shown;
};

class RecordingSheets : public IPropertySheetHost {
 public:
  void ShowPropertySheet(CAdminDoc&, const CNodeSelection& selection, bool, int, const std::string&,
                         bool) override {
    shown.push_back(selection);
  }
  bool ShowPropertySheetModal(CAdminDoc&, const CNodeSelection&, int, const std::string&,
                              bool) override {
    return false;
  }
  bool ShowNewItemSheet(CAdminDoc&, CKernelData*, CDatabaseMsg&, const std::string&, ItemType,
                        bool) override {
    return false;
  }
  bool ConfirmPendingSheetChanges(CAdminDoc&) override { return true; }
  void RefreshPropertySheet(CAdminDoc&, const CNodeSelection&) override {}
  std::vector<CNodeSelection> shown;
};

TEST_F(NodeStatusViewEndToEnd, PropertiesAndRemoveFromViewThroughTheMenus) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CMainView main;
  doc.AddView(&main);
  main.OnInitialUpdate();
  CKernelData* server = LogIn(doc);
  ASSERT_TRUE(server);
  doc.OnViewNodeStatus();
  CNodeStatusWindowView* window = StatusWindow();
  ASSERT_NE(window, nullptr);
  CCoolTabWnd& tabs = window->Tabs();
  CNodeStatusView* tab = tabs.View(tabs.FindTab("Tab 1"));
  ASSERT_NE(tab, nullptr);
  tabs.Tabs().setCurrentWidget(tab);

  // The frame's commands go to the current tab.
  CCommandRouter router;
  router.SetRouteProvider([&] {
    CCommandRoute route;
    route.targets[0] = window->CommandTarget();
    route.targets[1] = &doc;
    return route;
  });
  ASSERT_EQ(window->CommandTarget(), static_cast<CCmdTarget*>(tab));
  ChoosingTracker tracker(router);
  IContextMenuTracker* previousTracker = CAdminDoc::GetContextMenuTracker();
  CAdminDoc::SetContextMenuTracker(&tracker);
  RecordingSheets sheets;
  IPropertySheetHost* previousSheets = CAdminDoc::GetPropertySheetHost();
  CAdminDoc::SetPropertySheetHost(&sheets);
  struct Restore {
    IContextMenuTracker* tracker;
    IPropertySheetHost* sheets;
    ~Restore() {
      CAdminDoc::SetContextMenuTracker(tracker);
      CAdminDoc::SetPropertySheetHost(sheets);
    }
  } restore{previousTracker, previousSheets};

  // Two nodes on the tab, stored by the stand-in.
  CNodeSelection nodes;
  for (const char* number : {"2006", "2007"})
    nodes.Add(NodeItemTypeOrTemplate(server->FindRecord(number, kNodeBaseTableId), server, true),
              number, server);
  tab->AddNodesToTab(nodes);
  ASSERT_TRUE(PumpUntil([&] { return tab->Model().rowCount() == 2; }));
  auto rowOf = [&](const std::string& number) {
    for (int r = 0; r < tab->Model().rowCount(); ++r)
      if (tabs.DB().GetCellText(tab, r, NSC_NUMBER, false) == number) return r;
    return -1;
  };
  auto select = [&](const std::string& number) {
    tab->Grid().selectionModel()->setCurrentIndex(
        tab->Model().index(rowOf(number), NSC_DESCRIPTION - 1),
        QItemSelectionModel::ClearAndSelect);
  };

  // Properties from the node menu of 2006.
  select("2006");
  tracker.choose = 32792;
  tab->ShowContextMenu(100, 100);
  ASSERT_EQ(tracker.shown.size(), 1u);
  ASSERT_EQ(sheets.shown.size(), 1u);
  ASSERT_EQ(sheets.shown[0].GetCount(), 1);
  EXPECT_EQ(sheets.shown[0].GetKey(0), "2006");
  EXPECT_EQ(sheets.shown[0].GetServer(0), server);

  // Remove from view from the row header's menu: the member row leaves the stand-in, and the
  // grid row goes when the server's deletion comes back.
  const int16_t index = tabs.DB().GetTabIndex(tab, *server);
  ASSERT_NE(index, -1);
  auto member = [&](const std::string& number) {
    CBaseData* members = server->GetTable(kDistributionGroupsTableId);
    for (int i = 0; members && i < members->GetRecordCount(); ++i) {
      members->SetCursor(i);
      int16_t at = -1;
      members->GetShort("TabIndex", at);
      if (at == index && members->GetText("MemberNumber") == number) return true;
    }
    return false;
  };
  ASSERT_TRUE(member("2007"));
  select("2007");
  tracker.choose = CNodeStatusView::ID_REMOVE_FROM_VIEW;
  tab->ShowContextMenu(10, 100, 0);
  ASSERT_EQ(tracker.shown.size(), 2u);
  EXPECT_EQ(tracker.shown[1].FindCommand(CNodeStatusView::ID_REMOVE_FROM_VIEW), 0);
  ASSERT_TRUE(PumpUntil([&] { return tab->Model().rowCount() == 1; }));
  EXPECT_FALSE(member("2007"));
  EXPECT_TRUE(member("2006"));
  EXPECT_EQ(rowOf("2006"), 0);
}

}  // namespace
