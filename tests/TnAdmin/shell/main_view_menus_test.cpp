// The main view's commands as the user reaches them: every command has a menu entry, a
// toolbar button, a key or a context-menu entry; each of those is enabled exactly as the
// command's update handler says; and a command its handler disables never runs, even from
// an entry whose enabling is out of date.

#include "CMainTreeModel.h"
#include "CMainView.h"
#include "GoldenFixture.h"
#include "RecordingViewDocument.h"

#include "CCommandRouter.h"
#include "CMenuBuilder.h"
#include "CQtContextMenu.h"
#include "ContextMenuModel.h"
#include "ContextMenus.h"
#include "MainFrameTables.h"
#include "MenuTables.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace treetest;

void SetLevel(CKernelData& server, int level) {
  CBaseData* admins = server.GetTable(3);
  for (int i = 0; admins && i < admins->GetRecordCount(); ++i) {
    admins->SetCursor(i);
    admins->SetByte("AdminLevel", uint8_t(level));
  }
}

void Collect(const CMenuModel& menu, std::set<unsigned>& ids) {
  for (const CMenuModel& item : menu.items) {
    if (item.kind == CMenuModel::Kind::Command) ids.insert(item.id);
    Collect(item, ids);
  }
}

// Every command action of the menu and its submenus.
void Actions(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) Actions(action->menu(), out);
    if (CCommandRouter::CommandId(action) != 0) out.push_back(action);
  }
}

class MainViewMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMainFrameTables();
    RegisterContextMenus();
    ASSERT_TRUE(LoadGoldenServer(m_server));
    m_tree.servers = {&m_server};
    m_doc.servers = {&m_server};
    m_view = new CMainView;
    m_view->SetTreeDocument(&m_tree);
    m_view->SetCommandDocument(&m_doc);
    m_window.setCentralWidget(m_view);
    m_window.resize(800, 600);
    m_view->OnInitialUpdate();
    m_router.SetRouteProvider([this] {
      CCommandRoute route;
      route.targets[0] = m_view;
      return route;
    });
    m_menus = CMenuBuilder::BuildMenuBar(IDR_MAINVIEW, m_router, &m_window);
    CMenuBuilder::ApplyAccelerators(IDR_MAINFRAME, m_router, &m_window);
    for (const ToolBarDef& def : MainToolBars()) {
      auto* bar = new QToolBar(&m_window);
      for (unsigned id : def.buttons)
        if (id == 0)
          bar->addSeparator();
        else
          bar->addAction(m_router.Action(id));
      for (unsigned id : def.buttons)
        if (id != 0) m_router.AddIdleCommand(id);
      m_window.addToolBar(bar);
    }
  }
  CTreeItem* Item(const std::string& key) {
    return m_view->Tree().FindItem(m_view->Tree().FindServerItem(&m_server), key.c_str(), 0,
                                   &m_server, -1, true);
  }
  void Select(const std::vector<CTreeItem*>& items) {
    QItemSelectionModel* model = m_view->TreeView().selectionModel();
    model->clearSelection();
    for (CTreeItem* item : items)
      model->select(m_view->Model().IndexOf(item, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  bool HandlerSays(unsigned id) {
    CCmdUI ui(id);
    CCommandRouter::QueryCommand(m_router.CurrentRoute(), ui);
    return ui.m_enabled.value_or(false);
  }
  // The entry of menu 402 for the command, made current as when its menu opens.
  QAction* MenuAction(unsigned id) {
    for (QMenu* top : m_menus) {
      std::vector<QMenu*> menus = {top};
      for (size_t i = 0; i < menus.size(); ++i)
        for (QAction* action : menus[i]->actions()) {
          if (action->menu()) menus.push_back(action->menu());
          if (CCommandRouter::CommandId(action) == id) {
            m_router.UpdateMenu(menus[i]);
            return action;
          }
        }
    }
    return nullptr;
  }
  // Every entry of menu 402 after its menu opened, every toolbar button after an idle pass,
  // every entry of the context menu: enabled as the handler says.
  void ExpectEntriesFollowTheHandlers(const char* what) {
    for (QMenu* menu : m_menus) {
      std::vector<QMenu*> menus = {menu};
      for (size_t i = 0; i < menus.size(); ++i) {
        m_router.UpdateMenu(menus[i]);
        for (QAction* action : menus[i]->actions())
          if (action->menu()) menus.push_back(action->menu());
      }
      std::vector<QAction*> actions;
      Actions(menu, actions);
      for (QAction* action : actions) {
        const unsigned id = CCommandRouter::CommandId(action);
        if (id >= 43008 && id <= 43100) continue;  // the workspace list: the frame's
        if (CMainView::CommandIds().end() ==
            std::find(CMainView::CommandIds().begin(), CMainView::CommandIds().end(), id))
          continue;
        EXPECT_EQ(action->isEnabled(), HandlerSays(id)) << what << ": menu entry " << id;
      }
    }
    m_router.IdleUpdate();
    for (unsigned id : m_router.IdleCommands())
      EXPECT_EQ(m_router.Action(id)->isEnabled(), HandlerSays(id)) << what << ": button " << id;
    CNodeSelection selection;
    int groupState = 0;
    m_view->Tree().BuildSelection(selection, false, false, &groupState);
    if (selection.IsEmpty()) return;
    CContextMenuBuilder builder;
    CMenuModel* model = builder.BuildContextMenu(selection);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<QMenu> popup(RenderContextMenu(*model, m_router, &m_window));
    std::vector<QAction*> actions;
    Actions(popup.get(), actions);
    EXPECT_FALSE(actions.empty());
    for (QAction* action : actions) {
      const unsigned id = CCommandRouter::CommandId(action);
      EXPECT_EQ(action->isEnabled(), HandlerSays(id)) << what << ": context entry " << id;
    }
  }

  CKernelData m_server;
  CFakeDocument m_tree;
  CRecordingViewDocument m_doc;
  QMainWindow m_window;
  CMainView* m_view = nullptr;
  CCommandRouter m_router;
  QList<QMenu*> m_menus;
};

TEST_F(MainViewMenus, EveryCommandHasAPlaceToBeChosenFrom) {
  std::set<unsigned> placed;
  for (const MenuEntry& entry : CMenuTables::Menu(IDR_MAINVIEW))
    if (entry.kind == MenuEntryKind::Item) placed.insert(entry.id);
  for (const ToolBarDef& bar : MainToolBars())
    placed.insert(bar.buttons.begin(), bar.buttons.end());
  for (const AccelEntry& accel : MainFrameAccelerators()) placed.insert(accel.id);
  for (unsigned id : ContextMenuIds()) {
    CMenuModel menu;
    if (LoadMenuResource(id, menu)) Collect(menu, placed);
  }
  // 33022 is never enabled and 33145 has no entry anywhere.
  for (unsigned id : CMainView::CommandIds())
    if (id != 33022 && id != 33145) EXPECT_TRUE(placed.count(id)) << id;
}

TEST_F(MainViewMenus, EntriesFollowTheUpdateHandlersAtEveryLevel) {
  for (int level = 1; level <= 3; ++level) {
    SetLevel(m_server, level);
    Select({m_view->Tree().FindServerItem(&m_server)});
    ExpectEntriesFollowTheHandlers("server");
    Select({Item("6000")});
    ExpectEntriesFollowTheHandlers("zone");
    Select({Item("2400")});
    ExpectEntriesFollowTheHandlers("Quill");
  }
  // A Super User has the ZLM menu's server commands (Disconnect needs a live connection).
  SetLevel(m_server, 3);
  Select({m_view->Tree().FindServerItem(&m_server)});
  for (unsigned id : {32790u, 32791u, 32793u}) {
    QAction* action = MenuAction(id);
    ASSERT_NE(action, nullptr) << id;
    EXPECT_TRUE(action->isEnabled()) << id;
  }
}

TEST_F(MainViewMenus, KeysButtonsAndEntriesRunOnlyWhatTheHandlerAllows) {
  SetLevel(m_server, 3);
  m_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  Select({Item("6000")});
  // Alt+Enter and F5 reach the view's commands.
  m_router.IdleUpdate();
  QTest::keyClick(&m_window, Qt::Key_Return, Qt::AltModifier);
  QTest::keyClick(&m_window, Qt::Key_F5);
  EXPECT_EQ(m_doc.Ops(), (std::vector<std::string>{"ShowPropertySheet", "RefreshServers"}));

  // New Zone's entry was enabled for the Super User; the same entry chosen after the level
  // dropped to 1 runs nothing, and neither does its button or a posted command.
  m_doc.calls.clear();
  QAction* newZone = MenuAction(33081);
  ASSERT_NE(newZone, nullptr);
  ASSERT_TRUE(newZone->isEnabled());
  SetLevel(m_server, 1);
  newZone->trigger();
  EXPECT_FALSE(m_router.Execute(33081));
  EXPECT_FALSE(m_router.Execute(32798));
  EXPECT_TRUE(m_doc.calls.empty());
  // At level 3 the same entry runs.
  SetLevel(m_server, 3);
  newZone = MenuAction(33081);
  newZone->trigger();
  ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"AddNode"});
  EXPECT_EQ(m_doc.calls[0].args, (std::vector<int64_t>{0x4, 0}));
}

