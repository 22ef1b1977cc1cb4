// End to end: the console document logged in to the stand-in on 127.0.0.2 with the main view
// attached. The table windows open from the main view's commands with their titles; a new
// PBX and an edit of it reach the stand-in as one DB_ADDNEW and one DB_UPDATE whose echoes
// fill and refresh the rows; a granted login creates its node and sends no update of its
// row; the viewer sees the views read-only and the stand-in refuses a change sent anyway; a
// level dropped to 1 closes the windows.

#include "AdminDocFixture.h"
#include "CGatekeeperChildFrame.h"
#include "CMainView.h"
#include "CRecordTableModel.h"
#include "FakeUserInteraction.h"
#include "NodeCommandFixtures.h"
#include "ConsoleViewHostFixture.h"
#include "TableViews.h"

#include "data/CDatabaseMsg.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

class TableViewEndToEnd : public AdminDocServerTest {
 protected:
  void TearDown() override {
    views.CloseAll();
    AdminDocServerTest::TearDown();
  }

  // The server's window of that name, made or brought to the front, kept in `frames`.
  bool OpenServerView(CAdminDoc& doc, CKernelData* server, const std::string& name) {
    if (!views.OpenServerView(doc, server, name)) return false;
    Track();
    return true;
  }
  // Keeps the active window when it is a new one.
  void Track() {
    auto* frame = dynamic_cast<CGatekeeperChildFrame*>(views.area.activeSubWindow());
    if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
      frames.push_back(frame);
  }

  CKernelData* LogIn(CAdminDoc& doc, const std::string& user) {
    prompt.Answer(Login(user, user == "admin" ? "admin" : user));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().back();
    EXPECT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
    return server;
  }

  CBaseTableView* ViewOf(QPointer<CGatekeeperChildFrame> frame) {
    return frame ? dynamic_cast<CBaseTableView*>(frame->View()) : nullptr;
  }

  viewhost::ConsoleViewHostFixture views;
  std::vector<QPointer<CGatekeeperChildFrame>> frames;
};

TEST_F(TableViewEndToEnd, TheViewsOpenAndAPbxEditReachesTheStandIn) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  doc.SetTitle("Console");
  CMainView main;
  doc.AddView(&main);
  main.OnInitialUpdate();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  CTreeItem* serverItem = main.Tree().FindServerItem(server);
  ASSERT_NE(serverItem, nullptr);
  main.Tree().SetSelection({serverItem});

  // Mitel PBX opens every PBX view its server allows: Mitel's, then Sonora's.
  const std::pair<unsigned, const char*> commands[] = {{32844, "Login Status"},
                                                       {33069, "LDAP Servers"},
                                                       {33070, "Parapet Servers"},
                                                       {33126, "Sonora"}};
  for (auto [id, title] : commands) {
    CCmdUI ui(id);
    ASSERT_TRUE(main.OnUpdateCmdMsg(ui));
    EXPECT_TRUE(ui.m_enabled.value_or(false)) << title;
    main.OnCmdMsg(id);
    Track();
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.back()->windowTitle().endsWith(QString(" - ") + title))
        << frames.back()->windowTitle().toStdString();
    EXPECT_TRUE(frames.back()->windowTitle().contains("(127.0.0.2)"));
  }
  EXPECT_EQ(frames.size(), 4u);
  QPointer<CGatekeeperChildFrame> mitel;
  for (QMdiSubWindow* window : views.area.subWindowList())
    if (window->windowTitle().endsWith(" - Mitel PBX"))
      mitel = dynamic_cast<CGatekeeperChildFrame*>(window);
  ASSERT_TRUE(mitel);
  EXPECT_EQ(views.area.subWindowList().size(), 5);
  // A second time brings the window to the front.
  main.OnCmdMsg(32844);
  Track();
  EXPECT_EQ(frames.size(), 4u);
  EXPECT_EQ(views.area.activeSubWindow(), frames.front().data());

  CBaseTableView* pbx = ViewOf(mitel);
  ASSERT_NE(pbx, nullptr);
  CRecordTableModel* model = pbx->Model();
  const int before = model->Browser().RecordRowCount();
  const int append = model->rowCount() - 1;
  ASSERT_TRUE(model->Browser().IsAppendRow(append));
  zlm->Control("clear");
  ASSERT_TRUE(pbx->EditCell(model->index(append, 0), "Main PBX"));
  ASSERT_TRUE(pbx->EditCell(model->index(append, 1), "10.9.9.9"));
  ASSERT_TRUE(pbx->FlushRecord());
  ASSERT_TRUE(PumpUntil([&] { return model->Browser().RecordRowCount() == before + 1; }));
  const int row = model->rowCount() - 2;
  EXPECT_EQ(model->data(model->index(row, 0)).toString(), "Main PBX");
  EXPECT_EQ(model->data(model->index(row, 4)).toString(), "8000");
  EXPECT_EQ(model->data(model->index(row, 5)).toString(), "90");

  ASSERT_TRUE(pbx->EditCell(model->index(row, 5), "120"));
  ASSERT_TRUE(pbx->FlushRecord());
  ASSERT_TRUE(PumpUntil([&] { return model->data(model->index(row, 5)).toString() == "120"; }));
  EXPECT_FALSE(model->IsEditing());
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("change 1 "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("change 2 "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("change tables 73:1"), std::string::npos) << recorded;
  EXPECT_TRUE(user.boxes.empty()) << user.boxes[0].text;
  doc.RemoveView(&main);
}

