// The main view and the property sheet: Properties, Enter and a double click open the
// selection's sheet, the context menu's numbered pages reach the document with their row and
// column, the user's selection changes are asked about first (Cancel keeps the selection)
// and an open sheet follows the selection.

#include "CMainTreeModel.h"
#include "CMainView.h"
#include "GoldenFixture.h"
#include "RecordingViewDocument.h"

#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace treetest;

class CSheetDocument : public CFakeDocument {
 public:
  bool ConfirmPendingSheetChanges() override {
    ++asked;
    return allow;
  }
  bool ConnectServers(const CNodeSelection&) override {
    ++connects;
    return connectable;
  }
  int asked = 0;
  bool allow = true;
  int connects = 0;
  bool connectable = false;
};

class MainViewSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildGoldenTables(m_tables);
    ASSERT_TRUE(m_tables.Load(m_server, "9001"));
    m_document.servers = {&m_server};
    m_view.SetTreeDocument(&m_document);
    m_view.SetCommandDocument(&m_commands);
    m_view.resize(800, 600);
    m_view.OnInitialUpdate();
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    m_view.TreeView().expandAll();
  }
  CTreeItem* ServerItem() { return m_view.Tree().FindServerItem(&m_server); }
  CTreeItem* First(const std::string& key) {
    return m_view.Tree().FindItem(ServerItem(), key.c_str(), 0, &m_server, -1, true);
  }
  QPoint Center(CTreeItem* item) {
    return m_view.TreeView().visualRect(m_view.Model().IndexOf(item, 0)).center();
  }
  void Click(CTreeItem* item, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(m_view.TreeView().viewport(), Qt::LeftButton, modifiers, Center(item));
  }

  CKernelData m_server;
  CTables m_tables;
  CSheetDocument m_document;
  CRecordingViewDocument m_commands;
  CMainView m_view;

  // The sheet calls the commands made: what, selection size, row and column.
  std::vector<std::tuple<std::string, int, int, int>> SheetCalls() {
    std::vector<std::tuple<std::string, int, int, int>> got;
    for (const auto& c : m_commands.calls) {
      if (c.op == "ShowPropertySheet")
        got.emplace_back("sheet", c.selection.GetCount(), 0, 0);
      else if (c.op == "ShowPropertiesAtPage")
        got.emplace_back("page", c.selection.GetCount(), int(c.args[0]), int(c.args[1]));
      else if (c.op == "ShowPropertiesOfView")
        got.emplace_back("members", c.selection.GetCount(), int(c.args[0]), int(c.args[1]));
    }
    return got;
  }
};

TEST_F(MainViewSheet, CommandsEnterAndDoubleClickOpenTheSheet) {
  CTreeItem* desk = First("2001");
  ASSERT_NE(desk, nullptr);
  Click(desk);
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);

  EXPECT_TRUE(m_view.OnCmdMsg(CMainView::ID_PROPERTIES));
  QTest::keyClick(&m_view.TreeView(), Qt::Key_Return);
  QTest::mouseDClick(m_view.TreeView().viewport(), Qt::LeftButton, {}, Center(desk));
  // Row and column of the numbered pages: id - base over 20 and modulo 20.
  EXPECT_TRUE(m_view.OnCmdMsg(34400 + 4 * 20 + 3));
  EXPECT_TRUE(m_view.OnCmdMsg(34699));
  EXPECT_TRUE(m_view.OnCmdMsg(CMainView::ID_MEMBER_PROPERTIES));
  EXPECT_TRUE(m_view.OnCmdMsg(34100 + 20 + 2));
  const std::vector<std::tuple<std::string, int, int, int>> expected = {
      {"sheet", 1, 0, 0},  {"sheet", 1, 0, 0},     {"sheet", 1, 0, 0},  {"page", 1, 4, 3},
      {"page", 1, 14, 19}, {"members", 1, -1, -1}, {"members", 1, 1, 2}};
  EXPECT_EQ(SheetCalls(), expected);

  // A double click on a server that can be connected connects it instead.
  m_commands.calls.clear();
  CTreeItem* server = ServerItem();
  m_view.Tree().RemoveItem(server, true);
  m_document.connectable = true;
  emit m_view.TreeView().doubleClicked(m_view.Model().IndexOf(server, 0));
  EXPECT_EQ(m_document.connects, 1);
  EXPECT_TRUE(m_commands.calls.empty());
  // One that cannot (up or connecting) opens the sheet of the selection.
  m_document.connectable = false;
  m_view.TreeView().selectionModel()->select(
      m_view.Model().IndexOf(server, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  emit m_view.TreeView().doubleClicked(m_view.Model().IndexOf(server, 0));
  EXPECT_EQ(m_document.connects, 2);
  EXPECT_EQ(m_commands.calls.size(), 1u);
}

TEST_F(MainViewSheet, SelectionChangesAreAskedAboutAndTheSheetFollows) {
  CTreeItem* first = First("2001");
  CTreeItem* second = First("2002");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Click(first);
  const int asked = m_document.asked;
  const int refreshes = m_document.sheetRefreshes;

  // Cancel: the selection stays and the sheet is not reloaded.
  m_document.allow = false;
  Click(second);
  EXPECT_EQ(m_document.asked, asked + 1);
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);
  EXPECT_EQ(m_view.Tree().Selection()[0], first);
  EXPECT_EQ(m_document.sheetRefreshes, refreshes);
  // A click on the one selected item changes nothing and asks nothing.
  Click(first);
  EXPECT_EQ(m_document.asked, asked + 1);

  // Allowed: the selection moves and the sheet follows it.
  m_document.allow = true;
  Click(second);
  EXPECT_EQ(m_document.asked, asked + 2);
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);
  EXPECT_EQ(m_view.Tree().Selection()[0], second);
  EXPECT_EQ(m_document.sheetRefreshes, refreshes + 1);
  // Extending the selection asks too.
  Click(first, Qt::ControlModifier);
  EXPECT_EQ(m_document.asked, asked + 3);
  EXPECT_EQ(m_view.Tree().Selection().size(), 2u);
}

}  // namespace
