// End to end: the console document logged in to the stand-in server on 127.0.0.2 with the
// main view attached; the demo tree appears, and a status pushed through the stand-in's
// control channel changes column 2 and the overlay of the node's items.

#include "AdminDocFixture.h"
#include "CMainTreeModel.h"
#include "CMainView.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

class MainViewEndToEnd : public AdminDocServerTest {};

TEST_F(MainViewEndToEnd, LoggedInConsoleShowsTheDemoTreeAndFollowsStatus) {
  CAdminDoc& doc = NewDoc();
  CMainView view;
  doc.AddView(&view);
  view.OnInitialUpdate();
  QAbstractItemModelTester tester(&view.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);

  prompt.Answer(Login());
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(doc.GetServerCount(), 1);
  CKernelData* server = doc.GetServers().back();
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  CTreeItem* serverItem = view.Tree().FindServerItem(server);
  ASSERT_NE(serverItem, nullptr);
  EXPECT_FALSE(serverItem->disabled);
  EXPECT_EQ(serverItem->caption, "ZLM Demo - admin logged in");
  EXPECT_EQ(serverItem->param->m_numberText, "127.0.0.2");

  // Endpoint 2000 of the demo, shown in its zone and in its bandwidth group.
  std::vector<CTreeItem*> items;
  view.Tree().FindItem(serverItem, "2000", 0, server, -1, true, &items);
  ASSERT_GE(items.size(), 2u) << view.Tree().Dump();
  const std::string number = "2000";
  const uint32_t id = items.front()->id;

  // Disconnected: the overlay appears and column 2 says so.
  zlm->Control("push24 " + number + " 0 0x2 0 0");
  ASSERT_TRUE(PumpUntil([&] {
    CTreeItem* item = view.Tree().ItemById(id);
    return item && item->overlay == 1;
  }));
  EXPECT_EQ(view.Tree().ItemById(id)->param->m_stateText, "Not Logged In");

  // Logged in and talking on a new call: no overlay, a call text.
  zlm->Control("push24 " + number + " 0x400 0x40101 0x400 5");
  ASSERT_TRUE(PumpUntil([&] {
    CTreeItem* item = view.Tree().ItemById(id);
    return item && item->overlay == 0 && item->param->m_stateText != "Not Logged In";
  }));
  const QModelIndex column2 = view.Model().IndexOf(view.Tree().ItemById(id), 2);
  EXPECT_FALSE(view.Model().data(column2).toString().isEmpty());
  EXPECT_EQ(view.Model().data(column2.siblingAtColumn(0), CMainTreeModel::OverlayRole).toInt(), 0);
  doc.RemoveView(&view);
}

}  // namespace