TEST_F(TableViewEndToEnd, GrantingALoginInTheViewCreatesItsNodeOnTheStandIn) {
  zlmtest::FakeUserInteraction user;
  nodefix::FakeNodeDialogs dialogs;
  // The new-node sheet sends what it was given, as the user's OK would.
  dialogs.onSheet = [](CAdminDoc&, CKernelData* s, CDatabaseMsg& changes) {
    return s->SendDBMessage(changes, DB_CREATENEW, 1041) ? IDOK : IDCANCEL;
  };
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  ASSERT_TRUE(OpenServerView(doc, server, "Login Status"));
  CBaseTableView* view = ViewOf(frames.back());
  ASSERT_NE(view, nullptr);
  CRecordTableModel* model = view->Model();
  int row = -1;
  for (int r = 0; r < model->Browser().RecordRowCount(); ++r)
    if (model->data(model->index(r, 3)).toString() == "jdoe") row = r;
  ASSERT_GE(row, 0);
  zlm->Control("clear");
  user.ScriptAnswers({IDOK});
  ASSERT_TRUE(view->EditCell(model->index(row, 4), "Login Permission Granted"));
  ASSERT_TRUE(view->FlushRecord());
  EXPECT_FALSE(model->IsEditing());
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("3001", 76) != nullptr; }));
  ASSERT_FALSE(user.boxes.empty());
  EXPECT_EQ(user.boxes[0].text.rfind("Would you like to add Desktop jdoe", 0), 0u)
      << user.boxes[0].text;
  // The node was created; the login row itself was not sent as an update.
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("change 5 "), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("71:"), std::string::npos) << recorded;
}

TEST_F(TableViewEndToEnd, TheViewerSeesReadOnlyViewsAndTheStandInRefusesChanges) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "viewer");
  ASSERT_TRUE(server);
  EXPECT_EQ(server->GetAdminLevel(), 2);
  ASSERT_TRUE(OpenServerView(doc, server, "Parapet Servers"));
  ASSERT_TRUE(OpenServerView(doc, server, "Mitel PBX"));
  CBaseTableView* parapet = ViewOf(frames[0]);
  CBaseTableView* pbx = ViewOf(frames[1]);
  EXPECT_TRUE(pbx->IsReadOnly());
  EXPECT_FALSE(pbx->Model()->Browser().HasAppendRow());
  EXPECT_TRUE(parapet->Model()->Browser().HasAppendRow());  // offered to every level
  // A change sent anyway: the stand-in is the gate.
  CDatabaseMsg changes;
  CBaseData* table = changes.AddEmptyTableCopy(server->GetTable(73));
  table->AddRecord();
  std::string error;
  EXPECT_FALSE(server->SendDBMessage(changes, DB_ADDNEW, 1029, &error));
  EXPECT_NE(error.find("no permission"), std::string::npos) << error;

  // The level drops to 1: the windows close.
  ASSERT_EQ(zlm->Control("update Admin " + server->GetAdminNodeNumber() + " AdminLevel=1"), "OK");
  ASSERT_TRUE(PumpUntil(
      [&] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frames[0].isNull() && frames[1].isNull();
      },
      std::chrono::seconds(60)));
  EXPECT_TRUE(server->Frames().empty());
}

}  // namespace
