// The node-status window offscreen: its tabs and tab buttons, the automatic column hiding,
// the selection a view builds, renaming and the live redraws reaching the model.

#include "CArchiveStream.h"
#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CGridLayout.h"
#include "CNodeStatusWindowView.h"
#include "CNSVParam.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "NodeStatusFakes.h"

#include "messages/CDistributionStatusMsg.h"

#include "util/StringTable.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace nstest;

std::vector<std::string> Labels(CCoolTabWnd& window) {
  std::vector<std::string> labels;
  for (int i = 0; i < window.Tabs().count(); ++i)
    labels.push_back(window.Tabs().tabText(i).toStdString());
  return labels;
}

class NodeStatusWindow : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }

  CKernelData& Add(std::unique_ptr<CKernelData> server) {
    servers.push_back(std::move(server));
    document.servers.push_back(servers.back().get());
    return *servers.back();
  }

  FakeDocument document;
  std::vector<std::unique_ptr<CKernelData>> servers;
};

TEST_F(NodeStatusWindow, TabsAndTheirButtons) {
  CCoolTabWnd window(document);
  EXPECT_EQ(Labels(window), (std::vector<std::string>{"Tab 1", "Tab 2", "Tab 3"}));
  // Three unstored tabs: none can go; moving follows the current tab.
  EXPECT_FALSE(window.Button(CCoolTabWnd::ID_TAB_REMOVE)->isEnabled());
  EXPECT_FALSE(window.Button(CCoolTabWnd::ID_TAB_LEFT)->isEnabled());
  EXPECT_TRUE(window.Button(CCoolTabWnd::ID_TAB_RIGHT)->isEnabled());
  EXPECT_EQ(window.Button(CCoolTabWnd::ID_TAB_ADD)->toolTip().toStdString(), " Add New Tab ");

  // Add, then remove "Tab 2": the next Add fills the gap.
  window.OnCommand(CCoolTabWnd::ID_TAB_ADD);
  EXPECT_EQ(window.Tabs().currentIndex(), 3);
  window.Tabs().setCurrentIndex(1);
  ASSERT_TRUE(window.IsCommandEnabled(CCoolTabWnd::ID_TAB_REMOVE));
  window.OnCommand(CCoolTabWnd::ID_TAB_REMOVE);
  EXPECT_EQ(Labels(window), (std::vector<std::string>{"Tab 1", "Tab 3", "Tab 4"}));
  window.OnCommand(CCoolTabWnd::ID_TAB_ADD);
  EXPECT_EQ(Labels(window), (std::vector<std::string>{"Tab 1", "Tab 3", "Tab 4", "Tab 2"}));

  // Moving left and right swaps the current tab with its neighbour.
  window.OnCommand(CCoolTabWnd::ID_TAB_LEFT);
  EXPECT_EQ(Labels(window), (std::vector<std::string>{"Tab 1", "Tab 3", "Tab 2", "Tab 4"}));
  EXPECT_EQ(window.Tabs().currentIndex(), 2);
  window.OnCommand(CCoolTabWnd::ID_TAB_RIGHT);
  EXPECT_EQ(window.Tabs().currentIndex(), 3);
  EXPECT_FALSE(window.Button(CCoolTabWnd::ID_TAB_RIGHT)->isEnabled());

  // At 100 tabs Add is off.
  while (window.Tabs().count() < CCoolTabWnd::kMaxTabs) window.OnCommand(CCoolTabWnd::ID_TAB_ADD);
  EXPECT_FALSE(window.Button(CCoolTabWnd::ID_TAB_ADD)->isEnabled());
  window.OnCommand(CCoolTabWnd::ID_TAB_ADD);
  EXPECT_EQ(window.Tabs().count(), CCoolTabWnd::kMaxTabs);
  EXPECT_EQ(window.AddAutoNamedTab(), nullptr);
}

