// Start-up of the console on an empty registry root: the steps in order, the profile
// values, the templates, the login command as the first thing, workspaces named on the
// command line, the file types, the tip and the single instance.

#include "CAdminDoc.h"
#include "CDocManager.h"
#include "ILoginPrompt.h"
#include "CDocTemplate.h"
#include "CToolbarImages.h"
#include "ConsoleStartUp.h"
#include "TnTipOfDay.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using shelltest::ConsoleTest;

// Answers false and leaves the result untouched, so a test can run the login command without a
// dialog and count how often the document asked.
struct CountingLoginPrompt : ILoginPrompt {
  int calls = 0;
  bool sawServer = false;
  bool PromptLogin(CAdminDoc&, CKernelData* server, CAdminKernelConnection*, bool,
                   CLoginPromptResult&) override {
    ++calls;
    sawServer = server != nullptr;
    return false;
  }
};

// The extension is matched without regard to case, so "Space.TNW" opens like ".tnw". A help switch
// wins over a file named before it and leaves the file empty, while a second file makes the line
// Bad yet keeps the first name.
TEST(CommandLine, ParsedByItsForm) {
  struct Case {
    QStringList args;
    CCommandLineInfo::Shell shell;
    std::string file;
  } cases[] = {
      {{}, CCommandLineInfo::FileNew, ""},
      {{"a.tna"}, CCommandLineInfo::FileOpen, "a.tna"},
      {{"Space.TNW"}, CCommandLineInfo::FileOpen, "Space.TNW"},
      {{"a.tna", "--help"}, CCommandLineInfo::Help, ""},
      {{"--version"}, CCommandLineInfo::Version, ""},
      {{"-x"}, CCommandLineInfo::Bad, ""},
      {{"a.tna", "b.tna"}, CCommandLineInfo::Bad, "a.tna"},
  };
  for (const Case& c : cases) {
    const CCommandLineInfo info = CCommandLineInfo::Parse(c.args);
    EXPECT_EQ(info.shell, c.shell) << c.args.join(' ').toStdString();
    EXPECT_EQ(info.file, c.file);
  }
}

TEST_F(ConsoleTest, EmptyRootStartsWithAnEmptyDocumentAndTheLoginCommand) {
  // With this at 0 no workspace is reopened, which is why the step list below has no "workspace"
  // entry.
  SetProfile("Workspaces", "LoadOnStart", 0);
  ASSERT_TRUE(Start());
  // The whole vector is compared, so a step added, dropped or moved in start-up must be changed
  // here too.
  EXPECT_EQ(app->StartUpSteps(),
            (std::vector<std::string>{"trace", "instance", "profile", "sockets", "templates",
                                      "splash", "images", "mainframe", "filetypes", "cmdline",
                                      "help", "shell", "tip", "idle", "login"}));
  std::vector<unsigned> ids;
  for (CDocTemplate* tpl : app->DocManager().GetTemplates()) ids.push_back(tpl->GetResourceId());
  // The ids are compared in the order the manager lists its templates, not sorted: 410 stands
  // between 406 and 407.
  EXPECT_EQ(ids, (std::vector<unsigned>{402, 403, 404, 405, 406, 410, 407, 408, 409}));
  EXPECT_EQ(app->DocManager().GetOpenDocumentCount(), 1u);
  EXPECT_EQ(app->PostedCommands(), std::vector<unsigned>{CTnAdminApp::ID_LOGIN_NEW});
  EXPECT_TRUE(Frame().isVisible());
  // No idle time was stored in the profile, so 15 is the default.
  EXPECT_EQ(app->GetIdleDisconnectMinutes(), 15);
  EXPECT_EQ(app->GetProfileKey(), "Software\\Tolvan\\Tolvan ZLM Zudozerovozoz 3.00");
  // The posted command reaches the document's login after start-up, before anything else.
  CountingLoginPrompt prompt;
  // The login command is only posted so far, so a prompt set after Start is still in time for
  // Pump. The pointer is shared by all documents and must be cleared before the local prompt goes
  // out of scope.
  CAdminDoc::SetLoginPrompt(&prompt);
  Pump();
  CAdminDoc::SetLoginPrompt(nullptr);
  EXPECT_EQ(prompt.calls, 1);
  EXPECT_FALSE(prompt.sawServer);
  // Item images: 46 in two sizes and the overlay.
  ASSERT_NE(app->LargeImages(), nullptr);
  // The overlay follows the 46 item images: 46 + 1 = 47 in the list, and its zero-based index is
  // 46.
  EXPECT_EQ(app->LargeImages()->Count(), 47);
  EXPECT_EQ(app->LargeImages()->ImageSize(), 32);
  EXPECT_EQ(app->SmallImages()->ImageSize(), 16);
  EXPECT_EQ(app->SmallImages()->OverlayIndex(), 46);
  app->ExitInstance();
  EXPECT_EQ(app->LargeImages(), nullptr);
}

// The stored value is an unsigned 32-bit number and the upper limit is 1440 minutes, one day. 0
// stays 0, and 0xFFFFFFFF must end at 1440; turned into a signed int before the limit is applied,
// it would be -1.
TEST_F(ConsoleTest, IdleMinutesFromTheProfileAreClamped) {
  struct Case {
    uint32_t stored;
    int minutes;
  } cases[] = {{0, 0}, {5, 5}, {1440, 1440}, {40000, 1440}, {0xFFFFFFFF, 1440}};
  for (const Case& c : cases) {
    // The old console is destroyed first. The assignment alone would build the new one while the
    // old one was still alive.
    app.reset();
    app = std::make_unique<CTnAdminApp>(folder);
    // Stored before Start, because the profile is read as one of the start-up steps.
    SetProfile("", "MaxIdleDisconnectTime", c.stored);
    SetProfile("Workspaces", "LoadOnStart", 0);
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->GetIdleDisconnectMinutes(), c.minutes) << c.stored;
  }
}

