// The main view's keys and gestures on the golden tree without a server: the Delete key by
// the kind of selection, the selection guard while the view restores its selection, drags
// of several rows, onto the node-status window and near the edge, the state image lists and
// the links that other windows fill (workspace messages, activation, the end of a sound).

#include "CMainTreeModel.h"
#include "CMainViewFindDlg.h"
#include "CMainView.h"
#include "GoldenFixture.h"
#include "MainTreeDrag.h"
#include "MainViewLinks.h"
#include "RecordingViewDocument.h"
#include "WaveSound.h"
#include "WindowMessageEvent.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace treetest;

// Answers from `allow` and counts each question, so a test can tell a refused question from one
// that was not asked. `allow` starts false, so a test that needs its first click to select a row
// must switch it on before the click.
class CGuardDocument : public CFakeDocument {
 public:
  bool ConfirmPendingSheetChanges() override {
    ++asked;
    return allow;
  }
  int asked = 0;
  bool allow = false;
};

// The node-status window: a tab bar, and the window messages it got.
class CStatusWindow : public QWidget {
 public:
  CStatusWindow() {
    tabs = new QTabBar(this);
    tabs->addTab(QStringLiteral("Endpoints"));
    tabs->addTab(QStringLiteral("Infrastructure"));
    tabs->resize(300, 30);
    resize(300, 200);
  }
  // Keeps the message number and wParam, which is enough to tell which tab was asked for. Other
  // events go on to QWidget, so the window still shows and paints as usual.
  bool event(QEvent* event) override {
    if (event->type() == CWindowMessageEvent::EventType()) {
      auto* message = static_cast<CWindowMessageEvent*>(event);
      messages.emplace_back(message->m_message, message->m_wParam);
      return true;
    }
    return QWidget::event(event);
  }
  QTabBar* tabs;
  std::vector<std::pair<unsigned, uintptr_t>> messages;
};

// Copies the keys out at the time of the call instead of keeping the pointer, so the record does
// not depend on how long the selection lives. Posted and sent messages land in the same list.
class CStatusTarget : public maindrop::INodeStatusDropTarget {
 public:
  void PostMessage(unsigned message, CNodeSelection* s, intptr_t) override {
    posted.emplace_back(message, s->Keys());
  }
  void SendMessage(unsigned message, CNodeSelection* s, intptr_t) override {
    posted.emplace_back(message, s->Keys());
  }
  std::vector<std::pair<unsigned, std::vector<std::string>>> posted;
};

// Answers at once with a fixed command, so a drop under test does not stop in a menu loop waiting
// for a choice.
class CAnswerMenu : public maindrop::IDropMenu {
 public:
  int Track(unsigned, int, int) override { return answer; }
  int answer = int(maindrop::ID_ADD_SELECTED_ITEMS);
};