// The context menu's bandwidth-group entries pin into the group each one names.
TEST_F(MainViewMenus, EachBandwidthGroupEntryPinsIntoTheGroupItNames) {
  SetLevel(m_server, 3);
  Select({Item("2000"), Item("2600")});
  CNodeSelection selection;
  m_view->Tree().BuildSelection(selection, false, false);
  CContextMenuBuilder builder;
  CMenuModel* model = builder.BuildContextMenu(selection);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<QMenu> popup(RenderContextMenu(*model, m_router, &m_window));
  std::vector<QAction*> actions;
  Actions(popup.get(), actions);
  const CBaseData* nodes = m_server.GetTable(76);
  ASSERT_NE(nodes, nullptr);
  int groups = 0;
  for (QAction* action : actions) {
    const unsigned id = CCommandRouter::CommandId(action);
    if (id <= 34700 || id > 34999) continue;
    ++groups;
    int64_t uid = 0;
    for (int i = 0; i < nodes->GetRecordCount(); ++i)
      if (CKernelData::RowInt(nodes, nodes->GetRecord(i), "NodeTypeMask") == 0x20000000000000 &&
          QString::fromStdString(CKernelData::RowText(nodes, nodes->GetRecord(i), "Description")) ==
              action->text())
        uid = CKernelData::RowInt(nodes, nodes->GetRecord(i), "UniqueID");
    ASSERT_NE(uid, 0) << action->text().toStdString();
    m_doc.calls.clear();
    ASSERT_TRUE(m_router.Execute(id)) << id;
    ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"PinIntoBandwidthGroup"}) << id;
    EXPECT_EQ(m_doc.calls[0].args, std::vector<int64_t>{uid}) << action->text().toStdString();
  }
  EXPECT_GE(groups, 2);
}

}  // namespace
