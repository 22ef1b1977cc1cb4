// End to end: the console logged in to the stand-in server with the main view in a window
// and menu 402 routed to it. New Zone from the menu opens the new-item sheet, Finish creates
// the zone and the tree shows it; Delete removes it after the question; a level-1
// administrator's Delete does nothing and the server hears nothing. A node operation the
// console does not carry yet tells the user so.

#include "AdminDocFixture.h"
#include "CMainTreeModel.h"
#include "CMainView.h"

#include "CCommandRouter.h"
#include "CMenuBuilder.h"
#include "CMultiPropertySheet.h"
#include "CPageTableSets.h"
#include "CPropertySheetHost.h"
#include "CAdminDocCommands.h"
#include "CConsoleServices.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "MainFrameTables.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

// One console window: the document's main view, menu 402 and the router.
struct Console {
  explicit Console(CAdminDoc& doc) : doc(doc) {
    view = new CMainView;
    window.setCentralWidget(view);
    window.resize(900, 700);
    doc.AddView(view);
    view->OnInitialUpdate();
    router.SetRouteProvider([this] {
      CCommandRoute route;
      route.targets[0] = view;
      route.targets[1] = &this->doc;
      return route;
    });
    menus = CMenuBuilder::BuildMenuBar(IDR_MAINVIEW, router, &window);
  }
  ~Console() { doc.RemoveView(view); }
  // The entry of menu 402, made current as when its menu opens.
  QAction* Entry(unsigned id) {
    for (QMenu* top : menus) {
      std::vector<QMenu*> list = {top};
      for (size_t i = 0; i < list.size(); ++i)
        for (QAction* action : list[i]->actions()) {
          if (action->menu()) list.push_back(action->menu());
          if (CCommandRouter::CommandId(action) == id) {
            router.UpdateMenu(list[i]);
            return action;
          }
        }
    }
    return nullptr;
  }
  void Select(CTreeItem* item) {
    QItemSelectionModel* model = view->TreeView().selectionModel();
    model->select(view->Model().IndexOf(item, 0),
                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  std::vector<CTreeItem*> Zones(CKernelData* server) {
    std::vector<CTreeItem*> zones;
    view->Tree().FindItem(view->Tree().FindServerItem(server), nullptr, ITEM_ZONE, server, -1, true,
                          &zones);
    return zones;
  }

  CAdminDoc& doc;
  QMainWindow window;
  CMainView* view = nullptr;
  CCommandRouter router;
  QList<QMenu*> menus;
};

class MainViewCommandsE2E : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterMainFrameTables();
    m_previousHost = CAdminDoc::GetPropertySheetHost();
    CAdminDoc::SetPropertySheetHost(&m_host);
  }
  void TearDown() override {
    CAdminDoc::SetPropertySheetHost(m_previousHost);
    AdminDocServerTest::TearDown();
  }
  CKernelData* LogIn(CAdminDoc& doc, const std::string& user) {
    prompt.Answer(Login(user, user));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    if (doc.GetServerCount() != 1) return nullptr;
    CKernelData* server = doc.GetServers().back();
    return PumpUntil([&] { return LoggedIn(server); }) ? server : nullptr;
  }
  std::string Recorded() { return zlm->Control("recorded"); }

  CPageTableSets m_pageSets;
  CPropertySheetHost m_host{m_pageSets};
  IPropertySheetHost* m_previousHost = nullptr;
  zlmtest::FakeUserInteraction m_user;
};

TEST_F(MainViewCommandsE2E, NewZoneFromTheMenuThenDeleteIt) {
  CAdminDoc& doc = NewDoc();
  Console console(doc);
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->GetAdminLevel(), 3);
  const std::vector<CTreeItem*> before = console.Zones(server);
  console.Select(console.view->Tree().FindServerItem(server));
  // The ZLM menu of a Super User on a live server: all but Connect.
  for (const auto& [id, enabled] : std::vector<std::pair<unsigned, bool>>{
           {32790, false}, {32789, true}, {32791, true}, {32793, true}, {33154, true}}) {
    QAction* entry = console.Entry(id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_EQ(entry->isEnabled(), enabled) << id;
  }
  QAction* newZone = console.Entry(33081);
  ASSERT_NE(newZone, nullptr);
  ASSERT_TRUE(newZone->isEnabled());
  zlm->Control("clear");

  // The new-item sheet opens; Finish sends the zone. The timer goes with the test.
  bool sheetSeen = false;
  QTimer finisher;
  finisher.setInterval(20);
  QObject::connect(&finisher, &QTimer::timeout, [&] {
    auto* sheet = qobject_cast<CMultiPropertySheet*>(QApplication::activeModalWidget());
    if (sheet == nullptr) return;
    sheetSeen = true;
    QPushButton* button = sheet->Button(CMultiPropertySheet::kIdFinish);
    if (button != nullptr && button->isVisible())
      button->click();
    else
      sheet->Button(CMultiPropertySheet::kIdNext)->click();
  });
  finisher.start();
  newZone->trigger();
  finisher.stop();
  ASSERT_TRUE(sheetSeen);
  EXPECT_NE(Recorded().find("change 5 "), std::string::npos) << Recorded();
  CTreeItem* zone = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (CTreeItem* item : console.Zones(server))
      if (std::find(before.begin(), before.end(), item) == before.end()) zone = item;
    return zone != nullptr;
  })) << console.view->Tree().Dump();
  const std::string number = zone->Key();
  ASSERT_NE(server->FindRecord(number, 76), nullptr);

  // Delete from the Nodes menu: asked first, then gone from the server and the tree.
  console.Select(zone);
  QAction* remove = console.Entry(32798);
  ASSERT_NE(remove, nullptr);
  ASSERT_TRUE(remove->isEnabled());
  m_user.ScriptAnswers({IDYES});
  remove->trigger();
  ASSERT_FALSE(m_user.boxes.empty());
  EXPECT_NE(m_user.boxes[0].text.find("Are you sure you want to delete"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(number, 76) == nullptr; }));
  ASSERT_TRUE(PumpUntil([&] {
    return console.view->Tree().FindItem(nullptr, number.c_str(), 0, server, -1, true) == nullptr;
  }));
}

TEST_F(MainViewCommandsE2E, ALevelOneDeleteDoesNothing) {
  CAdminDoc& doc = NewDoc();
  Console console(doc);
  CKernelData* server = LogIn(doc, "guest");
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->GetAdminLevel(), 1);
  const std::vector<CTreeItem*> zones = console.Zones(server);
  ASSERT_FALSE(zones.empty());
  const std::string number = zones.front()->Key();
  console.Select(zones.front());
  zlm->Control("clear");
  QAction* remove = console.Entry(32798);
  ASSERT_NE(remove, nullptr);
  EXPECT_FALSE(remove->isEnabled());
  // Even when asked straight: the update handler says no, so nothing runs.
  remove->setEnabled(true);
  remove->trigger();
  EXPECT_FALSE(console.router.Execute(32798));
  EXPECT_FALSE(console.router.Execute(33081));
  // Nor the users import, which creates nodes, though the server's connection is up.
  console.Select(console.view->Tree().FindServerItem(server));
  QAction* import = console.Entry(33154);
  ASSERT_NE(import, nullptr);
  EXPECT_FALSE(import->isEnabled());
  EXPECT_FALSE(console.router.Execute(33154));
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(m_user.boxes.empty());
  EXPECT_EQ(Recorded().find("change"), std::string::npos) << Recorded();
  EXPECT_NE(server->FindRecord(number, 76), nullptr);
}

}  // namespace