TEST_F(NodeStatusWindow, EmptyTabHidesTheAutomaticColumnsAndUserColumnsStay) {
  CCoolTabWnd window(document);
  CNodeStatusView* view = window.View(0);
  std::vector<int> hidden;
  for (int c = 1; c <= 16; ++c)
    if (view->IsColumnHidden(c)) hidden.push_back(c);
  EXPECT_EQ(hidden, (std::vector<int>{1, 2, 3, 8, 12, 13, 14, 15}));

  // A column the user showed stays shown while empty, and is kept with the layout.
  view->SetColumnHidden(8, false, true);
  view->ApplyAutoHide();
  EXPECT_FALSE(view->IsColumnHidden(8));
  EXPECT_TRUE(view->IsUserFixedColumn(8));
  view->SetColumnHidden(12, true, true);
  CNSVParam& param = window.ParamOf("Tab 1");
  CArchiveStream out;
  param.Serialize(out);
  const std::vector<uint8_t> bytes = out.Data();
  ASSERT_GE(bytes.size(), 20u);
  // count 2, columns 8 and 12, visibility 0x100, column-list version 8.
  const std::vector<uint8_t> tail = {2, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0, 0, 1, 0, 0, 8, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 20, bytes.end()), tail);
}

TEST_F(NodeStatusWindow, SelectionRenameAndLiveRedraws) {
  zlmtest::FakeUserInteraction user;
  // A host name longer than 16 characters on both servers: they differ only beyond it.
  CKernelData& one =
      Add(MakeServer("zlm-gatekeeper-number-one.example", "ZLM One",
                     {{"1000", "Desk", 0x200, 4}, {"2000", "Phone", 0x80, 1}},
                     {{"9001", 0, "Tab 1"}}, {{"9001", 0, "1000"}, {"9001", 0, "2000"}}));
  CKernelData& two = Add(MakeServer("zlm-gatekeeper-number-two.example", "ZLM Two",
                                    {{"3000", "Gateway", 0x200, 4}}, {{"9001", 0, "Tab 1"}},
                                    {{"9001", 0, "3000"}}));
  CCoolTabWnd window(document);
  window.resize(900, 400);
  window.show();
  window.DB().LoadAllServers();
  CNodeStatusView* view = window.View(0);
  ASSERT_EQ(view->GetTabName(), "Tab 1");
  view->RefreshAll();
  CNodeStatusModel& model = view->Model();
  ASSERT_EQ(model.rowCount(), 3);
  // Two server addresses: the server columns show; no direction yet.
  EXPECT_FALSE(view->IsColumnHidden(2));
  EXPECT_FALSE(view->IsColumnHidden(3));
  EXPECT_TRUE(view->IsColumnHidden(8));
  EXPECT_TRUE(model.data(model.index(0, NSC_DESCRIPTION - 1), Qt::FontRole).value<QFont>().bold());

  // Selection: a node cell twice, the server cell of the other server's row.
  QItemSelectionModel& selection = *view->Grid().selectionModel();
  selection.select(model.index(0, NSC_DESCRIPTION - 1), QItemSelectionModel::Select);
  selection.select(model.index(0, NSC_NUMBER - 1), QItemSelectionModel::Select);
  selection.select(model.index(2, NSC_SERVER_NAME - 1), QItemSelectionModel::Select);
  CNodeSelection nodes;
  view->BuildSelection(nodes, false);
  ASSERT_EQ(nodes.GetCount(), 2);
  EXPECT_EQ(nodes.GetKey(0), "1000");
  EXPECT_EQ(nodes.GetServer(0), &one);
  EXPECT_EQ(nodes.GetKey(1), "");
  EXPECT_EQ(nodes.GetType(1), ITEM_SERVER);
  EXPECT_EQ(nodes.GetServer(1), &two);

  // A call on the multi-call node: its call row's cells give a call key with calls wanted,
  // nothing without.
  one.ApplyDistributionStatus(
      Status("1000", 0, TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL, 7,
             TEL_STATE_TALKING, "Bob"),
      true);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  window.DB().OnHint(view, HINT_DISTRIBUTION_STATUS, &one);
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(model.data(model.index(1, NSC_STATUS_TEXT - 1), Qt::DisplayRole).toString(),
            "Talking to Bob");
  EXPECT_EQ(view->Grid().columnSpan(1, NSC_DESCRIPTION - 1), 2);
  selection.clearSelection();
  selection.select(model.index(1, NSC_STATUS_TEXT - 1), QItemSelectionModel::Select);
  CNodeSelection calls;
  view->BuildSelection(calls, true);
  ASSERT_EQ(calls.GetCount(), 1);
  EXPECT_EQ(calls.GetType(0), ITEM_CALL);
  EXPECT_EQ(calls.GetKey(0), "1000\t7");
  CNodeSelection none;
  view->BuildSelection(none, false);
  EXPECT_EQ(none.GetCount(), 0);
  // The node row with its call row: one node entry.
  selection.select(model.index(0, NSC_STATUS_TEXT - 1), QItemSelectionModel::Select);
  CNodeSelection both;
  view->BuildSelection(both, true);
  ASSERT_EQ(both.GetCount(), 1);
  EXPECT_EQ(both.GetKey(0), "1000");

  // A bandwidth change redraws its cells only.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  one.ApplyDistributionStatus(Status("1000", 0, 0, 7, kCallEventBandwidth, "128"), true);
  window.DB().OnHint(view, HINT_DISTRIBUTION_STATUS, &one);
  ASSERT_FALSE(changed.isEmpty());
  for (const QList<QVariant>& signal : changed) {
    const auto from = signal[0].value<QModelIndex>(), to = signal[1].value<QModelIndex>();
    EXPECT_EQ(from, to);
    EXPECT_EQ(from.column(), NSC_BANDWIDTH - 1);
  }
  EXPECT_EQ(resets.count(), 0);

  // '-' collapses the node of the current cell, '+' expands it again.
  view->Grid().setCurrentIndex(model.index(0, NSC_NUMBER - 1));
  QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
  QApplication::sendEvent(&view->Grid(), &minus);
  EXPECT_EQ(model.rowCount(), 3);
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
  QApplication::sendEvent(&view->Grid(), &plus);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(resets.count(), 0);

  // The current cell never stays in the expand column.
  view->Grid().setCurrentIndex(model.index(0, NSC_EXPAND - 1));
  EXPECT_NE(view->Grid().currentIndex().column(), NSC_EXPAND - 1);

  // Renaming to another tab's name is refused with 1165; an unstored tab renames locally.
  CNodeStatusView* third = window.View(2);
  ASSERT_EQ(window.DB().GetServerCount(third), 0);
  third->OnTabRenamed("Tab 1");
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1165));
  EXPECT_EQ(Labels(window)[2], "Tab 3");
  third->OnTabRenamed("Mine");
  EXPECT_EQ(Labels(window)[2], "Mine");
  EXPECT_EQ(third->GetTabName(), "Mine");
  EXPECT_EQ(window.ParamOf("Mine").Layout().name, "Mine");
}

}  // namespace

