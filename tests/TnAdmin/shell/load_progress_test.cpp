// The status bar while a server's database loads: "receiving n of m MB" with a bar while it
// arrives, "building the tree" while the console handles it, nothing afterwards; and end to
// end, the reports of a real load going from the connection thread to the pane.

#include "AdminDocFixture.h"
#include "CLoadProgressPane.h"
#include "CServerLoadProgress.h"
#include "DocumentHints.h"
#include "QtServerHandOver.h"
#include "link/CServerConnection.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

struct StatusWindow {
  StatusWindow() {
    RegisterConsoleStrings();
    pane = new CLoadProgressPane(window.statusBar());
    window.statusBar()->insertPermanentWidget(0, pane);
    window.resize(900, 300);
    window.show();
  }
  QMainWindow window;
  CLoadProgressPane* pane = nullptr;
};

TEST(LoadProgressPane, ShowsWhatArrivesThenTheBuildAndHidesWhenDone) {
  StatusWindow w;
  CServerLoadProgress& progress = CServerLoadProgress::Instance();
  EXPECT_FALSE(w.pane->isVisible());

  emit progress.Receiving("10.1.1.1", 18, 3 * 1024 * 1024 / 2, 3 * 1024 * 1024);
  EXPECT_TRUE(w.pane->isVisible());
  EXPECT_EQ(w.pane->Text(), "10.1.1.1: receiving the database, 1.5 of 3.0 MB");
  EXPECT_EQ(w.pane->Bar()->value(), 500);

  // A second server reports: the newest report shows; the first one's end leaves it.
  emit progress.Receiving("10.1.1.2", 18, 0, 10 * 1024 * 1024);
  EXPECT_EQ(w.pane->Text(), "10.1.1.2: receiving the database, 0.0 of 10.0 MB");
  emit progress.Handling("10.1.1.1", 18, 3 * 1024 * 1024);
  EXPECT_EQ(w.pane->Text(), "10.1.1.1: building the tree...");
  EXPECT_EQ(w.pane->Bar()->maximum(), 0);  // busy
  emit progress.Ended("10.1.1.1");
  EXPECT_TRUE(w.pane->isVisible());
  EXPECT_EQ(w.pane->Text(), "10.1.1.2: receiving the database, 0.0 of 10.0 MB");
  emit progress.Ended("10.1.1.2");
  EXPECT_FALSE(w.pane->isVisible());
  EXPECT_EQ(w.pane->Text(), "");
}

// Records the pane's text when the document announces the database hints.
class PaneWatchView : public CView {
 public:
  explicit PaneWatchView(CLoadProgressPane& pane) : m_pane(pane) {}
  void OnUpdate(CView*, int hint, CObject*) override {
    if (hint == HINT_DB_BEFORE || hint == HINT_DB_AFTER) texts.push_back(m_pane.Text());
  }
  std::vector<QString> texts;

 private:
  CLoadProgressPane& m_pane;
};

class LoadProgressEndToEnd : public AdminDocServerTest {
 protected:
  void SetUp() override {
    // Every message of the small demo counts as long.
    CServerConnection::SetDefaultProgressThreshold(1024);
    AdminDocServerTest::SetUp();
  }
  void TearDown() override {
    AdminDocServerTest::TearDown();
    CServerConnection::SetDefaultProgressThreshold(CServerConnection::kDefaultProgressThreshold);
  }
};

TEST_F(LoadProgressEndToEnd, ALoadReachesTheStatusBar) {
  // Messages reach the document through the event loop, as in the console.
  CQtServerHandOver handOver;
  StatusWindow w;
  std::vector<std::pair<qint64, qint64>> received;
  QObject::connect(&CServerLoadProgress::Instance(), &CServerLoadProgress::Receiving,
                   [&](const QString& server, int msgId, qint64 n, qint64 total) {
                     EXPECT_EQ(server, "127.0.0.2");
                     if (msgId == 18) received.emplace_back(n, total);
                   });
  CAdminDoc& doc = NewDocument();
  PaneWatchView view(*w.pane);
  doc.AddView(&view);
  prompt.Answer(Login());
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(doc.GetServerCount(), 1);
  CKernelData* server = doc.GetServers().back();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!LoggedIn(server) && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(LoggedIn(server));

  // The whole database arrived, its size known throughout.
  ASSERT_FALSE(received.empty());
  const qint64 total = received.back().second;
  EXPECT_EQ(received.back().first, total);
  for (const auto& [n, t] : received) EXPECT_EQ(t, total);
  // While the document took it in, the status bar said so; afterwards it is clear.
  ASSERT_GE(view.texts.size(), 2u);
  EXPECT_EQ(view.texts.front(), "127.0.0.2: building the tree...");
  EXPECT_EQ(view.texts.back(), "127.0.0.2: building the tree...");
  EXPECT_FALSE(w.pane->isVisible());
  doc.RemoveView(&view);
}

}  // namespace
