// The node-status window offscreen, driven through its tab strip and window messages: label
// editing, tab activation by drag hover and by message, removing a stored tab, deleting
// records of a tab, the drag image redraw request, old stored layouts and layouts read after
// the window was made.

#include "CAdminDoc.h"
#include "CArchiveStream.h"
#include "CCoolTabWnd.h"
#include "CGridLayout.h"
#include "CNSVParam.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "CNodeStatusWindowView.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "FakeUserInteraction.h"
#include "NodeStatusFakes.h"
#include "WindowMessageEvent.h"

#include "util/StringTable.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace nstest;
using Strings = std::vector<std::string>;

Strings Labels(CCoolTabWnd& window) {
  Strings labels;
  for (int i = 0; i < window.Tabs().count(); ++i)
    labels.push_back(window.Tabs().tabText(i).toStdString());
  return labels;
}

// One write the window sent: server, table, action and rows as "tab/name-or-member".
struct Write {
  CKernelData* server;
  int16_t table;
  int16_t action;
  Strings rows;
};

class NodeStatusWindowParts : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }

  CKernelData& Add(std::unique_ptr<CKernelData> server) {
    servers.push_back(std::move(server));
    document.servers.push_back(servers.back().get());
    return *servers.back();
  }

  // Records every write; the write numbered failAt (0-based) fails.
  void Record(CCoolTabWnd& window) {
    window.DB().SetSender([this](CKernelData& server, CDatabaseMsg& set, int16_t action) {
      CBaseData* table = set.GetTable(0);
      Write w{&server, table->GetTableId(), action, {}};
      for (int i = 0; i < table->GetRecordCount(); ++i) {
        table->SetCursor(i);
        int16_t index = 0;
        table->GetShort("TabIndex", index);
        const bool tabs = w.table == kDistributionTabsTableId;
        w.rows.push_back(std::to_string(index) + "/" +
                         table->GetText(tabs ? "Name" : "MemberNumber"));
      }
      writes.push_back(w);
      return failAt < 0 || int(writes.size()) - 1 != failAt;
    });
  }

  // Both servers store "Tab 1" (under different indexes) with members.
  void TwoServersWithTab1() {
    one = &Add(MakeServer("zlm-gatekeeper-number-one.example", "ZLM One",
                          {{"1000", "Desk", 0x200, 4}, {"2000", "Phone", 0x80, 1}},
                          {{"9001", 0, "Tab 1"}}, {{"9001", 0, "1000"}, {"9001", 0, "2000"}}));
    two = &Add(MakeServer("zlm-gatekeeper-number-two.example", "ZLM Two",
                          {{"3000", "Gateway", 0x200, 4}}, {{"9001", 3, "Tab 1"}},
                          {{"9001", 3, "3000"}}));
  }

  FakeDocument document;
  std::vector<std::unique_ptr<CKernelData>> servers;
  CKernelData* one = nullptr;
  CKernelData* two = nullptr;
  std::vector<Write> writes;
  int failAt = -1;
};

// Double click on a label, type, Enter: what the rename does depends on where the tab is
// stored; another tab's name is refused with 1165 and the label keeps its name.
TEST_F(NodeStatusWindowParts, LabelEditingOnDoubleClick) {
  zlmtest::FakeUserInteraction user;
  TwoServersWithTab1();
  CCoolTabWnd window(document);
  Record(window);
  window.resize(900, 400);
  window.show();
  window.DB().LoadAllServers();
  ASSERT_EQ(Labels(window), (Strings{"Tab 1", "Tab 2", "Tab 3"}));
  ASSERT_EQ(window.DB().GetServerCount(window.View(0)), 2);

  auto edit = [&](int index, const QString& text) {
    CNodeStatusTabBar& bar = window.Bar();
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, bar.tabRect(index).center());
    auto* editor = bar.findChild<QLineEdit*>("tabLabelEditor");
    if (editor == nullptr) return false;
    EXPECT_EQ(editor->text(), bar.tabText(index));
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bar.findChild<QLineEdit*>("tabLabelEditor") == nullptr;
  };

  // A stored tab: the new name goes to both servers under each one's index; the label waits
  // for their echo.
  ASSERT_TRUE(edit(0, "Front desk"));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].server, one);
  EXPECT_EQ(writes[0].table, kDistributionTabsTableId);
  EXPECT_EQ(writes[0].action, DB_UPDATE);
  EXPECT_EQ(writes[0].rows, (Strings{"0/Front desk"}));
  EXPECT_EQ(writes[1].server, two);
  EXPECT_EQ(writes[1].rows, (Strings{"3/Front desk"}));
  EXPECT_EQ(Labels(window)[0], "Tab 1");
  EXPECT_TRUE(user.boxes.empty());

  // Another tab's name: 1165, nothing sent, the label stays.
  ASSERT_TRUE(edit(2, "Tab 1"));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(CNodeStatusView::kNameInUseMessage));
  EXPECT_EQ(Labels(window)[2], "Tab 3");
  EXPECT_EQ(writes.size(), 2u);

  // An unstored tab renames at once, its layout with it; the same name again does nothing.
  ASSERT_TRUE(edit(1, "Lab"));
  EXPECT_EQ(Labels(window), (Strings{"Tab 1", "Lab", "Tab 3"}));
  EXPECT_EQ(window.View(1)->GetTabName(), "Lab");
  EXPECT_EQ(window.Params().count("Lab"), 1u);
  EXPECT_EQ(window.Params().count("Tab 2"), 0u);
  ASSERT_TRUE(edit(1, "Lab"));
  EXPECT_EQ(writes.size(), 2u);
  EXPECT_EQ(user.boxes.size(), 1u);
}