namespace {

// Tabs and their layouts go into the document's saved layouts when it is saved, and a window
// opened on a document read back from them shows the same tabs with the same columns.
TEST(NodeStatusLayouts, SavedWithTheDocumentAndReopened) {
  RegisterConsoleStrings();
  zlmtest::FakeUserInteraction user;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("tabs.tna").toStdString();
  {
    CAdminDoc doc;
    CNodeStatusWindowView window(doc);
    doc.AddView(&window);
    CCoolTabWnd& tabs = window.Tabs();
    tabs.View(2)->OnTabRenamed("Mine");
    tabs.View(0)->SetColumnHidden(8, false, true);
    tabs.OnCommand(CCoolTabWnd::ID_TAB_ADD);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    std::vector<std::string> names;
    doc.GetGridLayoutNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Tab 1", "Tab 2", "Mine", "Tab 3"}));
    doc.RemoveView(&window);
  }
  CAdminDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  CNodeStatusWindowView window(reopened);
  EXPECT_EQ(Labels(window.Tabs()), (std::vector<std::string>{"Tab 1", "Tab 2", "Mine", "Tab 3"}));
  CNodeStatusView* first = window.Tabs().View(0);
  EXPECT_TRUE(first->IsUserFixedColumn(8));
  EXPECT_FALSE(first->IsColumnHidden(8));
  EXPECT_TRUE(window.Tabs().View(1)->IsColumnHidden(8));
}

}  // namespace