class MainViewKeys : public ::testing::Test {
 protected:
  // The tables go into the server, and the server into both documents, before the view gets its
  // initial update, so the tree has something to build from. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    BuildGoldenTables(m_tables);
    ASSERT_TRUE(m_tables.Load(m_server, "9001"));
    m_server.SetConnected(true);
    m_document.servers = {&m_server};
    m_commands.servers = {&m_server};
    m_view.SetTreeDocument(&m_document);
    m_view.SetCommandDocument(&m_commands);
    m_view.resize(800, 400);
    m_view.OnInitialUpdate();
    m_view.show();
    // Clicks and drags use real row positions, so the window must be on screen first. Rows in
    // collapsed branches have no rectangle, which is why the tree is expanded next.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    m_view.TreeView().expandAll();
    // The lambda reads `m_under` at each call, so a test changes the window under the mouse in
    // mid-drag by assigning that field.
    m_view.Drag().SetWindowAt([this](const QPoint&) { return m_under; });
    m_under = m_view.TreeView().viewport();
  }
  // The links are shared by all views and may hold lambdas that capture locals of a finished test.
  // They are emptied here, before the fixture's view is destroyed.
  void TearDown() override { MainViewLinksOfAllViews() = MainViewLinks(); }
  CTreeItem* ServerItem() { return m_view.Tree().FindServerItem(&m_server); }
  CTreeItem* First(const std::string& key, ItemType type = 0) {
    return m_view.Tree().FindItem(ServerItem(), key.c_str(), type, &m_server, -1, true);
  }
  QModelIndex Index(CTreeItem* item) { return m_view.Model().IndexOf(item, 0); }
  // Gives a point in viewport coordinates for the current scroll position. It scrolls the row into
  // view first, so a point taken earlier for another row may no longer fit.
  QPoint Center(CTreeItem* item) {
    m_view.TreeView().scrollTo(Index(item));
    return m_view.TreeView().visualRect(Index(item)).center();
  }
  // Sets the selection through the model, without mouse events. The ASSERT leaves only this
  // helper: on a null item the test goes on with the rows selected so far.
  void Select(const std::vector<CTreeItem*>& items) {
    QItemSelectionModel* model = m_view.TreeView().selectionModel();
    model->clearSelection();
    for (CTreeItem* item : items) {
      ASSERT_NE(item, nullptr);
      model->select(Index(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  QWidget* Viewport() { return m_view.TreeView().viewport(); }

  // Members are destroyed in reverse order, so the view goes first while the documents, tables and
  // server it was given still exist. Keep `m_view` below them.
  CKernelData m_server;
  CTables m_tables;
  CGuardDocument m_document;
  CRecordingViewDocument m_commands;
  CMainView m_view;
  QWidget* m_under = nullptr;
};

TEST_F(MainViewKeys, DeleteKeyActsByTheKindOfSelection) {
  CTreeItem* group = First("8000", ITEM_GROUP);
  ASSERT_NE(group, nullptr) << m_view.Tree().Dump();
  // The search starts at the group, so it yields the row under the group; the key's place in the
  // tree decides what Delete does.
  CTreeItem* member = m_view.Tree().FindItem(group, "2000", 0, &m_server, -1, false);
  ASSERT_NE(member, nullptr);
  const struct {
    const char* name;
    std::vector<CTreeItem*> items;
    std::vector<std::string> ops;
  } cases[] = {
      {"a server with a node: nothing", {ServerItem(), First("2100")}, {}},
      {"servers only: removed", {ServerItem()}, {"RemoveServers"}},
      {"plain nodes: deleted", {First("2100"), First("2200")}, {"DeleteNodes"}},
      {"nodes under a group: memberships removed", {member}, {"RemoveFromGroups"}},
      {"a group member with a plain node: nothing", {member, First("2100")}, {}},
  };
  // The item pointers were looked up once, when the table was built, so the cases rely on the tree
  // keeping its items throughout the loop. An empty `ops` means that the key must record no
  // command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_commands.calls.clear();
    Select(c.items);
    QTest::keyClick(&m_view.TreeView(), Qt::Key_Delete);
    EXPECT_EQ(m_commands.Ops(), c.ops);
  }
  // Below Super User the memberships stay.
  m_commands.calls.clear();
  m_server.GetTable(3)->SetCursor(0);
  m_server.GetTable(3)->SetChar("AdminLevel", 2);
  // This is the selection that gave RemoveFromGroups in the fourth case, so the changed AdminLevel
  // alone accounts for the empty result.
  Select({member});
  QTest::keyClick(&m_view.TreeView(), Qt::Key_Delete);
  EXPECT_TRUE(m_commands.Ops().empty());
}

TEST_F(MainViewKeys, RestoringTheSelectionAsksNothing) {
  m_document.allow = true;
  // This click runs with `allow` on, so 2000 really becomes the selection that the refused click
  // has to keep. The count taken afterwards is only a baseline: how often the setup asked does not
  // matter.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Center(First("2000")));
  m_document.allow = false;
  const int asked = m_document.asked;
  // Cancel keeps the old selection.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Center(First("2001")));
  EXPECT_EQ(m_document.asked, asked + 1);
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);
  EXPECT_EQ(m_view.Tree().Selection()[0], First("2000"));
  // While the view restores its selection it neither asks nor moves the sheet.
  const int refreshes = m_document.sheetRefreshes;
  // `allow` is still false, so the move to 2001 shows that the question was skipped and not
  // answered with yes. The flag goes off again right after the click, as it is not limited to one
  // event.
  m_view.SetRestoringSelection(true);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Center(First("2001")));
  m_view.SetRestoringSelection(false);
  EXPECT_EQ(m_document.asked, asked + 1);
  EXPECT_EQ(m_view.Tree().Selection()[0], First("2001"));
  EXPECT_EQ(m_document.sheetRefreshes, refreshes);
}