TEST_F(ConsoleTest, FileTypeKeys) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {".tna", "TnAdmin.CfgDoc"},
      {".tnw", "TnAdmin.Workspace"},
      {"TnAdmin.Workspace", "Zudozerovozoz Workspace Files"},
      {"TnAdmin.CfgDoc", "Tolvan Zudozerovozoz Configuration File"},
  };
  // The keys form a chain: ".tnw" names "TnAdmin.Workspace", and the key of that name holds the
  // description shown to the user.
  for (const Case& c : cases) {
    CXRRegistry key;
    key.Connect(RegHive::CurrentUser);
    ASSERT_TRUE(key.Open(std::string("Software\\Classes\\") + c.key)) << c.key;
    std::string value;
    // The empty name reads the key's default value, which is where file type associations are
    // kept.
    EXPECT_TRUE(key.ReadString("", value, ""));
    EXPECT_EQ(value, c.value);
  }
  CXRRegistry icon;
  icon.Connect(RegHive::CurrentUser);
  ASSERT_TRUE(icon.Open("Software\\Classes\\TnAdmin.Workspace\\DefaultIcon"));
  std::string value;
  icon.ReadString("", value, "");
  // The value is a file and an icon index parted by a comma. Only the index, 10, is checked.
  EXPECT_TRUE(QString::fromStdString(value).endsWith(",10")) << value;
}

TEST_F(ConsoleTest, WorkspaceOnTheCommandLineOpensInFileMode) {
  const std::string path = folder + "/Team.TNW";
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before Start reads it.
  std::ofstream(path) << "[WorkState_v1_1]\n";
  ASSERT_TRUE(Start({QString::fromStdString(path)}));
  // 0 stands for file mode and 1 for registry mode. Opening a workspace file stores the mode in
  // the profile as well as setting it in the manager.
  EXPECT_EQ(Profile("Workspaces", "RegistryMode", 9), 0u);
  ASSERT_NE(Frame().WorkspaceManager(), nullptr);
  EXPECT_FALSE(Frame().WorkspaceManager()->IsRegistryMode());
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), path);
  // No document came with the workspace: the empty one and the login follow.
  EXPECT_EQ(app->PostedCommands(), std::vector<unsigned>{CTnAdminApp::ID_LOGIN_NEW});
}

// The named file is never created. Start returns false, but the stored mode and the manager must
// both be in registry mode afterwards, not left in file mode.
TEST_F(ConsoleTest, FailingWorkspaceFallsBackToTheDocumentPath) {
  zlmtest::FakeUserInteraction user;
  const std::string path = folder + "/missing.tnw";
  EXPECT_FALSE(Start({QString::fromStdString(path)}));
  EXPECT_EQ(Profile("Workspaces", "RegistryMode", 9), 1u);
  EXPECT_TRUE(Frame().WorkspaceManager()->IsRegistryMode());
  const auto& steps = app->StartUpSteps();
  // The step is recorded although Start failed, so start-up got as far as the shell command and
  // did not stop earlier.
  EXPECT_NE(std::find(steps.begin(), steps.end(), "shell"), steps.end());
}

TEST_F(ConsoleTest, TipShownOnceWhenTheLastWorkspaceIsReopened) {
  QFile::copy(QStringLiteral(TIP_FILE), QString::fromStdString(folder + "/TnTOD.tip"));
  {
    // Saves under the console's own profile key in registry mode, so that start-up finds "Last
    // One" as the workspace to reopen. The block ends this manager before the console creates its
    // own.
    CAdminWorkspaceManager earlier(app->GetProfileKey(), true, nullptr);
    ASSERT_TRUE(earlier.SaveWorkspace("Last One"));
  }
  // Must be arranged before Start: the tip comes up during start-up and would otherwise wait for
  // someone to close it.
  shelltest::WhenShown<TnTipOfDay>([](TnTipOfDay& tip) { tip.done(0); });
  ASSERT_TRUE(Start());
  EXPECT_EQ(app->TipsShown(), 1);
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), "Last One");
  const auto& steps = app->StartUpSteps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "workspace"), steps.end());
}

TEST_F(ConsoleTest, SecondInstanceActivatesTheFirst) {
  CXRInstanceManager first("TnAdminFirst");
  // Atomic because the callback arrives on another thread: the wait below only sleeps and runs no
  // event loop that could deliver it here.
  std::atomic<int> activations{0};
  first.SetActivationCallback([&] { ++activations; });
  ASSERT_TRUE(first.IsFirstInstance(CTnAdminApp::kInstanceName, false));
  EXPECT_FALSE(Start());
  // Start-up gave up before the main window was created.
  EXPECT_EQ(app->MainFrame(), nullptr);
  // Waits at most 500 x 10 ms = 5 s and leaves the loop at the first activation.
  for (int i = 0; i < 500 && activations == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(activations, 1);
}

TEST(ToolbarImages, CatalogueOf82InBothSizes) {
  EXPECT_EQ(ToolbarButtonCatalogue().size(), 82u);
  EXPECT_EQ(CToolbarImages::Strip(false).size(), QSize(82 * 16, 16));
  // Large images are 32 wide but only 30 high, so this strip is 2624 x 30, while the small one is
  // 1312 x 16 with square cells.
  EXPECT_EQ(CToolbarImages::Strip(true).size(), QSize(82 * 32, 30));
}

}  // namespace