// A drag hovering a tab of the strip makes it current; message 1925 does the same by index,
// ignores the current tab and an index past the end, and refreshes the buttons every time.
TEST_F(NodeStatusWindowParts, DragHoverAndMessageActivateTabs) {
  CCoolTabWnd window(document);
  window.resize(900, 400);
  window.show();
  CNodeStatusTabBar& bar = window.Bar();
  QMimeData mime;
  mime.setText("nodes");
  QDragEnterEvent enter(bar.tabRect(2).center(), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(&bar, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(window.Tabs().currentIndex(), 2);
  QDragMoveEvent move(bar.tabRect(1).center(), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(&bar, &move);
  EXPECT_EQ(window.Tabs().currentIndex(), 1);

  CAdminDoc doc;
  CNodeStatusWindowView view(doc);
  CCoolTabWnd& tabs = view.Tabs();
  struct Case {
    uintptr_t index;
    int current;
    bool rightEnabled;
  };
  const Case cases[] = {{2, 2, false}, {2, 2, false}, {0, 0, true}, {7, 0, true}};
  for (const Case& c : cases) {
    // A stale button state shows whether the buttons were refreshed.
    tabs.Button(CCoolTabWnd::ID_TAB_RIGHT)->setEnabled(!c.rightEnabled);
    SendWindowMessage(&view, WM_ACTIVATE_TAB, c.index);
    EXPECT_EQ(tabs.Tabs().currentIndex(), c.current) << c.index;
    EXPECT_EQ(tabs.Button(CCoolTabWnd::ID_TAB_RIGHT)->isEnabled(), c.rightEnabled) << c.index;
  }
}

// Removing a stored tab asks 1161, then on each server takes that server's members out and
// deletes its tab row, in that order; the tab closes with its layout when the servers' echoes
// arrive. A failure stops the removal and reloads the tabs; the tab then keeps its layout.
TEST_F(NodeStatusWindowParts, RemovingAStoredTabServerByServer) {
  zlmtest::FakeUserInteraction user;
  TwoServersWithTab1();
  CCoolTabWnd window(document);
  Record(window);
  window.DB().LoadAllServers();
  CNodeStatusView* tab = window.View(0);
  ASSERT_EQ(tab->GetTabName(), "Tab 1");
  tab->RefreshAll();
  ASSERT_EQ(tab->Model().rowCount(), 3);
  window.ParamOf("Tab 1");
  ASSERT_TRUE(window.IsCommandEnabled(CCoolTabWnd::ID_TAB_REMOVE));

  user.ScriptAnswers({IDNO});
  window.OnCommand(CCoolTabWnd::ID_TAB_REMOVE);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1161));
  EXPECT_TRUE(writes.empty());
  EXPECT_FALSE(tab->IsMarkedDeleted());

  user.ScriptAnswers({IDYES});
  window.OnCommand(CCoolTabWnd::ID_TAB_REMOVE);
  ASSERT_EQ(writes.size(), 4u);
  const std::vector<std::tuple<CKernelData*, int16_t, int16_t, Strings>> expected = {
      {one, kDistributionGroupsTableId, DB_DELETE, {"0/1000", "0/2000"}},
      {one, kDistributionTabsTableId, DB_DELETE, {"0/Tab 1"}},
      {two, kDistributionGroupsTableId, DB_DELETE, {"3/3000"}},
      {two, kDistributionTabsTableId, DB_DELETE, {"3/Tab 1"}},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& [server, table, action, rows] = expected[i];
    EXPECT_EQ(writes[i].server, server) << i;
    EXPECT_EQ(writes[i].table, table) << i;
    EXPECT_EQ(writes[i].action, action) << i;
    EXPECT_EQ(writes[i].rows, rows) << i;
  }
  // Still open until the servers answer.
  EXPECT_EQ(Labels(window)[0], "Tab 1");
  EXPECT_TRUE(tab->IsMarkedDeleted());

  // The echoes: the members, then the tab rows of both servers.
  for (auto [server, index] : {std::pair{one, int16_t(0)}, std::pair{two, int16_t(3)}}) {
    CDatabaseMsg members;
    AddMembers(members, server == one
                            ? std::vector<MemberRow>{{"9001", 0, "1000"}, {"9001", 0, "2000"}}
                            : std::vector<MemberRow>{{"9001", 3, "3000"}});
    ASSERT_TRUE(kdtest::Deliver(*server, members, DB_DELETE));
    tab->OnUpdate(nullptr, HINT_DB_AFTER, server);
    CDatabaseMsg tabs;
    AddTabs(tabs, {{"9001", index, "Tab 1"}});
    ASSERT_TRUE(kdtest::Deliver(*server, tabs, DB_DELETE));
    if (window.FindTab("Tab 1") >= 0) tab->OnUpdate(nullptr, HINT_DB_AFTER, server);
  }
  EXPECT_EQ(window.FindTab("Tab 1"), -1);
  EXPECT_EQ(window.Params().count("Tab 1"), 0u);
}

TEST_F(NodeStatusWindowParts, RemovingAStoredTabStopsAtTheFirstFailure) {
  zlmtest::FakeUserInteraction user;
  // Which write fails, and what was sent up to it.
  const std::pair<int, size_t> cases[] = {{0, 1}, {1, 2}, {2, 3}};
  for (const auto& [fail, sent] : cases) {
    servers.clear();
    document.servers.clear();
    writes.clear();
    failAt = fail;
    TwoServersWithTab1();
    CCoolTabWnd window(document);
    Record(window);
    window.DB().LoadAllServers();
    window.Tabs().setCurrentIndex(0);
    user.ScriptAnswers({IDYES});
    window.OnCommand(CCoolTabWnd::ID_TAB_REMOVE);
    EXPECT_EQ(writes.size(), sent) << fail;
    // The tabs are read again from the servers, "Tab 1" current again.
    EXPECT_EQ(window.PendingTab(), "Tab 1") << fail;
    EXPECT_EQ(window.FindTab("Tab 1"), 0) << fail;
    // Kept, the tab keeps its layout when it closes later.
    EXPECT_FALSE(window.View(0)->IsMarkedDeleted()) << fail;
    QApplication::processEvents();
    window.ParamOf("Tab 1");
    window.CloseTab(window.View(window.FindTab("Tab 1")), true);
    EXPECT_EQ(window.Params().count("Tab 1"), 1u) << fail;
  }
}

// Delete Records takes the node rows of the selected rows out of the tab after 1051; call
// rows alone ask nothing; the command is off without a selection.
TEST_F(NodeStatusWindowParts, DeleteRecordsRemovesSelectedNodesFromTheTab) {
  zlmtest::FakeUserInteraction user;
  TwoServersWithTab1();
  CCoolTabWnd window(document);
  Record(window);
  window.DB().LoadAllServers();
  CNodeStatusView* tab = window.View(0);
  one->ApplyDistributionStatus(
      Status("1000", 0, TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL, 7,
             TEL_STATE_TALKING, "Bob"),
      true);
  window.DB().OnHint(tab, HINT_DISTRIBUTION_STATUS, one);
  CNodeStatusModel& model = tab->Model();
  ASSERT_EQ(model.rowCount(), 4);  // 1000, its call, 2000, 3000
  auto enabled = [&] {
    CCmdUI ui(CNodeStatusView::ID_DELETE_RECORDS);
    tab->OnUpdateCmdMsg(ui);
    return ui.m_enabled.value_or(false);
  };
  EXPECT_FALSE(enabled());

  QItemSelectionModel& selection = *tab->Grid().selectionModel();
  selection.select(model.index(1, NSC_STATUS_TEXT - 1), QItemSelectionModel::Select);
  ASSERT_TRUE(enabled());
  tab->OnCmdMsg(CNodeStatusView::ID_DELETE_RECORDS);
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_TRUE(writes.empty());

  // The call row with its node's row and the other server's node.
  selection.select(model.index(0, NSC_NUMBER - 1), QItemSelectionModel::Select);
  selection.select(model.index(3, NSC_DESCRIPTION - 1), QItemSelectionModel::Select);
  user.ScriptAnswers({IDNO, IDYES});
  tab->OnCmdMsg(CNodeStatusView::ID_DELETE_RECORDS);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(CNodeStatusView::kDeleteRecordsQuestion));
  EXPECT_TRUE(writes.empty());
  tab->OnCmdMsg(CNodeStatusView::ID_DELETE_RECORDS);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].server, one);
  EXPECT_EQ(writes[0].table, kDistributionGroupsTableId);
  EXPECT_EQ(writes[0].action, DB_DELETE);
  EXPECT_EQ(writes[0].rows, (Strings{"0/1000"}));
  EXPECT_EQ(writes[1].server, two);
  EXPECT_EQ(writes[1].rows, (Strings{"3/3000"}));
  // The nodes themselves stay.
  EXPECT_NE(one->FindRecord("1000", kNodeBaseTableId), nullptr);
}

