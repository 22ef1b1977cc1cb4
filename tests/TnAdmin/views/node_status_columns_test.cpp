// The node-status view's column commands offscreen: the column heading menu, Hide, Show,
// Show All Columns and the Show/Hide Columns dialog driven by its control ids.

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CDialogBuilder.h"
#include "CNSVParam.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "CNodeStatusWindowView.h"
#include "CShowHideColumnsDlg.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "NodeStatusFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QDir>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace nstest;
using V = CNodeStatusView;

std::vector<int> Hidden(V& view) {
  std::vector<int> hidden;
  for (int c = 1; c <= CNodeStatusModel::kColumns; ++c)
    if (view.IsColumnHidden(c)) hidden.push_back(c);
  return hidden;
}

std::vector<uint32_t> UserColumns(CCoolTabWnd& window, const std::string& tab) {
  return window.ParamOf(tab).UserColumns();
}

// The menu's entries as "id text" (a pop-up as its text followed by its entries in brackets,
// a separator as "-"), disabled entries marked "(off)".
std::string Describe(const QMenu& menu) {
  std::string out;
  for (QAction* action : menu.actions()) {
    if (!out.empty()) out += " | ";
    if (action->isSeparator()) {
      out += "-";
    } else if (action->menu()) {
      out += action->text().toStdString() + " [" + Describe(*action->menu()) + "]";
    } else {
      out += std::to_string(action->data().toUInt()) + " " + action->text().toStdString();
      if (!action->isEnabled()) out += " (off)";
    }
  }
  return out;
}

QAction* FindAction(const QMenu& menu, unsigned id) {
  for (QAction* action : menu.actions()) {
    if (action->menu())
      if (QAction* found = FindAction(*action->menu(), id)) return found;
    if (!action->isSeparator() && !action->menu() && action->data().toUInt() == id) return action;
  }
  return nullptr;
}

// Runs `drive` on the column dialog once it is up; a guard closes it should the test not.
void WhenDialogOpens(std::function<void(CShowHideCols&)> drive) {
  QTimer::singleShot(0, [drive] {
    auto* dialog = qobject_cast<CShowHideCols*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    drive(*dialog);
  });
  QTimer::singleShot(10000, [] {
    if (auto* dialog = qobject_cast<CShowHideCols*>(QApplication::activeModalWidget()))
      dialog->reject();
  });
}

void Select(CShowHideCols& dialog, const QString& heading) {
  auto* list = FindControl<QListWidget>(&dialog, CShowHideCols::IDC_COLUMN_LIST);
  const auto found = list->findItems(heading, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << heading.toStdString();
  list->setCurrentItem(found.front());
}

class NodeStatusColumns : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }
  zlmtest::FakeUserInteraction user;
  CAdminDoc doc;
};

// An empty tab hides 1, 2, 3, 8, 12, 13, 14 and 15 by itself; after Show All Columns and three
// Hides the heading menu offers those three under "&Show".
TEST_F(NodeStatusColumns, HeadingMenuOffersEachHiddenColumn) {
  CNodeStatusWindowView window(doc);
  V& view = *window.Tabs().View(0);
  ASSERT_EQ(Hidden(view), (std::vector<int>{1, 2, 3, 8, 12, 13, 14, 15}));

  view.OnCmdMsg(V::ID_SHOW_ALL_COLUMNS);
  EXPECT_TRUE(Hidden(view).empty());
  EXPECT_TRUE(doc.IsModified());
  // Without hidden columns there is no "&Show".
  std::unique_ptr<QMenu> menu(view.BuildColumnMenu(4));
  ASSERT_TRUE(menu);
  EXPECT_EQ(Describe(*menu), "33099 &Hide | - | 33098 Show/&Hide Columns...");

  for (int column : {11, 5, 9}) {
    std::unique_ptr<QMenu> heading(view.BuildColumnMenu(column));
    FindAction(*heading, V::ID_HIDE_COLUMNS)->trigger();
  }
  EXPECT_EQ(Hidden(view), (std::vector<int>{5, 9, 11}));
  menu.reset(view.BuildColumnMenu(4));
  EXPECT_EQ(Describe(*menu),
            "33099 &Hide | &Show [33100 Show All Columns | - | 33101 Node Number | "
            "33102 Bandwidth (kbps) | 33103 Video Codec] | - | 33098 Show/&Hide Columns...");

  // The second entry shows the second hidden column only, and keeps it shown.
  doc.CDocument::SetModifiedFlag(false);
  FindAction(*menu, 33102)->trigger();
  EXPECT_EQ(Hidden(view), (std::vector<int>{5, 11}));
  EXPECT_TRUE(doc.IsModified());
  // An entry past the hidden columns does nothing.
  doc.CDocument::SetModifiedFlag(false);
  view.OnCmdMsg(33105);
  EXPECT_EQ(Hidden(view), (std::vector<int>{5, 11}));
  EXPECT_FALSE(doc.IsModified());
}

