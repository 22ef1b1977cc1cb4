// Server messages pushed by the stand-in server while a modal dialog blocks the main window
// wait until it closes and are then handled in arrival order, also when one of their
// handlers opens a box of its own; on the running console for every dialog of its frame.

#include "ShellTestSupport.h"

#include "CIdleTimeDisconnectionDlg.h"
#include "CModalHoldBack.h"
#include "ConsoleStartUp.h"
#include "QtServerHandOver.h"
#include "ZlmServer.h"
#include "link/CAdminKernelConnection.h"
#include "link/CServerDispInterface.h"
#include "link/MsgHeader.h"
#include "messages/CRegisterReplyMsg.h"
#include "net/CXRSockMgr.h"
#include "ConsoleLoginRequest.h"

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Collects what the dispatcher delivers, as evidence for the tests. Both handlers drop messages
// from connections other than the one given at construction, so traffic of another connection
// cannot disturb the recorded order.
class Recorder : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  explicit Recorder(CServerConnection* only) : m_only(only) {}
  void OnLogin(CServerConnection* connection, const uint8_t* message) {
    if (connection != m_only) return;
    // The length comes from the message's own header. If parsing fails, loginResult keeps its old
    // value, so a broken reply shows up in LogInAsAdmin as a timeout and not as a refused login.
    CRegisterReplyMsg reply;
    if (reply.ParseMessage(message, size_t(ReadWire<int32_t>(message + kMsgLengthOffset))))
      loginResult = reply.GetResult();
  }
  void OnStatus(CServerConnection* connection, const uint8_t* message) {
    if (connection != m_only) return;
    // The payload is read as a zero-terminated string that starts right after the header.
    const std::string name(reinterpret_cast<const char*>(message) + kMsgHeaderSize);
    // The name is recorded before the hook runs, so a message whose handler is still waiting in a
    // box already counts as handled.
    handled.push_back(name);
    if (onStatus) onStatus(name);
  }
  int loginResult = 0;
  std::vector<std::string> handled;  // node names of the status messages, in handling order
  std::function<void(const std::string&)> onStatus;

 private:
  // Not owned, and compared by address only. The fixtures destroy the recorder before the
  // connection it points to.
  CServerConnection* m_only;
};

BEGIN_SERVER_MESSAGE_MAP(Recorder, CServerDispInterface)
ON_SERVER_MESSAGE(8, Recorder::OnLogin)
ON_SERVER_MESSAGE(76, Recorder::OnStatus)
END_SERVER_MESSAGE_MAP(Recorder, CServerDispInterface)

bool ProcessUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  // The condition is tested before the deadline, so one that already holds succeeds whatever the
  // timeout. Events are processed on the calling thread, because queued messages are delivered
  // through its event loop.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents returns at once when nothing is pending; the short sleep keeps the wait from
    // spinning.
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Calls step every 10 ms from the running event loop until it returns true (at most 20 s).
void PollInLoop(std::function<bool()> step) {
  // The timer lives on the heap because this function returns before the polling ends. It is
  // released with deleteLater since its own timeout signal is still being delivered at that point.
  auto* timer = new QTimer;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  QObject::connect(timer, &QTimer::timeout, [timer, step, deadline] {
    const bool late = std::chrono::steady_clock::now() > deadline;
    if (late) ADD_FAILURE() << "poll timed out";
    // Once late, step is not called again. Closing the active modal dialog lets the blocked exec()
    // return, so the test ends with a failure and does not hang.
    if (late || step()) {
      timer->stop();
      timer->deleteLater();
      if (late) {
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->done(0);
      }
    }
  });
  timer->start(10);
}

// Connects with queued hand-over and logs in as the demo administrator (bounded waits).
bool LogInAsAdmin(CAdminKernelConnection& connection, Recorder& recorder) {
  // Connect only starts the work: the login may be sent once IsConnected reports true, which needs
  // events to be processed meanwhile.
  if (!connection.Connect(nullptr, nullptr, EServerHandOver::kQueued)) return false;
  if (!ProcessUntil([&] { return connection.IsConnected(); })) return false;
  std::vector<uint8_t> login = zlmtest::ConsoleLoginRequest("admin", "admin");
  if (login.empty() || connection.SendNoWait(login.data()) <= 0) return false;
  // Only result 1 ends the wait with success; with another result the wait runs to its timeout and
  // returns false.
  return ProcessUntil([&] { return recorder.loginResult == 1; });
}

// A small stand-in on a free port of 127.0.0.2, served by its own thread.
bool StartStandIn(std::unique_ptr<CZlmServer>& zlm, std::thread& thread) {
  setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  // Port 0 lets the system choose, so callers must read the real port with Port() after Start and
  // pass it to their connection.
  options.port = 0;
  options.nodes = 4;
  zlm = std::make_unique<CZlmServer>(options);
  std::string error;
  if (!zlm->Start(error)) {
    ADD_FAILURE() << error;
    return false;
  }
  // The thread uses the caller's unique_ptr by reference, so that pointer must stay in place until
  // the thread is joined. When Start fails no thread exists, which is why the fixtures check
  // joinable().
  thread = std::thread([&zlm] { zlm->Run(); });
  return true;
}

class ModalHoldBackTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(StartStandIn(zlm, thread));
    manager = std::make_unique<CXRSockMgr>(0, "HOLDBACKTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\HoldBackTest");
    connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", manager.get());
    connection->SetPort(zlm->Port());
    recorder = std::make_unique<Recorder>(connection.get());
    mainWindow = std::make_unique<QWidget>();
    mainWindow->resize(640, 480);
    mainWindow->show();
    holdBack = new CModalHoldBack(mainWindow.get());
  }
  void TearDown() override {
    // The order matters: the connection stops first, then the recorder goes before the connection
    // it refers to, and the server is stopped before the join, which would otherwise wait for Run
    // forever. The null checks are needed because TearDown also runs after a SetUp that failed
    // halfway.
    if (connection) connection->Stop(0);
    recorder.reset();
    connection.reset();
    mainWindow.reset();
    if (zlm) zlm->Stop();
    if (thread.joinable()) thread.join();
    ShellTest::TearDown();
  }

  void ConnectAndLogIn() { ASSERT_TRUE(LogInAsAdmin(*connection, *recorder)); }

  void Push(const std::string& name) {
    EXPECT_EQ(zlm->Control("push76 " + name + " cables 1 F_CABLES_STATE=1"), "OK");
  }

  // Declared first, so it is built before the connection and the manager and destroyed after them.
  CQtServerHandOver handOver;
  std::unique_ptr<CZlmServer> zlm;
  std::thread thread;
  std::unique_ptr<CXRSockMgr> manager;
  std::unique_ptr<CAdminKernelConnection> connection;
  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<QWidget> mainWindow;
  CModalHoldBack* holdBack = nullptr;  // owned by the main window
};

class ModalHoldBackOuter : public ModalHoldBackTest, public ::testing::WithParamInterface<bool> {};

// Outer dialog: the console's box, or a dialog that does not announce itself (as a file
// dialog), which only the main window's blocking counts.
TEST_P(ModalHoldBackOuter, MessagesPushedUnderModalDialogsAreHandledAfterwardsInOrder) {
  const bool outerIsOurBox = GetParam();
  ConnectAndLogIn();
  const std::vector<std::string> all = {"N1", "N2", "N3", "N4", "N5"};

  // N1's handler asks a question; while its box is up N4 and N5 arrive. N2 and N3 wait
  // behind it, N4 and N5 behind them.
  bool asked = false;
  size_t handledUnderInnerBox = 0;
  size_t heldUnderInnerBox = 0;
  recorder->onStatus = [&](const std::string& name) {
    // Only the first N1 opens a box; the other messages are just recorded.
    if (name != "N1" || asked) return;
    asked = true;
    shelltest::WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
      Push("N4");
      Push("N5");
      // The pushed messages travel over a socket from another thread, so their arrival is polled
      // for while the box's own event loop runs.
      PollInLoop([&] {
        if (connection->GetHeldCount() < 2) return false;
        // Give wake-ups of N2 and N3 a chance to come through (they must not).
        for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        heldUnderInnerBox = connection->GetHeldCount();
        handledUnderInnerBox = recorder->handled.size();
        // Answering the box lets AppMessageBoxCore below return, and with it N1's handler.
        shelltest::Click(box, IDYES);
        return true;
      });
    }));
    // This call blocks inside the handler until the box is answered, so the reaction to the box
    // has to be registered before it.
    EXPECT_EQ(AppMessageBoxCore("Apply the change?", MB_YESNO, 0, nullptr, RegHive::CurrentUser, 0),
              IDYES);
  };

  QDialog plain;
  plain.setWindowModality(Qt::ApplicationModal);
  // AppMessageBoxCore creates its box itself, so in that case the pointer stays null until the
  // poll finds the box as the active modal widget.
  QDialog* outer = outerIsOurBox ? nullptr : &plain;
  bool blockedWhileOpen = false;
  size_t heldWhileOpen = 0;
  size_t handledWhileOpen = 0;
  bool pushed = false;
  PollInLoop([&] {
    if (outer == nullptr) outer = qobject_cast<CAppMessageBox*>(QApplication::activeModalWidget());
    if (outer == nullptr || !outer->isVisible()) return false;
    // The step runs every 10 ms, so the flag keeps the three messages from being pushed again.
    // Returning false gives them time to arrive.
    if (!pushed) {
      for (const char* name : {"N1", "N2", "N3"}) Push(name);
      pushed = true;
      return false;
    }
    if (connection->GetHeldCount() < 3) return false;
    // The state is copied while the dialog is still open and checked after it has closed.
    blockedWhileOpen = holdBack->IsBlocked();
    heldWhileOpen = connection->GetHeldCount();
    handledWhileOpen = recorder->handled.size();
    outer->done(IDOK);
    return true;
  });
  if (outerIsOurBox) {
    EXPECT_EQ(AppMessageBoxCore("Busy", MB_OK, 0, nullptr, RegHive::CurrentUser, 0), IDOK);
  } else {
    plain.exec();
  }
  EXPECT_TRUE(blockedWhileOpen);
  EXPECT_EQ(heldWhileOpen, 3u);
  EXPECT_EQ(handledWhileOpen, 0u);

  ASSERT_TRUE(ProcessUntil([&] { return recorder->handled.size() >= all.size(); }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(heldUnderInnerBox, 2u);
  EXPECT_EQ(handledUnderInnerBox, 1u);  // only N1, whose handler is still asking
  // Nothing twice, nothing lost.
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
  // Comparing the whole list catches what the size check lets through: N1, N1, N2, N3, N4 also has
  // five entries.
  EXPECT_EQ(recorder->handled, all);
  EXPECT_FALSE(holdBack->IsBlocked());
  EXPECT_FALSE(CAdminKernelConnection::IsModalDialogOpen());
  EXPECT_EQ(connection->GetHeldCount(), 0u);
  EXPECT_EQ(connection->GetHandedOverCount(), 0u);
}

// The generator turns the parameter into the test name's suffix, so true runs as OurBox and false
// as PlainDialog.
INSTANTIATE_TEST_SUITE_P(Outer, ModalHoldBackOuter, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OurBox" : "PlainDialog"; });

// The console as started: its frame holds messages back under each of its own dialogs.
class HoldBackOnTheRunningFrame : public shelltest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_TRUE(StartStandIn(zlm, thread));
    ASSERT_TRUE(StartActive());
    Pump();
    // This fixture creates no CModalHoldBack, so the holding back has to come from the started
    // console itself.
    connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr);
    connection->SetPort(zlm->Port());
    recorder = std::make_unique<Recorder>(connection.get());
    ASSERT_TRUE(LogInAsAdmin(*connection, *recorder));
  }
  void TearDown() override {
    if (connection) connection->Stop(0);
    recorder.reset();
    connection.reset();
    if (zlm) zlm->Stop();
    if (thread.joinable()) thread.join();
    ConsoleTest::TearDown();
  }

  CQtServerHandOver handOver;
  std::unique_ptr<CZlmServer> zlm;
  std::thread thread;
  std::unique_ptr<CAdminKernelConnection> connection;
  std::unique_ptr<Recorder> recorder;
};