TEST_F(MainViewKeys, SeveralSelectedRowsAreDraggedTogether) {
  m_document.allow = true;
  CTreeItem* first = First("2000");
  CTreeItem* second = First("2001");
  Select({first, second});
  // A press on one of them keeps both, and a move drags both.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, Center(second));
  EXPECT_EQ(m_view.Tree().Selection().size(), 2u);
  // Twenty pixels are enough to turn the press into a drag. Until then the press must leave the
  // selection alone, or the drag would carry one row instead of two.
  QTest::mouseMove(Viewport(), Center(second) + QPoint(0, 20));
  ASSERT_TRUE(m_view.Drag().Running());
  EXPECT_EQ(m_view.Drag().Flags(), m_view.GetDragFlags());
  // Escape ends the drag while the button is still down. The release that follows must not count
  // as a click, which would reduce the selection to one row.
  QTest::keyClick(&m_view.TreeView(), Qt::Key_Escape);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Center(second) + QPoint(0, 20));
  EXPECT_EQ(m_view.Tree().Selection().size(), 2u);
  // A click without a move selects that row alone, once the pending sheet changes allow it.
  m_document.allow = false;
  const int asked = m_document.asked;
  // With `allow` off the click asks once and both rows stay selected. The same click with `allow`
  // on leaves only `second`.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Center(second));
  EXPECT_EQ(m_document.asked, asked + 1);
  EXPECT_EQ(m_view.Tree().Selection().size(), 2u);
  m_document.allow = true;
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Center(second));
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);
  EXPECT_EQ(m_view.Tree().Selection()[0], second);
}

// Mouse events keep going to the tree's viewport for the whole drag, while `m_under` says which
// window lies beneath. So each stage first changes `m_under` and then moves the mouse.
TEST_F(MainViewKeys, NodesDraggedOntoTheStatusWindowSwitchItsTabAndAreHandedOver) {
  CStatusWindow status;
  status.show();
  CStatusTarget target;
  CAnswerMenu menu;
  m_view.Drag().SetNodeStatusWindow(&status);
  m_view.SetNodeStatusDropTarget(&target);
  m_view.SetDropMenu(&menu);
  CTreeItem* node = First("2000");
  Select({node});
  ASSERT_TRUE(m_view.GetDragFlags() & maindrop::kDragBandwidth);
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, Center(node));
  QTest::mouseMove(Viewport(), Center(node) + QPoint(0, 20));
  ASSERT_TRUE(m_view.Drag().Running());

  // Outside the console's windows: no drop.
  m_under = nullptr;
  // The move is needed: changing `m_under` alone does not tell the drag anything, and the cursor
  // is worked out again on a mouse move.
  QTest::mouseMove(Viewport(), Center(node) + QPoint(0, 30));
  EXPECT_EQ(m_view.Drag().CursorId(), maindrop::IDC_DROP_REFUSED);
  // Over the status window's second tab: that tab is asked for, the drop is allowed.
  status.tabs->setGeometry(0, 0, 300, 30);
  m_under = status.tabs;
  // The tab's centre is mapped from the tab bar to the screen and then into the tree's viewport,
  // which receives the event. The drag has to map it back to find the tab.
  QTest::mouseMove(Viewport(), Viewport()->mapFromGlobal(
                                   status.tabs->mapToGlobal(status.tabs->tabRect(1).center())));
  EXPECT_EQ(m_view.Drag().CursorId(), maindrop::IDC_DROP_ALLOWED);
  // The tab message is posted, not sent, so the queue is flushed before it can be checked. Its
  // wParam is the zero-based tab index: 1 for Infrastructure.
  QCoreApplication::sendPostedEvents(&status);
  ASSERT_EQ(status.messages.size(), 1u);
  EXPECT_EQ(status.messages[0], std::make_pair(unsigned(WM_ACTIVATE_TAB), uintptr_t(1)));
  // The release point lies in the tree, but `m_under` is still the tab bar, so that is the drop
  // window. It also shows that a child of the registered status window is accepted. The menu's
  // answer then leads to one message with the dragged key.
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Center(node) + QPoint(0, 30));
  EXPECT_FALSE(m_view.Drag().Running());
  EXPECT_EQ(m_view.Drag().DropWindow(), status.tabs);
  ASSERT_EQ(target.posted.size(), 1u);
  EXPECT_EQ(target.posted[0].first, maindrop::WM_ADD_NODES_TO_STATUS_VIEW);
  EXPECT_EQ(target.posted[0].second, std::vector<std::string>{"2000"});
}

