/*
 * Checks that messages received from a loopback peer are handed to listeners on the GUI thread,
 * and that they are held back while a modal dialog is open. A recorder stores what its message map
 * delivers, and the tests pump Qt events until the expected number has arrived. The recorder is
 * built before Connect so that it does not miss the first message, 28.
 */
#include "link/CAdminKernelConnection.h"
#include "link/CServerDispInterface.h"
#include "net/CXRSockMgr.h"
#include "LoopbackPeer.h"
#include "ModalDialogTracker.h"
#include "QtServerHandOver.h"
#include "QtUserInteraction.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zlmtest::HeaderOf;
using zlmtest::LoopbackPeer;
using zlmtest::MakeMessage;

namespace {

struct Seen {
  uint8_t id;
  int32_t moreInfo;
  std::thread::id thread;
};

class GuiRecorder : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  explicit GuiRecorder(CServerConnection* only) : m_only(only) {}
  void OnMessage(CServerConnection* connection, const uint8_t* message) {
    // Messages of any other connection are left out, so the counts concern the connection under
    // test.
    if (connection != m_only) return;
    // The thread id is taken inside the handler, which is what proves where the dispatch ran.
    seen.push_back({message[0], HeaderOf(message).MoreInfo, std::this_thread::get_id()});
  }
  size_t Count(uint8_t id) const {
    size_t n = 0;
    for (const Seen& s : seen) n += s.id == id ? 1 : 0;
    return n;
  }
  std::vector<Seen> seen;  // GUI thread only

 private:
  CServerConnection* m_only;
};

BEGIN_SERVER_MESSAGE_MAP(GuiRecorder, CServerDispInterface)
ON_SERVER_MESSAGE(28, GuiRecorder::OnMessage)
ON_SERVER_MESSAGE(76, GuiRecorder::OnMessage)
END_SERVER_MESSAGE_MAP(GuiRecorder, CServerDispInterface)

bool ProcessUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Queued messages arrive through the event loop, so plain sleeping would wait in vain. The
  // condition is tested before the deadline, so one that has just become true still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class ServerHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the agent socket at a name in a temporary directory where the test puts no socket.
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    manager = std::make_unique<CXRSockMgr>(0, "HANDOVERTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\HandOverTest");
  }
  std::unique_ptr<CXRSockMgr> manager;
  CQtServerHandOver handOver;
};

TEST_F(ServerHandOverTest, MessagesReachListenersOnTheGuiThread) {
  LoopbackPeer peer;
  CAdminKernelConnection connection(zlmtest::kPeerAddress, manager.get());
  connection.SetPort(peer.Port());
  GuiRecorder recorder(&connection);
  ASSERT_TRUE(connection.Connect(nullptr, nullptr, EServerHandOver::kQueued));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.Send(MakeMessage(76, 9)));
  ASSERT_TRUE(ProcessUntil([&] { return recorder.Count(76) == 1; }));
  // The test sends just 76, yet 28 with MoreInfo 1 is expected ahead of it.
  ASSERT_EQ(2u, recorder.seen.size());
  EXPECT_EQ(28, recorder.seen[0].id);
  EXPECT_EQ(1, recorder.seen[0].moreInfo);
  for (const Seen& s : recorder.seen) EXPECT_EQ(std::this_thread::get_id(), s.thread);
  EXPECT_TRUE(ProcessUntil([&] { return connection.GetReceivedCount() == 0; }));
  connection.Stop(0);
}

TEST_F(ServerHandOverTest, MessagesHeldUnderAModalDialogAreReplayedInOrderWhenItCloses) {
  LoopbackPeer peer;
  CAdminKernelConnection connection(zlmtest::kPeerAddress, manager.get());
  connection.SetPort(peer.Port());
  GuiRecorder recorder(&connection);
  ASSERT_TRUE(connection.Connect(nullptr, nullptr, EServerHandOver::kQueued));
  ASSERT_TRUE(peer.Accept());
  // Message 28 has to be through before the dialog opens. Otherwise it could be held as well and
  // upset the count of three.
  ASSERT_TRUE(ProcessUntil([&] { return recorder.Count(28) == 1; }));

  QDialog dialog;
  size_t heldWhileOpen = 0;
  size_t dispatchedWhileOpen = 0;
  bool sent = false;
  // Closes the dialog even if the messages do not come, so the test fails instead of hanging in
  // RunModal.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    EXPECT_TRUE(CAdminKernelConnection::IsModalDialogOpen());
    if (!sent) {
      for (int i = 1; i <= 3; ++i) peer.Send(MakeMessage(76, i));
      sent = true;
      // Leaves the check to later ticks, which gives the messages time to arrive.
      return;
    }
    if (connection.GetHeldCount() == 3 || std::chrono::steady_clock::now() > deadline) {
      // Both counts are taken before accept, because closing the dialog releases the held
      // messages.
      heldWhileOpen = connection.GetHeldCount();
      dispatchedWhileOpen = recorder.Count(76);
      poll.stop();
      dialog.accept();
    }
  });
  poll.start();
  EXPECT_EQ(QDialog::Accepted, CModalDialogTracker::RunModal(dialog));
  EXPECT_FALSE(CAdminKernelConnection::IsModalDialogOpen());
  EXPECT_EQ(3u, heldWhileOpen);
  EXPECT_EQ(0u, dispatchedWhileOpen);
  EXPECT_EQ(0u, connection.GetHeldCount());

  // Nothing is held once RunModal has returned, but the listeners may get the messages only when
  // events run.
  ASSERT_TRUE(ProcessUntil([&] { return recorder.Count(76) == 3; }));
  ASSERT_EQ(4u, recorder.seen.size());
  // seen[0] is message 28, so the message sent as number i sits at index i.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(i, recorder.seen[static_cast<size_t>(i)].moreInfo);
  connection.Stop(0);
}

TEST_F(ServerHandOverTest, MessageBoxCountsAsAModalDialog) {
  QtUserInteraction user;
  bool openWhileShown = false;
  // Fires inside the message box's own event loop, where the flag can be read and the box closed.
  QTimer::singleShot(50, [&] {
    openWhileShown = CAdminKernelConnection::IsModalDialogOpen();
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  user.MessageBox("Text", "Caption", MB_OK);
  EXPECT_TRUE(openWhileShown);
  EXPECT_FALSE(CAdminKernelConnection::IsModalDialogOpen());
}

}  // namespace