// A right click on a heading opens the menu over that heading; its Hide hides that column.
TEST_F(NodeStatusColumns, RightClickOnAHeadingHidesThatColumn) {
  CNodeStatusWindowView window(doc);
  window.resize(1200, 300);
  window.show();
  V& view = *window.Tabs().View(0);
  QHeaderView& header = *view.Grid().horizontalHeader();
  const int section = NSC_BANDWIDTH - 1;
  const QPoint at(header.sectionViewportPosition(section) + 5, header.height() / 2);
  QStringList texts;
  QTimer::singleShot(0, [&] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : popup->actions()) texts << action->text();
      popup->setActiveAction(popup->actions().first());
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  QTimer::singleShot(10000, [] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->close();
  });
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, header.viewport()->mapToGlobal(at));
  QApplication::sendEvent(header.viewport(), &click);
  EXPECT_EQ(texts, (QStringList{"&Hide", "&Show", "", "Show/&Hide Columns..."}));
  EXPECT_TRUE(view.IsColumnHidden(NSC_BANDWIDTH));
  EXPECT_TRUE(view.IsUserFixedColumn(NSC_BANDWIDTH));
  // The second pane of a split window offers the same menu.
  view.ToggleSplit();
  ASSERT_NE(view.SecondPane(), nullptr);
  EXPECT_EQ(view.SecondPane()->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(NodeStatusColumns, HideIsOffWhenEveryColumnIsHiddenAndFrozenColumnsHaveNoMenu) {
  CNodeStatusWindowView window(doc);
  V& view = *window.Tabs().View(0);
  for (int c = 1; c <= CNodeStatusModel::kColumns; ++c) view.SetColumnHidden(c, true, true);
  std::unique_ptr<QMenu> menu(view.BuildColumnMenu(4));
  EXPECT_FALSE(FindAction(*menu, V::ID_HIDE_COLUMNS)->isEnabled());
  EXPECT_TRUE(FindAction(*menu, V::ID_SHOW_HIDE_COLUMNS)->isEnabled());
  // Show All brings every one back.
  FindAction(*menu, V::ID_SHOW_ALL_COLUMNS)->trigger();
  EXPECT_TRUE(Hidden(view).empty());

  // With two frozen columns: no menu on them; Hide leaves them alone, and neither the menu
  // nor the dialog lists them.
  view.Param()->Layout().frozenColumns = 2;
  EXPECT_EQ(view.BuildColumnMenu(2), nullptr);
  EXPECT_EQ(view.BuildColumnMenu(0), nullptr);
  EXPECT_EQ(view.BuildColumnMenu(17), nullptr);
  QItemSelectionModel& selection = *view.Grid().selectionModel();
  selection.select(QItemSelection(view.Model().index(0, 0), view.Model().index(0, 3)),
                   QItemSelectionModel::Select);
  // No rows: an empty selection and no current cell hide nothing.
  view.OnCmdMsg(V::ID_HIDE_COLUMNS);
  EXPECT_TRUE(Hidden(view).empty());
  CShowHideCols dialog(view);
  ASSERT_EQ(dialog.States().Items().size(), 14u);
  EXPECT_EQ(dialog.States().Items().front().heading, "Server Address");
}

// Hide on selected cells fixes their columns: they stay hidden when rows would fill them.
TEST_F(NodeStatusColumns, HiddenColumnsStayHiddenWhenRowsFillThem) {
  FakeDocument source;
  std::vector<std::unique_ptr<CKernelData>> servers;
  servers.push_back(MakeServer("zlm-one.example", "One", {{"1000", "Desk"}}, {{"9001", 0, "Tab 1"}},
                               {{"9001", 0, "1000"}}));
  servers.push_back(MakeServer("zlm-two.example", "Two", {{"3000", "Gateway"}},
                               {{"9001", 0, "Tab 1"}}, {{"9001", 0, "3000"}}));
  for (auto& server : servers) source.servers.push_back(server.get());
  CCoolTabWnd window(source);
  window.SetAdminDocument(&doc);
  window.DB().LoadAllServers();
  V& view = *window.View(0);
  view.RefreshAll();
  ASSERT_EQ(view.Model().rowCount(), 2);
  ASSERT_FALSE(view.IsColumnHidden(NSC_SERVER_NAME));

  QItemSelectionModel& selection = *view.Grid().selectionModel();
  selection.select(QItemSelection(view.Model().index(0, NSC_SERVER_NAME - 1),
                                  view.Model().index(1, NSC_SERVER_ADDRESS - 1)),
                   QItemSelectionModel::Select);
  view.OnCmdMsg(V::ID_HIDE_COLUMNS);
  EXPECT_TRUE(view.IsColumnHidden(NSC_SERVER_NAME));
  EXPECT_TRUE(view.IsColumnHidden(NSC_SERVER_ADDRESS));
  EXPECT_EQ(UserColumns(window, "Tab 1"), (std::vector<uint32_t>{2, 3}));
  EXPECT_TRUE(doc.IsModified());
  view.RefreshAll();
  EXPECT_TRUE(view.IsColumnHidden(NSC_SERVER_NAME));

  // The dialog gives column 2 back to automatic hiding: two servers show it again.
  view.ApplyColumnChoices({}, {2});
  EXPECT_FALSE(view.IsColumnHidden(NSC_SERVER_NAME));
  EXPECT_TRUE(view.IsColumnHidden(NSC_SERVER_ADDRESS));
}

// The dialog over a tab, driven by control id; the tab's columns after OK.
TEST_F(NodeStatusColumns, DialogDrivenByControlIds) {
  CNodeStatusWindowView window(doc);
  CCoolTabWnd& tabs = window.Tabs();
  V& view = *tabs.View(0);
  view.resize(900, 300);
  bool checked = false;
  WhenDialogOpens([&](CShowHideCols& dialog) {
    auto* list = FindControl<QListWidget>(&dialog, CShowHideCols::IDC_COLUMN_LIST);
    auto* autoBox = FindControl<QCheckBox>(&dialog, CShowHideCols::IDC_AUTO_HIDE);
    auto* visible = FindControl<QCheckBox>(&dialog, CShowHideCols::IDC_VISIBLE);
    ASSERT_TRUE(list && autoBox && visible);
    EXPECT_EQ(dialog.windowTitle(), "Show/Hide Columns");
    // Every column after the row header, the first one selected.
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->item(1)->text(), "Server Name");
    EXPECT_EQ(list->item(15)->text(), "Video Codec2");

    // "Direction": automatic, hidden while empty. Ticking Visible unticks Auto.
    Select(dialog, "Direction");
    EXPECT_TRUE(autoBox->isEnabled());
    EXPECT_TRUE(autoBox->isChecked());
    EXPECT_FALSE(visible->isChecked());
    visible->click();
    EXPECT_FALSE(autoBox->isChecked());
    EXPECT_TRUE(visible->isChecked());
    // "Node Description" has no automatic hiding; it is hidden here.
    Select(dialog, "Node Description");
    EXPECT_FALSE(autoBox->isEnabled());
    visible->click();
    EXPECT_FALSE(visible->isChecked());
    // Back to "Direction": the boxes show its new state.
    Select(dialog, "Direction");
    EXPECT_FALSE(autoBox->isChecked());
    EXPECT_TRUE(visible->isChecked());
    checked = true;
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_OK)->click();
  });
  view.OnCmdMsg(V::ID_SHOW_HIDE_COLUMNS);
  ASSERT_TRUE(checked);
  EXPECT_EQ(Hidden(view), (std::vector<int>{1, 2, 3, 4, 12, 13, 14, 15}));
  EXPECT_EQ(UserColumns(tabs, "Tab 1"), (std::vector<uint32_t>{4, 8}));
  EXPECT_TRUE(doc.IsModified());

  // Cancel changes nothing, whatever was clicked.
  doc.CDocument::SetModifiedFlag(false);
  WhenDialogOpens([](CShowHideCols& dialog) {
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_DEFAULT)->click();
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_CANCEL)->click();
  });
  view.OnCmdMsg(V::ID_SHOW_HIDE_COLUMNS);
  EXPECT_EQ(Hidden(view), (std::vector<int>{1, 2, 3, 4, 12, 13, 14, 15}));
  EXPECT_FALSE(doc.IsModified());

  // Default: the hidden plain column comes back, "Direction" goes back to automatic hiding
  // and hides again in the empty tab.
  WhenDialogOpens([](CShowHideCols& dialog) {
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_DEFAULT)->click();
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_OK)->click();
  });
  view.OnCmdMsg(V::ID_SHOW_HIDE_COLUMNS);
  EXPECT_EQ(Hidden(view), (std::vector<int>{1, 2, 3, 8, 12, 13, 14, 15}));
  EXPECT_EQ(UserColumns(tabs, "Tab 1"), (std::vector<uint32_t>{4}));
  EXPECT_TRUE(doc.IsModified());

  // OK without changes: nothing changes, the document stays clean.
  doc.CDocument::SetModifiedFlag(false);
  WhenDialogOpens([](CShowHideCols& dialog) {
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_OK)->click();
  });
  view.OnCmdMsg(V::ID_SHOW_HIDE_COLUMNS);
  EXPECT_EQ(Hidden(view), (std::vector<int>{1, 2, 3, 8, 12, 13, 14, 15}));
  EXPECT_FALSE(doc.IsModified());
}