// While a window holds the mouse (the main tree during a drag), every paint of a tab's grid
// posts 1532 to that window, so it can draw its drag image again.
TEST_F(NodeStatusWindowParts, GridPaintAsksTheMouseHolderToRedraw) {
  class Holder : public QWidget, public IWindowMessageTarget {
   public:
    intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override {
      received.push_back({message, wParam, lParam});
      return 0;
    }
    bool event(QEvent* e) override { return DispatchWindowMessage(e, *this) || QWidget::event(e); }
    std::vector<std::tuple<unsigned, uintptr_t, intptr_t>> received;
  } holder;
  holder.resize(50, 50);
  holder.show();
  CCoolTabWnd window(document);
  window.resize(600, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* grid = window.View(0)->Grid().viewport();

  grid->repaint();
  QApplication::processEvents();
  EXPECT_TRUE(holder.received.empty());

  holder.grabMouse();
  grid->repaint();
  QApplication::processEvents();
  holder.releaseMouse();
  ASSERT_FALSE(holder.received.empty());
  for (const auto& message : holder.received)
    EXPECT_EQ(message, std::make_tuple(unsigned(WM_DRAG_IMAGE_REDRAW), uintptr_t(0), intptr_t(0)));
}

// The document's layout of a tab, as the console stores it.
void StoreLayout(CAdminDoc& doc, const std::string& name, CGXSharedBrowseParam& param) {
  param.Layout().name = name;
  CArchiveStream out;
  out.WriteObject(&param);
  const int at = doc.AddGridLayout(std::make_unique<CGridLayout>(name));
  doc.GetGridLayout(at)->Settings() = out.Data();
}

// A stored tab layout of an older version, even a plain grid layout, becomes a node-status
// layout with the same grid layout and no user columns; a tab named "Temporary Sheet 1"
// keeps its own layout.
TEST_F(NodeStatusWindowParts, OldStoredLayoutsAreReplacedKeepingTheirGridLayout) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc doc;
  CGXSharedBrowseParam old(5);
  {
    CCoolTabWnd scratch(document);
    old.Layout() = scratch.ParamOf("Tab 1").Layout();
  }
  old.Layout().columns[3].width = 12345;
  StoreLayout(doc, "Tab 1", old);
  CNSVParam temporary(CNodeStatusView::kLayoutVersion);
  {
    CCoolTabWnd scratch(document);
    temporary.CopyFrom(scratch.ParamOf("Tab 1"));
  }
  temporary.UserColumns() = {8};
  StoreLayout(doc, "Temporary Sheet 1", temporary);

  CNodeStatusWindowView window(doc);
  CCoolTabWnd& tabs = window.Tabs();
  EXPECT_EQ(Labels(tabs), (Strings{"Tab 1", "Temporary Sheet 1", "Tab 2"}));
  EXPECT_TRUE(user.boxes.empty());
  CNSVParam& replaced = tabs.ParamOf("Tab 1");
  EXPECT_EQ(tabs.View(0)->Param(), &replaced);
  EXPECT_EQ(replaced.GetLayoutVersion(), CNodeStatusView::kLayoutVersion);
  EXPECT_EQ(replaced.Layout().columns[3].width, 12345);
  EXPECT_EQ(replaced.Layout().name, "Tab 1");
  EXPECT_TRUE(replaced.Layout().properties.undoRecording);
  EXPECT_TRUE(replaced.UserColumns().empty());
  EXPECT_EQ(tabs.ParamOf("Temporary Sheet 1").UserColumns(), (std::vector<uint32_t>{8}));
  EXPECT_EQ(tabs.Params().size(), 3u);

  // Written back, the tab's layout is of the current version: its user columns now last.
  tabs.View(0)->SetColumnHidden(12, false, true);
  window.WriteLayouts();
  CNodeStatusWindowView again(doc);
  EXPECT_EQ(again.Tabs().ParamOf("Tab 1").UserColumns(), (std::vector<uint32_t>{12}));
  EXPECT_EQ(again.Tabs().ParamOf("Tab 1").Layout().columns[3].width, 12345);
  EXPECT_FALSE(again.Tabs().View(0)->IsColumnHidden(12));
}

