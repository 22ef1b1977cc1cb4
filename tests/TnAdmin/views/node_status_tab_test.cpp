// The document opens the node-status window on a tab that a server stores for its
// administrator: the window comes up (or to the front) showing that tab.

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CKernelData.h"
#include "CNodeStatusView.h"
#include "CNodeStatusWindowView.h"
#include "ConsoleStrings.h"
#include "ConsoleViewHostFixture.h"
#include "KernelDataFixtures.h"
#include "ServerTables.h"

#include "link/CAdminKernelConnection.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

CNodeStatusWindowView* WindowOf(CAdminDoc& doc) {
  for (CView* view : doc.GetViews())
    if (auto* window = dynamic_cast<CNodeStatusWindowView*>(view)) return window;
  return nullptr;
}

// Lets the window's posted reload run; false when the tab did not come up.
bool WaitForTab(CCoolTabWnd& tabs, const std::string& name) {
  for (int i = 0; i < 200; ++i) {
    QApplication::processEvents();
    if (tabs.CurrentView() && tabs.CurrentView()->GetTabName() == name) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(NodeStatusTab, TheWindowShowsTheTabItWasOpenedOn) {
  RegisterConsoleStrings();
  viewhost::ConsoleViewHostFixture views;
  CAdminDoc doc;
  doc.SetTitle("Console");
  auto owned = std::make_unique<CKernelData>();
  CKernelData* server = owned.get();
  server->SetConnection(std::make_unique<CAdminKernelConnection>("127.0.0.15", nullptr));
  server->SetUserName("admin");
  server->SetAdminNodeNumber("admin");
  server->ResetData();
  server->SetFirstLoadPending(true);
  CDatabaseMsg load;
  kdtest::AddAdmin(load, "admin", "", 3);
  CDistributionTabsData tabs;
  for (const auto& [index, name] : {std::pair{0, "Lobby"}, {1, "Watch 18:00"}}) {
    tabs.AddRecord();
    tabs.SetText("ParentNumber", "admin");
    tabs.SetInt64("TabIndex", index);
    tabs.SetText("Name", name);
  }
  // Another administrator's tab is not this console's.
  tabs.AddRecord();
  tabs.SetText("ParentNumber", "someone");
  tabs.SetInt64("TabIndex", 0);
  tabs.SetText("Name", "Theirs");
  tabs.BuildKeys(true);
  load.AddTableCopy(&tabs);
  ASSERT_TRUE(kdtest::Deliver(*server, load, DB_ADDNEW));
  doc.AddServer(std::move(owned));

  doc.OpenNodeStatusView("Watch 18:00");
  CNodeStatusWindowView* window = WindowOf(doc);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WaitForTab(window->Tabs(), "Watch 18:00"));

  // Open already, another tab current: brought back to the one asked for.
  const int lobby = window->Tabs().FindTab("Lobby");
  ASSERT_GE(lobby, 0);
  window->Tabs().Tabs().setCurrentIndex(lobby);
  doc.OpenNodeStatusView("Watch 18:00");
  EXPECT_EQ(WindowOf(doc), window) << "one window per document";
  EXPECT_TRUE(WaitForTab(window->Tabs(), "Watch 18:00"));
  // A tab no server stores changes nothing.
  doc.OpenNodeStatusView("Theirs");
  EXPECT_FALSE(WaitForTab(window->Tabs(), "Theirs"));
  EXPECT_EQ(window->Tabs().CurrentView()->GetTabName(), "Watch 18:00");
  views.CloseAll();
}

}  // namespace
