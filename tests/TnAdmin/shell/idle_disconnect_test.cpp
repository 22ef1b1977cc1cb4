// Idle disconnection end to end: console documents logged in to the stand-in server on
// 127.0.0.2, the main frame's timer 555 expiring on a fake clock, the countdown and the
// disconnection of the servers where the administrator may change the database.

#include "AdminDocServer.h"

#include "CDocManager.h"
#include "CIdleTimeDisconnectionDlg.h"
#include "CMainFrame.h"
#include "CTnAdminApp.h"
#include "ConsoleStartUp.h"

namespace {

using namespace admindoc;

// A test logs users in through LoginNew, calls OnTimer by hand in place of an expiry, and then
// looks at the prompts, the connections and the shared timer state.
class IdleDisconnectTest : public AdminDocServerBase {
 protected:
  void SetUp() override {
    AdminDocServerBase::SetUp();
    app = std::make_unique<CTnAdminApp>(zlmtest::MakeTempDir("idle"));
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(
        402, "Main View", [] { return std::make_unique<CAdminDoc>(); }));
    frame = std::make_unique<CMainFrame>(&manager);
    ASSERT_TRUE(frame->OnCreate(app->GetProfileKey(), true));
    // The frame owns the timer, but its state is shared with the fixture, so tests can still read
    // when and for how long it was set.
    frame->SetIdleTimer(std::make_unique<shelltest::FakeIdleTimer>(idle));
    frame->SetIdleDocumentAccess(CTnAdminApp::ConsoleIdleAccess());
    // Runs in place of a modal dialog. It reads the flag at each prompt, so a test can choose the
    // answer after SetUp.
    frame->SetCountdownRunner([this](CIdleTimeDisconnectionDlg& dialog) {
      ++prompts;
      if (stay) {
        shelltest::Click(dialog, CIdleTimeDisconnectionDlg::IDC_STAY_CONNECTED);
      } else {
        // One tick for each second of the countdown brings it to its end without real waiting.
        for (int i = 0; i < CIdleTimeDisconnectionDlg::kStartSeconds; ++i) dialog.Tick();
      }
      return dialog.result();
    });
    // Comes last, with the fake timer already in place; the tests read the period back as 15 *
    // 60000 = 900000 ms.
    app->SetIdleDisconnectMinutes(15);
  }
  void TearDown() override {
    // The frame goes first because it holds a pointer to the manager; the documents are closed
    // while the app and the server still exist.
    frame.reset();
    manager.CloseAllDocuments();
    app.reset();
    AdminDocServerBase::TearDown();
  }

  CAdminDoc& Doc() {
    // The first call opens the document, later calls return the same one. The cast holds because
    // the only template makes CAdminDoc objects.
    if (manager.GetOpenDocumentCount() == 0) manager.OnFileNew();
    return *static_cast<CAdminDoc*>(manager.GetTemplates().front()->GetDocuments().front());
  }
  // Handles the documents' server messages until the condition holds (a hang guard of a minute).
  template <typename Condition>
  bool Pump(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bool any = false;
      // Handles at most one message per server and then tests the condition again, so it stops
      // soon after the condition holds. The sleep comes only when no server had a message.
      for (CKernelData* server : Doc().GetServers())
        if (server->GetConnection() && server->GetConnection()->DispatchNextHandedOver())
          any = true;
      if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  CKernelData* LoginNew(const std::string& user) {
    // The answer must be ready before the command, which asks for the login. The new server is
    // then the last in the list; null means that none was added or the login did not finish in
    // time.
    prompt.Answer(Login(user, user));
    Doc().OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    if (Doc().GetServerCount() == 0) return nullptr;
    CKernelData* server = Doc().GetServers().back();
    return Pump([&] { return LoggedIn(server); }) ? server : nullptr;
  }

  std::unique_ptr<CTnAdminApp> app;
  CDocManager manager;
  std::unique_ptr<CMainFrame> frame;
  std::shared_ptr<shelltest::FakeIdleTimer::State> idle =
      std::make_shared<shelltest::FakeIdleTimer::State>();
  int prompts = 0;
  bool stay = false;
};

TEST_F(IdleDisconnectTest, LevelTwoIsNeverPrompted) {
  zlmtest::FakeUserInteraction user;
  CKernelData* viewer = LoginNew("viewer");
  ASSERT_NE(viewer, nullptr);
  frame->OnTimer(CMainFrame::kIdleTimerId);
  EXPECT_EQ(prompts, 0);
  EXPECT_TRUE(viewer->GetConnection()->IsRunning());
  // Even without a prompt the timer is set again for a full period, so the check goes on.
  EXPECT_TRUE(idle->armed);
  EXPECT_EQ(idle->lastMs, 15 * 60000);
}

TEST_F(IdleDisconnectTest, CountdownEndDisconnectsOnlyChangeLevelServers) {
  zlmtest::FakeUserInteraction user;
  // The viewer logs in first, so its connection would be the one to go if the frame simply took
  // the first server.
  CKernelData* viewer = LoginNew("viewer");
  CKernelData* admin = LoginNew("admin");
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(admin, nullptr);
  frame->OnTimer(CMainFrame::kIdleTimerId);
  EXPECT_EQ(prompts, 1);
  EXPECT_FALSE(admin->GetConnection()->IsRunning());
  EXPECT_TRUE(viewer->GetConnection()->IsRunning());
  // Nothing more to disconnect: the next expiry asks nobody.
  frame->OnTimer(CMainFrame::kIdleTimerId);
  EXPECT_EQ(prompts, 1);
}

TEST_F(IdleDisconnectTest, StayConnectedKeepsEveryServer) {
  zlmtest::FakeUserInteraction user;
  CKernelData* admin = LoginNew("admin");
  ASSERT_NE(admin, nullptr);
  stay = true;
  // Setting up has already set the timer, so only the difference shows that this expiry set it
  // exactly once.
  const int sets = idle->sets;
  frame->OnTimer(CMainFrame::kIdleTimerId);
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(admin->GetConnection()->IsRunning());
  // The next prompt comes one idle period later.
  EXPECT_EQ(idle->sets, sets + 1);
  EXPECT_EQ(idle->lastMs, 15 * 60000);
}

}  // namespace
