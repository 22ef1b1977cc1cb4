// The GUI-test responder in the running console (offscreen): off unless asked for; the
// socket and the block are the user's own and a process of another user is refused; the
// tree's and the toolbars' answers as a test tool reads them over the socket.

#include "CGuiTestServer.h"
#include "ConsoleStartUp.h"
#include "GuiTestClient.h"

#include "CMainTreeModel.h"
#include "CMainView.h"
#include "MainFrameTables.h"

#include <QAction>
#include <QToolBar>
#include <QTreeView>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using shelltest::GuiTestClient;

constexpr int32_t kFileBar = 59398;
constexpr ItemType kFolder = 0x8000000000000040ull;

std::string RuntimeDir() { return std::getenv("XDG_RUNTIME_DIR"); }
std::string SocketFile() { return RuntimeDir() + "/" + guitest::kSocketName; }
std::string MemoryFile() { return RuntimeDir() + "/" + guitest::kMemoryName; }
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class GuiTestResponder : public shelltest::ConsoleTest {
 protected:
  void TearDown() override {
    unsetenv(CGuiTestServer::kEnvironment);
    shelltest::ConsoleTest::TearDown();
  }
  bool StartWithResponder() {
    SetProfile("Workspaces", "LoadOnStart", 0);
    if (!Start({QString::fromLatin1(CGuiTestServer::kSwitch)})) return false;
    Pump();
    return app->GuiTestServer() != nullptr;
  }
  CMainView* View() {
    const QList<CMainView*> views = Frame().findChildren<CMainView*>();
    return views.isEmpty() ? nullptr : views.front();
  }
  CTreeItem* Add(CMainView& view, CTreeItem* parent, const std::string& caption,
                 int stateImage = 0) {
    CTreeItem* item = view.Tree().InsertItem(parent, kFolder, nullptr, nullptr, nullptr, false);
    item->caption = caption;
    item->stateImage = stateImage;
    view.Model().ItemChanged(item);
    return item;
  }
  bool Connect(GuiTestClient& client) {
    return client.Connect(SocketFile()) && client.Map(MemoryFile());
  }
  std::function<void()> pump = [] { QCoreApplication::processEvents(); };
};

TEST_F(GuiTestResponder, OffUnlessAskedFor) {
  unsetenv(CGuiTestServer::kEnvironment);
  ASSERT_TRUE(StartActive());
  EXPECT_EQ(app->GuiTestServer(), nullptr);
  EXPECT_FALSE(Exists(SocketFile()));
  EXPECT_FALSE(Exists(MemoryFile()));
}

TEST_F(GuiTestResponder, OnByTheEnvironmentWithPrivateFiles) {
  setenv(CGuiTestServer::kEnvironment, "1", 1);
  ASSERT_TRUE(StartActive());
  ASSERT_NE(app->GuiTestServer(), nullptr);
  for (const std::string& path : {SocketFile(), MemoryFile()}) {
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    EXPECT_EQ(st.st_uid, geteuid()) << path;
  }
  GuiTestClient client;
  ASSERT_TRUE(Connect(client));
  EXPECT_EQ(client.Send(kFileBar, 29, pump), 1);
  EXPECT_EQ(client.Block().Text(), "SECCustomToolBar");
  // Gone with the console.
  app.reset();
  EXPECT_FALSE(Exists(MemoryFile()));
}