// A window made before its document was read takes the tabs of the layouts read (message
// 1531), the first tab's own name among them; once, and never for a window made from layouts.
TEST_F(NodeStatusWindowParts, WindowMadeBeforeTheDocumentWasReadTakesItsLayouts) {
  zlmtest::FakeUserInteraction user;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("tabs.tna").toStdString();
  {
    CAdminDoc doc;
    CNodeStatusWindowView window(doc);
    doc.AddView(&window);
    CCoolTabWnd& tabs = window.Tabs();
    tabs.View(0)->SetColumnHidden(8, false, true);
    tabs.View(1)->OnTabRenamed("Lab");
    tabs.OnCommand(CCoolTabWnd::ID_TAB_ADD);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    doc.RemoveView(&window);
  }
  CAdminDoc doc;
  CNodeStatusWindowView window(doc);
  CCoolTabWnd& tabs = window.Tabs();
  ASSERT_EQ(Labels(tabs), (Strings{"Tab 1", "Tab 2", "Tab 3"}));
  ASSERT_TRUE(tabs.View(0)->IsColumnHidden(8));
  // Before the read there is nothing to take.
  SendWindowMessage(&window, WM_STATUS_SYNC_TABS);
  ASSERT_EQ(Labels(tabs), (Strings{"Tab 1", "Tab 2", "Tab 3"}));

  ASSERT_TRUE(doc.OnOpenDocument(path));
  SendWindowMessage(&window, WM_STATUS_SYNC_TABS);
  QApplication::processEvents();
  EXPECT_EQ(Labels(tabs), (Strings{"Tab 1", "Lab", "Tab 3", "Tab 2"}));
  EXPECT_TRUE(tabs.View(0)->IsUserFixedColumn(8));
  EXPECT_FALSE(tabs.View(0)->IsColumnHidden(8));
  EXPECT_EQ(tabs.Params().size(), 4u);

  // Once only.
  tabs.View(1)->OnTabRenamed("Workshop");
  SendWindowMessage(&window, WM_STATUS_SYNC_TABS);
  EXPECT_EQ(Labels(tabs), (Strings{"Tab 1", "Workshop", "Tab 3", "Tab 2"}));
  // A window made from the layouts keeps its tabs.
  CNodeStatusWindowView fromLayouts(doc);
  fromLayouts.Tabs().View(0)->OnTabRenamed("Front");
  SendWindowMessage(&fromLayouts, WM_STATUS_SYNC_TABS);
  EXPECT_EQ(Labels(fromLayouts.Tabs()), (Strings{"Front", "Lab", "Tab 3", "Tab 2"}));
}

// ShowTab: the tab named becomes current once the posted reload ran.
TEST_F(NodeStatusWindowParts, ShowTabActivatesTheNamedTabAfterTheReload) {
  CAdminDoc doc;
  CNodeStatusWindowView window(doc);
  window.ShowNodeStatusTab("Tab 3");
  EXPECT_EQ(window.Tabs().Tabs().currentIndex(), 0);
  QApplication::processEvents();
  EXPECT_EQ(window.Tabs().Tabs().currentIndex(), 2);
  window.ShowNodeStatusTab("No such tab");
  QApplication::processEvents();
  EXPECT_EQ(window.Tabs().Tabs().currentIndex(), 2);
}

}  // namespace