// Unticking Auto alone fixes the column as it is: rows that fill it leave it hidden.
TEST_F(NodeStatusColumns, UntickingAutoFixesTheColumnAsItIs) {
  CNodeStatusWindowView window(doc);
  V& view = *window.Tabs().View(0);
  WhenDialogOpens([](CShowHideCols& dialog) {
    Select(dialog, "T.120");
    FindControl<QCheckBox>(&dialog, CShowHideCols::IDC_AUTO_HIDE)->click();
    FindControl<QPushButton>(&dialog, CShowHideCols::IDC_OK)->click();
  });
  view.OnCmdMsg(V::ID_SHOW_HIDE_COLUMNS);
  EXPECT_EQ(UserColumns(window.Tabs(), "Tab 1"), (std::vector<uint32_t>{12}));
  EXPECT_TRUE(view.IsColumnHidden(12));
  EXPECT_TRUE(doc.IsModified());
}

// A picture of the dialog for a person to look at: build/screenshots/show_hide_columns.png.
TEST_F(NodeStatusColumns, SavesAScreenshotOfTheDialog) {
  CNodeStatusWindowView window(doc);
  V& view = *window.Tabs().View(0);
  CShowHideCols dialog(view);
  dialog.show();
  Select(dialog, "Direction");
  QApplication::processEvents();
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(dialog.grab().save(QString(SCREENSHOT_DIR) + "/show_hide_columns.png"));
}

}  // namespace