TEST_F(MainViewKeys, ADragNearTheBottomEdgeScrollsTheTree) {
  // At this height the expanded tree is longer than the window. Without a scroll range the wait
  // below could not succeed, hence the check of the maximum.
  m_view.resize(800, 160);
  m_view.TreeView().scrollToTop();
  QScrollBar* bar = m_view.TreeView().verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // A node in the upper half of the window.
  QPoint from(40, Viewport()->height() / 4);
  // The node is picked by its place on screen, since its identity does not matter here; rows with
  // an empty key are passed over.
  CTreeItem* node = m_view.Model().ItemOf(m_view.TreeView().indexAt(from));
  for (; node != nullptr && node->Key().empty(); from.ry() += 4)
    node = m_view.Model().ItemOf(m_view.TreeView().indexAt(from));
  ASSERT_NE(node, nullptr);
  Select({node});
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(Viewport(), QPoint(from.x(), Viewport()->height() - 2));
  ASSERT_TRUE(m_view.Drag().Running());
  const int before = bar->value();
  // The mouse rests now, so the scrolling has to come from the running drag itself. QTest::qWait
  // lets the event loop turn, and the loop stops at the first change; the 20 seconds are only a
  // limit that makes a failure end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (bar->value() == before && std::chrono::steady_clock::now() < deadline) QTest::qWait(50);
  EXPECT_GT(bar->value(), before);
  // A right press cancels the drag while the left button is down. Both buttons are released
  // afterwards, so no press is left open.
  QTest::mousePress(Viewport(), Qt::RightButton, {}, QPoint(from.x(), Viewport()->height() - 2));
  EXPECT_FALSE(m_view.Drag().Running());
  QTest::mouseRelease(Viewport(), Qt::RightButton, {}, from);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, from);
}

TEST_F(MainViewKeys, StateImageListsAndTheLinksOfOtherWindows) {
  for (const bool large : {false, true}) {
    const std::vector<QPixmap>& list = m_view.StateImages(large);
    ASSERT_EQ(list.size(), 4u);
    for (const QPixmap& picture : list) EXPECT_EQ(picture.width(), large ? 32 : 16);
    // White is the mask: an empty picture shows nothing.
    EXPECT_EQ(list[0].toImage().pixelColor(0, 0).alpha(), 0);
  }
  std::vector<std::string> heard;
  // Every link appends its own word to one list, so the final comparison checks both that each was
  // called and in which order.
  MainViewLinks& links = MainViewLinksOfAllViews();
  links.workspaceLoaded = [&](CMainView&) { heard.push_back("loaded"); };
  links.workspaceSaving = [&](CMainView&) { heard.push_back("saving"); };
  links.soundEnded = [&](CMainView&) { heard.push_back("sound"); };
  links.activation = [&](CMainView&, bool on) { heard.push_back(on ? "active" : "inactive"); };
  EXPECT_EQ(SendWindowMessage(&m_view, WM_WORKSPACE_LOADED), 0);
  EXPECT_EQ(SendWindowMessage(&m_view, WM_WORKSPACE_SAVING), 0);
  // The event lives on the stack, so it is sent and not posted: Qt would take ownership of a
  // posted event and delete it later.
  WaveNotifyEvent ended(QStringLiteral("LoginRequestsWaiting.wav"), true);
  QCoreApplication::sendEvent(&m_view, &ended);
  m_view.OnActivateView(false, nullptr, &m_view);
  m_view.OnActivateView(true, &m_view, nullptr);
  const std::vector<std::string> expected = {"loaded", "saving", "sound", "inactive", "active"};
  EXPECT_EQ(heard, expected);
}

}  // namespace