TEST_F(GuiTestResponder, AProcessOfAnotherUserIsRefused) {
  ASSERT_TRUE(StartWithResponder());
  CGuiTestServer& server = *app->GuiTestServer();
  // The console taken for someone else's: our own connection counts as a stranger's.
  server.SetAllowedUid(getuid() + 1);
  {
    GuiTestClient client;
    ASSERT_TRUE(Connect(client));
    EXPECT_EQ(client.Send(kFileBar, 47, pump), GuiTestClient::kNoAnswer);
  }
  EXPECT_EQ(server.RefusedPeers(), 1);
  EXPECT_EQ(server.Requests(), 0);
  server.SetAllowedUid(getuid());
  {
    GuiTestClient client;
    ASSERT_TRUE(Connect(client));
    EXPECT_EQ(client.Send(kFileBar, 47, pump), 1);
  }

  if (geteuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
  // A real other user (nobody): the file mode stops it first; with the modes opened up,
  // its credentials still do.
  auto runAsNobody = [&]() -> int {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
      GuiTestClient client;
      if (!client.Connect(SocketFile())) _exit(client.error == EACCES ? 2 : 3);
      const int32_t status = client.Send(kFileBar, 47, nullptr);
      _exit(status == GuiTestClient::kNoAnswer ? 0 : 1);
    }
    int status = -1;
    for (int i = 0; i < 4000; ++i) {
      if (waitpid(child, &status, WNOHANG) == child)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      QCoreApplication::processEvents();
      usleep(2000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  };
  EXPECT_EQ(runAsNobody(), 2);
  // The runtime directory and the test root above it let anyone pass for a moment.
  const std::string dirs[] = {RuntimeDir(), RuntimeDir().substr(0, RuntimeDir().rfind('/'))};
  mode_t modes[2] = {};
  for (int i = 0; i < 2; ++i) {
    struct stat st {};
    ASSERT_EQ(stat(dirs[i].c_str(), &st), 0);
    modes[i] = st.st_mode & 07777;
    chmod(dirs[i].c_str(), modes[i] | 0111);
  }
  chmod(SocketFile().c_str(), 0666);
  const int refusedBefore = server.RefusedPeers();
  EXPECT_EQ(runAsNobody(), 0);
  for (int i = 0; i < 2; ++i) chmod(dirs[i].c_str(), modes[i]);
  EXPECT_EQ(server.RefusedPeers(), refusedBefore + 1);
}

TEST_F(GuiTestResponder, FileBarAsTheToolSeesIt) {
  ASSERT_TRUE(StartWithResponder());
  GuiTestClient client;
  ASSERT_TRUE(Connect(client));
  QToolBar* bar = Frame().ToolBar(kFileBar);
  ASSERT_NE(bar, nullptr);
  // New, Open, Save, separator, Print, Preview: five real buttons; raw 4 is real 3.
  EXPECT_EQ(client.Send(kFileBar, 47, 0, pump), 1);
  EXPECT_EQ(client.Block().Number(), 5);
  EXPECT_EQ(client.Send(kFileBar, 53, 4, pump), 1);
  EXPECT_EQ(client.Block().Number(), 3);
  // Every real button's name is its tooltip.
  const QList<QAction*> actions = bar->actions();
  int real = 0;
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    EXPECT_EQ(client.Send(kFileBar, 50, real, pump), 1);
    EXPECT_EQ(client.Block().Text(), action->toolTip().toStdString()) << real;
    EXPECT_EQ(client.Send(kFileBar, 51, action->toolTip().toStdString(), pump), 1);
    EXPECT_EQ(client.Block().Number(), real);
    // Its rectangle is where the bar shows it.
    EXPECT_EQ(client.Send(kFileBar, 48, real, pump), 1);
    const QRect r = bar->widgetForAction(action)->geometry();
    EXPECT_EQ(client.Block().Number(0), r.left());
    EXPECT_EQ(client.Block().Number(12), r.bottom() + 1);
    ++real;
  }
  EXPECT_EQ(real, 5);
  EXPECT_EQ(client.Send(kFileBar, 50, 3, pump), 1);
  EXPECT_EQ(client.Block().Text(), "Print");
  EXPECT_EQ(client.Send(kFileBar, 51, "Nothing like it", pump), 0);
  EXPECT_EQ(client.Block().Number(), -1);
  EXPECT_EQ(client.Send(kFileBar, 52, 6, pump), 0);
  EXPECT_EQ(client.Send(kFileBar, 52, -1, pump), 0);
  // The View bar's filter combo counts as a button.
  size_t viewButtons = 0;
  for (const ToolBarDef& def : MainToolBars())
    if (def.barId == 59401)
      for (unsigned id : def.buttons) viewButtons += id != 0;
  EXPECT_EQ(client.Send(59401, 47, 0, pump), 1);
  EXPECT_EQ(client.Block().Number(), int32_t(viewButtons));
  // Windows that are neither the tree nor a toolbar.
  EXPECT_EQ(client.Send(12345, 47, 0, pump), 0);
  EXPECT_EQ(client.Send(-1, 47, 0, pump), 0);
}

TEST_F(GuiTestResponder, TreeFoundByPathCheckedAndPointed) {
  ASSERT_TRUE(StartWithResponder());
  CMainView* view = View();
  ASSERT_NE(view, nullptr);
  Frame().resize(900, 700);
  ASSERT_TRUE(view->Tree().Root()->children.empty());
  CTreeItem* servers = Add(*view, nullptr, "Servers");
  CTreeItem* zones = Add(*view, servers, "Zones");
  CTreeItem* zone = Add(*view, zones, "Zone A", 2);
  CTreeItem* plain = Add(*view, zones, "Zone B");
  Pump();
  QTreeView& tv = view->TreeView();
  ASSERT_FALSE(tv.isExpanded(view->Model().IndexOf(zones)));
  GuiTestClient client;
  ASSERT_TRUE(Connect(client));
  const auto send = [&](int32_t code, auto input) { return client.Send(0, code, input, pump); };

  // 27: found, the folders on the way expanded.
  EXPECT_EQ(send(27, std::string("Servers;Zones;Zone A")), 1);
  EXPECT_EQ(uint32_t(client.Block().Number()), zone->id);
  EXPECT_TRUE(tv.isExpanded(view->Model().IndexOf(servers)));
  EXPECT_TRUE(tv.isExpanded(view->Model().IndexOf(zones)));
  EXPECT_EQ(send(27, std::string("Servers;Zone A")), 0);
  EXPECT_EQ(send(26, int32_t(zone->id)), 1);
  EXPECT_EQ(client.Block().Text(), "Servers;Zones;Zone A");
  // 34: checked, and no state image at all.
  EXPECT_EQ(send(34, int32_t(zone->id)), 1);
  EXPECT_EQ(client.Block().Number(), 1);
  EXPECT_EQ(send(34, int32_t(plain->id)), 1);
  EXPECT_EQ(client.Block().Number(), -1);
  EXPECT_EQ(send(33, 0), 1);
  EXPECT_EQ(client.Block().Number(), 1);
  // 35: a point on the state image of Zone A's row.
  Pump();
  EXPECT_EQ(send(35, std::string("Servers;Zones;Zone A")), 1);
  const QPoint point(client.Block().Number(0), client.Block().Number(4));
  EXPECT_EQ(view->Model().ItemOf(tv.indexAt(point).siblingAtColumn(0)), zone);
  EXPECT_EQ(client.Send(0, 40, pump), 1);
  EXPECT_EQ(client.Block().Number(), 1);
  client.Block().SetNumber(point.x(), 0);
  client.Block().SetNumber(point.y(), 4);
  EXPECT_EQ(client.Send(0, 23, pump), 1);
  EXPECT_EQ(uint32_t(client.Block().Number()), zone->id);
  // 22 selects, 28 and 38 read the selection back.
  EXPECT_EQ(send(22, int32_t(plain->id)), 1);
  EXPECT_EQ(send(28, 0), 1);
  EXPECT_EQ(uint32_t(client.Block().Number()), plain->id);
  EXPECT_EQ(send(38, std::string("|")), 1);
  EXPECT_EQ(client.Block().Text(), "Servers;Zones;Zone B");
  // 29 and 24: the main view is a tree view.
  EXPECT_EQ(send(29, 0), 1);
  EXPECT_EQ(client.Block().Text(), "SECTreeView");
  EXPECT_EQ(send(30, 0), 1);
  EXPECT_EQ(client.Block().Number(), 4);
  EXPECT_EQ(send(21, int32_t(zones->id)), 1);
  EXPECT_EQ(send(30, 0), 1);
  EXPECT_EQ(client.Block().Number(), 2);
  // 51 is a toolbar's: the tree does not know it.
  EXPECT_EQ(send(51, std::string("Print")), 0);
}

TEST_F(GuiTestResponder, RowsOf9000BytesComeInThreePages) {
  ASSERT_TRUE(StartWithResponder());
  CMainView* view = View();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->Tree().Root()->children.empty());
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string caption(i == 0 ? 90 : 88, char('a' + i % 26));
    Add(*view, nullptr, caption);
    if (i) expected += "\r\n";
    expected += caption;
  }
  ASSERT_EQ(expected.size(), 9000u);
  GuiTestClient client;
  ASSERT_TRUE(Connect(client));
  std::string got;
  const int32_t statuses[] = {-1, -1, 1};
  for (int32_t page = 0; page < 3; ++page) {
    EXPECT_EQ(client.Send(0, 31, page, pump), statuses[page]) << page;
    got += client.Block().Text();
  }
  EXPECT_EQ(got, expected);
  // The checked rows the same way, with CR LF (-1): none yet, one empty page.
  EXPECT_EQ(client.Send(0, 32, -1, pump), 1);
  EXPECT_EQ(client.Block().Text(), "");
  // Every row checked: the same 9000 bytes; -1 builds them and gives the first page.
  for (const auto& item : view->Tree().Root()->children) {
    item->stateImage = 2;
    view->Model().ItemChanged(item.get());
  }
  got.clear();
  for (int32_t page : {-1, 1, 2}) {
    EXPECT_EQ(client.Send(0, 32, page, pump), page == 2 ? 1 : -1) << page;
    got += client.Block().Text();
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(client.Send(0, 33, 0, pump), 1);
  EXPECT_EQ(client.Block().Number(), 100);
}

}  // namespace
