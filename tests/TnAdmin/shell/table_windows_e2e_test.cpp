// End to end: the console logged in to the stand-in on 127.0.0.2. A workspace saved with two
// table windows of the server reopens both, bound to that server and showing its rows.

#include "CAdminDoc.h"
#include "workspace/CAdminWorkspaceManager.h"
#include "CBaseTableView.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CGatekeeperChildFrame.h"
#include "CKernelData.h"
#include "CRecordTableModel.h"
#include "ConsoleStartUp.h"
#include "QtServerHandOver.h"
#include "RegistryHive.h"
#include "RunningServer.h"
#include "data/CBaseData.h"
#include "scrambler/Scrambler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <deque>

namespace {

using shelltest::ConsoleTest;

// Answers the first login with the stand-in as its demo administrator.
class StandInLogin : public ILoginPrompt {
 public:
  // Non-zero while a login is still to be answered; the test sets it once the server's port is
  // known.
  uint16_t port = 0;
  bool PromptLogin(CAdminDoc&, CKernelData*, CAdminKernelConnection*, bool,
                   CLoginPromptResult& result) override {
    if (port == 0) return false;
    result.address = "127.0.0.2";
    // Takes the port and zeroes it in one step, so a second prompt is refused instead of logging
    // in again.
    result.port = std::exchange(port, 0);
    result.userName = "admin";
    char scrambled[64] = {};
    // One byte of the zeroed buffer is held back, so it stays terminated. A negative result is
    // clamped to 0 below; cast directly to size_t it would become a huge length.
    const int16_t n = Scramble("admin", scrambled, sizeof scrambled - 1, 'C');
    result.scrambledPassword.assign(scrambled, size_t(std::max<int16_t>(n, 0)));
    return true;
  }
};

class TableWindowsEndToEnd : public ConsoleTest {
 protected:
  // Pumps events until the condition holds; false after a generous bound.
  static bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns at once without
    // handling any event.
    while (!done()) {
      if (timer.elapsed() > 60000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      // processEvents does not deliver deferred deletions when called outside a running event
      // loop, so windows released with deleteLater would otherwise linger in the lists being
      // polled.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
  }
  // Null until a template holds a CAdminDoc, so callers poll it while the login is under way.
  CAdminDoc* Document() {
    for (CDocTemplate* tpl : app->DocManager().GetTemplates())
      for (CDocument* doc : tpl->GetDocuments())
        if (auto* admin = dynamic_cast<CAdminDoc*>(doc)) return admin;
    return nullptr;
  }
  std::vector<CGatekeeperChildFrame*> TableFrames() {
    std::vector<CGatekeeperChildFrame*> frames;
    for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
      if (auto* frame = qobject_cast<CGatekeeperChildFrame*>(sub)) frames.push_back(frame);
    return frames;
  }
};

TEST_F(TableWindowsEndToEnd, AWorkspaceWithTwoTableWindowsReopensThemOnTheLoggedInServer) {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  // Port 0 lets the system pick a free one; the real number is read from zlm.Port() after the
  // start.
  options.port = 0;
  options.live = true;
  zlmtest::RunningServer zlm(options);
  ASSERT_TRUE(zlm.started) << zlm.error;
  CQtServerHandOver handOver;
  StandInLogin standIn;
  standIn.port = zlm.Port();
  SetProfile("Workspaces", "LoadOnStart", 0);
  CTnAdminAppServices services = Services();
  services.initSockets = true;
  services.loginPrompt = &standIn;
  ASSERT_TRUE(app->init({}, services));
  CAdminDoc* doc = nullptr;
  CKernelData* server = nullptr;
  // Both pointers are looked up afresh on every round. Waiting for the first load to finish
  // matters, because the row counts compared later would otherwise still be changing.
  ASSERT_TRUE(PumpUntil([&] {
    doc = Document();
    server = doc && !doc->GetServers().empty() ? doc->GetServers().front() : nullptr;
    return server && server->GetLoginReplyCode() == 1 && server->GetTables() &&
           !server->IsFirstLoadPending();
  }));
  doc->OpenServerView(server, "Login Status");
  doc->OpenServerView(server, "Mitel PBX");
  ASSERT_TRUE(PumpUntil([&] { return TableFrames().size() == 2; }));

  CRegistryHive hive;
  // The layout must be taken while both windows are open; the same hive is applied again after
  // they are gone.
  Frame().WorkspaceManager()->BuildTree(hive);
  // TableFrames returns its own vector, so closing windows does not disturb the loop.
  for (CGatekeeperChildFrame* frame : TableFrames()) frame->CloseWithoutAsking();
  // Without this wait the old windows could satisfy the next count of two before any had been
  // reopened.
  ASSERT_TRUE(PumpUntil([&] { return TableFrames().empty(); }));
  ASSERT_TRUE(server->Frames().empty());

  Frame().WorkspaceManager()->ApplyTree(hive);
  ASSERT_TRUE(PumpUntil([&] { return TableFrames().size() == 2; }));
  std::vector<std::string> titles;
  for (CGatekeeperChildFrame* frame : TableFrames()) {
    titles.push_back(frame->GetTitle());
    // Comparing pointers proves the window was bound to the existing server object, not to a
    // second one for the same address.
    EXPECT_EQ(frame->GetKernelData(), server);
    EXPECT_TRUE(frame->windowTitle().contains("(127.0.0.2)")) << frame->windowTitle().toStdString();
    // The reopened view shows the server's rows as the stand-in sent them.
    auto* view = dynamic_cast<CBaseTableView*>(frame->View());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Model(), nullptr);
    CBaseData* table = server->GetTable(view->Columns().TableId());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(view->Model()->Browser().RecordRowCount(), table->GetRecordCount())
        << frame->GetTitle();
    // Equal counts would also hold for 0 and 0, so one table must have rows; the other may be
    // empty.
    if (frame->GetTitle() == "Login Status") EXPECT_GT(table->GetRecordCount(), 0);
  }
  // Sorted because the order in which the windows reopen is not part of the check.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Login Status", "Mitel PBX"}));
  EXPECT_EQ(server->Frames().size(), 2u);
  // The windows are closed and their deletions flushed while the server, login prompt and
  // hand-over objects of this body still exist.
  for (CGatekeeperChildFrame* frame : TableFrames()) frame->CloseWithoutAsking();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