namespace {

// Needs two views inside one MDI area, so it builds its own pair on the fixture's documents. The
// area's frames become their parents and delete them.
TEST_F(MainViewKeys, HoveringOverAnotherMainViewBringsItForwardUnderTheDragImage) {
  QMdiArea area;
  area.resize(1000, 700);
  auto* source = new CMainView;
  auto* other = new CMainView;
  for (CMainView* view : {source, other}) {
    view->SetTreeDocument(&m_document);
    view->SetCommandDocument(&m_commands);
    view->OnInitialUpdate();
  }
  QMdiSubWindow* sourceFrame = area.addSubWindow(source);
  QMdiSubWindow* otherFrame = area.addSubWindow(other);
  sourceFrame->setGeometry(0, 0, 600, 600);
  otherFrame->setGeometry(400, 0, 600, 600);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  // The source is made active first, so that a later change of the active frame can only come from
  // hovering. The frames overlap between x 400 and 600.
  area.setActiveSubWindow(sourceFrame);
  source->TreeView().expandAll();
  QWidget* under = source->TreeView().viewport();
  source->Drag().SetWindowAt([&](const QPoint&) { return under; });

  CTreeItem* node = source->Tree().FindItem(nullptr, "2100", 0, &m_server, -1, true);
  ASSERT_NE(node, nullptr);
  source->TreeView().scrollTo(source->Model().IndexOf(node, 0));
  const QPoint at = source->TreeView().visualRect(source->Model().IndexOf(node, 0)).center();
  source->TreeView().selectionModel()->select(
      source->Model().IndexOf(node, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QWidget* viewport = source->TreeView().viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  QTest::mouseMove(viewport, at + QPoint(0, 20));
  ASSERT_TRUE(source->Drag().Running());
  // The picture of the row moves over the MDI area, above every frame.
  ASSERT_NE(source->Drag().Image(), nullptr);
  // As a child of the area's viewport the picture is not clipped at the edge of the source's
  // frame.
  EXPECT_EQ(source->Drag().Image()->parentWidget(), area.viewport());

  under = other->TreeView().viewport();
  // Coming forward and taking a drop are separate: the other view is activated, yet the cursor
  // refuses. The release still records the window under the mouse, but no command reaches the
  // document.
  QTest::mouseMove(viewport, at + QPoint(0, 30));
  EXPECT_EQ(area.activeSubWindow(), otherFrame);
  EXPECT_EQ(source->Drag().CursorId(), maindrop::IDC_DROP_REFUSED);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(0, 30));
  EXPECT_FALSE(source->Drag().Running());
  EXPECT_EQ(source->Drag().DropWindow(), other->TreeView().viewport());
  EXPECT_TRUE(m_commands.calls.empty());
}

}  // namespace

namespace {

TEST_F(MainViewKeys, ActivatingTheViewOnAnEmptyTreeClosesTheFindBox) {
  m_view.OnCmdMsg(CMainViewFindDlg::ID_EDIT_FIND);
  QPointer<CMainViewFindDlg> box = CMainViewFindDlg::Instance();
  ASSERT_FALSE(box.isNull());
  // The tree is emptied while the box is open, so the activation that follows is the first event
  // to meet an empty tree.
  m_view.Tree().DeleteAllItems();
  m_view.OnActivateView(true, &m_view, nullptr);
  // The box goes away through a deferred delete, which is asked for by its event type here,
  // because ordinary event handling can hold it back. The QPointer turns null once the box is
  // gone, and the 50 rounds keep a failure from hanging.
  for (int i = 0; i < 50 && !box.isNull(); ++i)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
}

}  // namespace