// Each case opens a dialog, pushes one message under it, closes it and expects the message
// afterwards. In the third case, for example, two messages are already handled: the count must
// stay 2 while the dialog is open and then grow to 3 with N3 last.
TEST_F(HoldBackOnTheRunningFrame, EveryDialogOfTheFrameHoldsMessagesBack) {
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"idle countdown", [&] { Frame().PromptIdleDisconnect(); }},
      {"options", [&] { Frame().Router().Execute(33012); }},
      {"about", [&] { Frame().Router().Execute(57664); }},
      {"customize", [&] { Frame().Router().Execute(33006); }},
      {"workspace chooser, registry", [&] { Frame().ChooseWorkspace(false); }},
      {"workspace chooser, file",
       [&] {
         // Registry mode is off only around this call, so the setting is back on once the chooser
         // has closed.
         Frame().WorkspaceManager()->SetRegistryMode(false);
         Frame().ChooseWorkspace(true);
         Frame().WorkspaceManager()->SetRegistryMode(true);
       }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh name for each case, N1 to N6, lets the check on the last handled message tell it
    // from those of earlier cases.
    const std::string name = "N" + std::to_string(++number);
    // SIZE_MAX cannot equal a real count, so the comparison below fails if the poll never took its
    // reading.
    size_t handledWhileOpen = SIZE_MAX;
    bool shown = false;
    const size_t before = recorder->handled.size();
    shelltest::WhenShown<QDialog>([&](QDialog& dialog) {
      shown = true;
      EXPECT_EQ(zlm->Control("push76 " + name + " cables 1 F_CABLES_STATE=1"), "OK");
      // The poll processes events, during which the dialog may be destroyed; the QPointer then
      // turns null and done() is skipped.
      QPointer<QDialog> open(&dialog);
      PollInLoop([&, open] {
        // Held back, or (the fault) handled at once.
        if (connection->GetHeldCount() < 1 && recorder->handled.size() == before) return false;
        // These extra passes give a message that slips through time to be handled before the count
        // is read.
        for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        handledWhileOpen = recorder->handled.size();
        if (open) open->done(QDialog::Rejected);
        return true;
      });
    });
    c.open();
    ASSERT_TRUE(shown);
    EXPECT_EQ(handledWhileOpen, before) << "handled under the dialog";
    ASSERT_TRUE(ProcessUntil([&] { return recorder->handled.size() > before; }));
    EXPECT_EQ(recorder->handled.back(), name);
    EXPECT_EQ(connection->GetHeldCount(), 0u);
  }
  EXPECT_FALSE(CAdminKernelConnection::IsModalDialogOpen());
}

}  // namespace
