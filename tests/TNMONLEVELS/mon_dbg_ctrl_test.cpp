#include "CMonDbgCtrl.h"
#include "CMonitorStandIn.h"
#include "DebugCommandHeader.h"
#include "RegistryStore.h"
#include "TestEnvironment.h"
#include "TnmonTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using tnmontest::RecordingMessages;
using tnmontest::WaitFor;

const std::string kRoot = CMonDbgCtrl::kMirrorRoot;

// Writes the registry only; the control object knows nothing of the module until LoadModules runs.
// Creating the module key also creates the component key above it, which some tests open
// afterwards.
void AddModule(const std::string& component, const std::string& module, uint32_t type,
               uint32_t level) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, kRoot + "\\" + component + "\\" + module));
  key.WriteDword("ModuleType", type);
  key.WriteDword("DebugLevel", level);
}

// Returns 99 when the key or its value is missing, which no valid level (0 to 8) can be mistaken
// for.
uint32_t MirrorLevel(const std::string& component, const std::string& module) {
  CRegistryKey key;
  uint32_t level = 99;
  if (key.Open(RegHive::LocalMachine, kRoot + "\\" + component + "\\" + module)) {
    key.ReadDword("DebugLevel", level);
  }
  return level;
}

// The test library appends one line per call, so the line count is the number of calls. A marker
// file that does not exist yet counts as 0, which lets tests count before the first call.
int MarkerLines(const std::string& marker) {
  std::ifstream in(marker);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

class MonDbgCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctrl = std::make_unique<CMonDbgCtrl>(&messages);
    ctrl->SetRetryDelayMs(20);
    moduleDir = zlmtest::MakeTempDir("trusted");
    marker = moduleDir + "/calls.txt";
    // The library reads this variable anew on each call, so replacing the value left by the
    // previous test is enough to direct its lines to this test's file.
    setenv("TNMON_TEST_MODULE_MARKER", marker.c_str(), 1);
    ctrl->SetModuleDirectory(moduleDir);
  }
  void TearDown() override { ctrl.reset(); }

  // The file name has to be the component name plus its extension, such as Core.DLL for component
  // Core. copy_file throws if the target exists, so a name can be installed once per test.
  void InstallTestModule(const std::string& fileName) {
    std::filesystem::copy_file(TNMON_TEST_MODULE_PATH, moduleDir + "/" + fileName);
  }

  // Connects the model to a stand-in on 127.0.0.2 and waits for its list to arrive.
  void ConnectTo(CMonitorStandIn& monitor, const std::string& list) {
    monitor.SetModuleList(list);
    ASSERT_TRUE(monitor.Start("127.0.0.2"));
    ctrl->SetPort(monitor.Port());
    // Connecting reloads twice. Going on after the first reload would show the test a model with
    // no modules.
    int reloads = 0;
    ctrl->SetModulesChangedHandler([&reloads] { ++reloads; });
    ASSERT_TRUE(ctrl->ConnectRemote("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return reloads >= 2; }));  // the empty mirror, then the list
    // The handler refers to the local counter, so it must be removed before this function returns;
    // a later reload would write to a variable that is gone.
    ctrl->SetModulesChangedHandler(nullptr);
  }

  // Declared before ctrl, which keeps its address, so that it outlives it.
  RecordingMessages messages;
  std::unique_ptr<CMonDbgCtrl> ctrl;
  std::string moduleDir;
  std::string marker;
};

TEST_F(MonDbgCtrlTest, ConstructionEmptiesTheMirror) {
  // Added after SetUp has built its control object, so only the constructor on the next line can
  // remove it.
  AddModule("Old", "m", 1, 1);
  ctrl = std::make_unique<CMonDbgCtrl>(&messages);
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, kRoot + "\\Old"));
  EXPECT_EQ(ctrl->ModuleCount(), 0);
}

TEST_F(MonDbgCtrlTest, LoadModulesReadsRecordsAndKnownWindows) {
  AddModule("Core", "Net", 2, 3);
  AddModule("Core", "Audio", 5, 8);
  AddModule("Srv", "Main", 1, 0);
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(RegHive::LocalMachine, kRoot + "\\Core"));
    // Class and window name are values of the component key, not of a module, and together make
    // one known window. Srv has neither and adds none, hence the single entry expected below.
    key.WriteString("ClassName", "CoreClass");
    key.WriteString("WindowName", "Core Window");
    CRegistryKey bare;
    ASSERT_TRUE(bare.Create(RegHive::LocalMachine, kRoot + "\\Srv\\NoValues"));
  }
  ASSERT_TRUE(ctrl->LoadModules());
  // Net, Audio, Main and NoValues: a module key without values still counts as a module, with type
  // 0.
  ASSERT_EQ(ctrl->ModuleCount(), 4);
  const DebugModule* net = ctrl->FindModule("Net", "Core");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->moduleType, 2u);
  EXPECT_EQ(net->debugLevel, 3);
  EXPECT_EQ(net->keyPath, kRoot + "\\Core\\Net");
  const DebugModule* bare = ctrl->FindModule("NoValues", "Srv");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->moduleType, 0u);
  EXPECT_EQ(ctrl->FindModule("net", "Core"), nullptr);  // case counts
  EXPECT_EQ(ctrl->FindModule("Net", "Srv"), nullptr);
  ASSERT_EQ(ctrl->KnownWindows().size(), 1u);
  EXPECT_EQ(ctrl->KnownWindows()[0], (CMonDbgCtrl::KnownWindow{"CoreClass", "Core Window"}));
}

TEST_F(MonDbgCtrlTest, ComponentNameOfThirtyCharactersEndsTheEnumeration) {
  AddModule("A", "m", 1, 1);
  AddModule(std::string(30, 'B'), "m", 1, 1);
  AddModule("C", "m", 1, 1);
  ASSERT_TRUE(ctrl->LoadModules());
  // The long name is not just skipped: it stops the walk, so C behind it is lost as well and only
  // the module of A remains.
  EXPECT_EQ(ctrl->ModuleCount(), 1);
}

TEST_F(MonDbgCtrlTest, MissingMirrorRootLoadsNothing) {
  CMonDbgCtrl::DeleteKeyTree(kRoot);
  EXPECT_FALSE(ctrl->LoadModules());
  EXPECT_EQ(ctrl->ModuleCount(), 0);
  EXPECT_TRUE(CMonDbgCtrl::DeleteKeyTree(kRoot));  // a missing key counts as deleted
}

TEST_F(MonDbgCtrlTest, LevelChangeByModuleTypeWithoutConnection) {
  InstallTestModule("Core.DLL");
  InstallTestModule("Core.TSP");
  // type: 1 EXE, 2 DLL, 3 LIB, 4 DRV, 5 TSP, 9 unknown. Without a connection object nothing
  // is sent; the mirror is written for 1, 2, 3 and 5 and the library told for 2 and 5.
  struct Case {
    uint32_t type;
    bool written;
    int libraryCalls;
  } const cases[] = {{1, true, 0},  {2, true, 1}, {3, true, 0},
                     {4, false, 0}, {5, true, 1}, {9, false, 0}};
  for (const Case& c : cases) {
    // Starting from an empty mirror puts the level back to 1, so a 1 read after the change means
    // that nothing was written.
    CMonDbgCtrl::DeleteKeyTree(kRoot);
    AddModule("Core", "Net", c.type, 1);
    ASSERT_TRUE(ctrl->LoadModules());
    // The marker file grows over all cases, so each case counts only the lines it added itself.
    const int callsBefore = MarkerLines(marker);
    // Types 4 and 9 write nothing and still report success, and the level in memory becomes 6 for
    // every type.
    EXPECT_TRUE(ctrl->ApplyLevelByName(6, "Net", "Core")) << c.type;
    EXPECT_EQ(MirrorLevel("Core", "Net"), c.written ? 6u : 1u) << c.type;
    EXPECT_EQ(MarkerLines(marker) - callsBefore, c.libraryCalls) << c.type;
    EXPECT_EQ(ctrl->FindModule("Net", "Core")->debugLevel, 6) << c.type;
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MonDbgCtrlTest, UpdateInstanceCallsTheTrustedLibrary) {
  InstallTestModule("Core.DLL");
  // Built by hand, because UpdateInstance_DLL works from the record alone and needs neither a
  // loaded list nor a mirror key.
  DebugModule module{"Core", "Net", MODULE_DLL, kRoot + "\\Core\\Net", 0};
  EXPECT_TRUE(ctrl->UpdateInstance_DLL(module));
  EXPECT_EQ(MarkerLines(marker), 1);

  // A library elsewhere, a path as component name, or no library at all: nothing loads.
  const std::string elsewhere = zlmtest::MakeTempDir("elsewhere");
  std::filesystem::copy_file(TNMON_TEST_MODULE_PATH, elsewhere + "/Evil.DLL");
  // Three ways to name a library outside the module directory: a bare name that is not installed
  // there, an absolute path, and a relative path that climbs out with "..".
  for (const std::string& component :
       {std::string("Evil"), elsewhere + "/Evil",
        std::string("../") + std::filesystem::path(elsewhere).filename().string() + "/Evil"}) {
    DebugModule other{component, "Net", MODULE_DLL, "", 0};
    EXPECT_FALSE(ctrl->UpdateInstance_DLL(other)) << component;
  }
  // The count is checked as well as the result, since a library could have run before false was
  // returned.
  EXPECT_EQ(MarkerLines(marker), 1);

  ctrl->SetModuleDirectory("relative/dir");  // only an absolute directory is trusted
  EXPECT_FALSE(ctrl->UpdateInstance_DLL(module));
  EXPECT_EQ(MarkerLines(marker), 1);
}

TEST_F(MonDbgCtrlTest, ApplyLevelRefusesNoModuleAndLevelsOutOfRange) {
  AddModule("Core", "Net", 1, 2);
  ASSERT_TRUE(ctrl->LoadModules());
  EXPECT_FALSE(ctrl->ApplyLevel(nullptr, 3));
  EXPECT_FALSE(ctrl->ApplyLevelByName(3, "Nope", "Core"));
  // Levels run from 0 to 8, so -1 and 9 are the nearest values on either side. Both must leave
  // mirror and memory at 2.
  EXPECT_FALSE(ctrl->SetAllLevels(-1));  // "&Set All" with no level chosen
  EXPECT_FALSE(ctrl->SetAllLevels(9));
  EXPECT_EQ(MirrorLevel("Core", "Net"), 2u);
  EXPECT_EQ(ctrl->FindModule("Net", "Core")->debugLevel, 2);
}

TEST_F(MonDbgCtrlTest, ModuleKeyGoneChangesMemoryOnly) {
  AddModule("Core", "Net", 1, 2);
  ASSERT_TRUE(ctrl->LoadModules());
  CMonDbgCtrl::DeleteKeyTree(kRoot + "\\Core");
  // The change reports false because the key is gone, and it must not create it again. The module
  // in memory takes level 4 all the same.
  EXPECT_FALSE(ctrl->ApplyLevelByName(4, "Net", "Core"));
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, kRoot + "\\Core\\Net"));
  EXPECT_EQ(ctrl->FindModule("Net", "Core")->debugLevel, 4);
}

TEST_F(MonDbgCtrlTest, GetStatusTogglesOnlyForWindowNamesHoldingTheComponentLater) {
  struct Case {
    const char* windowName;
    // What counts is where "Core" stands in the window name: at position 3 in "My Core Panel" it
    // toggles, at position 0 in "Core Panel" it does not, and the other two names do not contain
    // it.
    int toggles;
  } const cases[] = {{"My Core Panel", 1}, {"Core Panel", 0}, {"NONE", 0}, {"Other", 0}};
  for (const Case& c : cases) {
    CMonDbgCtrl::DeleteKeyTree(kRoot);
    AddModule("Core", "Statistics", 1, 5);
    CRegistryKey key;
    ASSERT_TRUE(key.Open(RegHive::LocalMachine, kRoot + "\\Core"));
    key.WriteString("ClassName", "Cls");
    key.WriteString("WindowName", c.windowName);
    ASSERT_TRUE(ctrl->LoadModules());
    CMonitorStandIn monitor;
    ConnectTo(monitor, "Core;Cls;" + std::string(c.windowName) + "*Statistics:1:5;#");
    // Looked up only now, because connecting empties the model and fills it from the received
    // list; a module found before that would belong to the old contents.
    ctrl->SetSelectedModule(ctrl->FindModule("Statistics", "Core"));
    EXPECT_TRUE(ctrl->GetStatus()) << c.windowName;
    ASSERT_TRUE(monitor.WaitForSetLevels(2 * c.toggles, 5000));
    std::vector<std::string> expected;
    for (int i = 0; i < c.toggles; ++i) {
      // One toggle is a pair of commands, level 0 and then the module's own level 5, so the module
      // ends where it began.
      expected.push_back("Core\\Statistics;0;1");
      expected.push_back("Core\\Statistics;5;1");
    }
    EXPECT_EQ(monitor.SetLevelTexts(), expected) << c.windowName;
    EXPECT_EQ(ctrl->GetSelectedModule()->debugLevel, 5);
  }
}

TEST_F(MonDbgCtrlTest, GetStatusNeedsTheStatisticsModule) {
  AddModule("Core", "Net", 1, 1);
  ASSERT_TRUE(ctrl->LoadModules());
  // GetStatus works on the selected module, and that module must be the one named Statistics; Net
  // is refused below for its name alone.
  EXPECT_FALSE(ctrl->GetStatus());  // nothing selected
  ctrl->SetSelectedModule(ctrl->FindModule("Net", "Core"));
  EXPECT_FALSE(ctrl->GetStatus());
}

TEST_F(MonDbgCtrlTest, ReceivedListBuildsTheMirror) {
  CMonitorStandIn monitor;
  ConnectTo(monitor, tnmontest::ExampleModuleList());
  EXPECT_EQ(monitor.ModuleListRequests(), 1);
  CRegistryKey root;
  ASSERT_TRUE(root.Open(RegHive::LocalMachine, kRoot));
  // Two component keys, Core and Srv, hold the three modules counted next.
  EXPECT_EQ(root.SubKeys().size(), 2u);
  ASSERT_EQ(ctrl->ModuleCount(), 3);
  const DebugModule* audio = ctrl->FindModule("Audio", "Core");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->moduleType, 5u);
  EXPECT_EQ(audio->debugLevel, 8);
  ASSERT_NE(ctrl->FindModule("Main", "Srv"), nullptr);
  CRegistryKey core;
  ASSERT_TRUE(core.Open(RegHive::LocalMachine, kRoot + "\\Core"));
  std::string value;
  EXPECT_TRUE(core.ReadString("WindowName", value));
  EXPECT_EQ(value, "Core Window");
  CRegistryKey srv;
  ASSERT_TRUE(srv.Open(RegHive::LocalMachine, kRoot + "\\Srv"));
  // The list gives no window for Srv, so its key gets no values at all, not even empty ones.
  EXPECT_TRUE(srv.ValueNames().empty());
}

TEST_F(MonDbgCtrlTest, ListWithoutTrailingBytesLosesItsLastModule) {
  CMonitorStandIn monitor;
  const std::string text = tnmontest::ExampleModuleList();
  monitor.SetModuleListExtra(std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_TRUE(monitor.Start("127.0.0.2"));
  ctrl->SetPort(monitor.Port());
  ASSERT_TRUE(ctrl->ConnectRemote("127.0.0.2"));
  // Two of the three modules arrive. The last one, Main, is dropped although the key of its
  // component Srv is still made.
  ASSERT_TRUE(WaitFor([&] { return ctrl->ModuleCount() == 2; }));
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, kRoot + "\\Srv"));
  EXPECT_EQ(ctrl->FindModule("Main", "Srv"), nullptr);
}

TEST_F(MonDbgCtrlTest, ModuleNamesWithBlanksAndLettersBecomeMirrorKeys) {
  CMonitorStandIn monitor;
  // Holds a blank in one name and a two-byte UTF-8 letter in the other. Both must pass the name
  // check and serve unchanged as registry keys.
  ConnectTo(monitor, "Core*Audio In:2:3;Caf\xC3\xA9:2:4;#");
  EXPECT_TRUE(ctrl->RefusedNames().empty());
  ASSERT_EQ(ctrl->ModuleCount(), 2);
  ASSERT_NE(ctrl->FindModule("Audio In", "Core"), nullptr);
  EXPECT_EQ(ctrl->FindModule("Caf\xC3\xA9", "Core")->debugLevel, 4);
  CRegistryKey module;
  ASSERT_TRUE(module.Open(RegHive::LocalMachine, kRoot + "\\Core\\Audio In"));
  uint32_t level = 0;
  ASSERT_TRUE(module.ReadDword("DebugLevel", level));
  EXPECT_EQ(level, 3u);
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, kRoot + "\\Core\\Caf\xC3\xA9"));
}

TEST_F(MonDbgCtrlTest, HostileNamesWriteNothingOutsideTheMirrorAndLoadNothing) {
  // The comparisons below expect exact lists of subkeys, so keys left by other tests have to go
  // first.
  RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE");  // the test process's own hive
  InstallTestModule("Core.DLL");
  CMonitorStandIn monitor;
  ConnectTo(monitor,
            "../x*m:2:1;#/opt/x/evil*m:5:1;#Core*..\\..\\up:2:1;Net:2:12;#SOFTWARE\\RLX*a:1:1;#");
  // Component and module names are refused alike and recorded in list order. A refused component
  // takes its modules with it, while a refused module leaves the rest of Core alone, so only Net
  // survives.
  EXPECT_EQ(ctrl->RefusedNames(),
            (std::vector<std::string>{"../x", "/opt/x/evil", "..\\..\\up", "SOFTWARE\\RLX"}));
  ASSERT_EQ(ctrl->ModuleCount(), 1);
  EXPECT_EQ(ctrl->Modules()[0]->debugLevel, 8);  // 12 clamped
  // The hive holds the mirror and nothing else below SOFTWARE.
  CRegistryKey software;
  ASSERT_TRUE(software.Open(RegHive::LocalMachine, "SOFTWARE"));
  // Looking at the subkeys level by level would reveal a key made beside the mirror, not just a
  // wrong one inside it.
  EXPECT_EQ(software.SubKeys(), std::vector<std::string>{"RLX"});
  CRegistryKey rlx;
  ASSERT_TRUE(rlx.Open(RegHive::LocalMachine, "SOFTWARE\\RLX"));
  EXPECT_EQ(rlx.SubKeys(), std::vector<std::string>{"debug"});
  CRegistryKey root;
  ASSERT_TRUE(root.Open(RegHive::LocalMachine, kRoot));
  EXPECT_EQ(root.SubKeys(), std::vector<std::string>{"Core"});
  // Setting all levels loads only the trusted Core.DLL.
  EXPECT_TRUE(ctrl->SetAllLevels(2));
  EXPECT_EQ(MarkerLines(marker), 1);
  ASSERT_TRUE(monitor.WaitForSetLevels(1, 5000));
  EXPECT_EQ(monitor.SetLevelTexts(), std::vector<std::string>{"Core\\Net;2;2"});
}

TEST_F(MonDbgCtrlTest, EmptyListEmptiesTheMirror) {
  CMonitorStandIn monitor;
  ConnectTo(monitor, tnmontest::ExampleModuleList());
  ASSERT_EQ(ctrl->ModuleCount(), 3);
  int reloads = 0;
  ctrl->SetModulesChangedHandler([&reloads] { ++reloads; });
  // Sent over the existing connection with an empty payload. As no new connect is made, there is
  // one reload here instead of the two that ConnectTo waits for.
  ASSERT_TRUE(monitor.SendRaw(DebugCommandHeader::BuildMessage(DBGCMD_MODULE_LIST, {})));
  ASSERT_TRUE(WaitFor([&] { return reloads == 1; }));
  EXPECT_EQ(ctrl->ModuleCount(), 0);
  CRegistryKey root;
  ASSERT_TRUE(root.Open(RegHive::LocalMachine, kRoot));
  EXPECT_TRUE(root.SubKeys().empty());
  ctrl->SetModulesChangedHandler(nullptr);
}

TEST_F(MonDbgCtrlTest, LevelChangeSendsTheCommandAndLoadsTheLibrary) {
  InstallTestModule("Core.DLL");
  CMonitorStandIn monitor;
  ConnectTo(monitor, tnmontest::ExampleModuleList());
  // With a connection and a type 2 module a single change reaches everything: the command goes
  // out, the mirror is written and the library is called once.
  EXPECT_TRUE(ctrl->ApplyLevelByName(5, "Net", "Core"));
  ASSERT_TRUE(monitor.WaitForSetLevels(1, 5000));
  EXPECT_EQ(monitor.SetLevelTexts(), std::vector<std::string>{"Core\\Net;5;2"});
  EXPECT_EQ(MirrorLevel("Core", "Net"), 5u);
  EXPECT_EQ(MarkerLines(marker), 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MonDbgCtrlTest, FailedConnectShowsErrorOnEveryLevelChange) {
  // Started and stopped only to obtain a port on which nothing listens any more.
  CMonitorStandIn closed;
  ASSERT_TRUE(closed.Start("127.0.0.2"));
  ctrl->SetPort(closed.Port());
  closed.Stop();
  EXPECT_FALSE(ctrl->ConnectRemote("127.0.0.2"));
  AddModule("Core", "Net", 1, 1);
  ASSERT_TRUE(ctrl->LoadModules());
  // A failed connect differs from no connect at all: without one, level changes succeed silently,
  // but after a failure each change returns false and shows its own "Error".
  EXPECT_FALSE(ctrl->ApplyLevelByName(3, "Net", "Core"));
  EXPECT_FALSE(ctrl->ApplyLevelByName(4, "Net", "Core"));
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Error", "Error"}));
  EXPECT_EQ(MirrorLevel("Core", "Net"), 4u);  // the mirror and memory still change
  EXPECT_EQ(ctrl->FindModule("Net", "Core")->debugLevel, 4);
}

// The tool's own diagnostics go to its debug output, never to standard output: a connect, a
// received list, a level sent and a refused connect write nothing there.
TEST_F(MonDbgCtrlTest, DiagnosticsStayOffStandardOutput) {
  const std::string captured = zlmtest::MakeTempDir("stdout") + "/out";
  // Text the test program has buffered so far must leave before descriptor 1 is redirected, or it
  // would land in the captured file.
  std::fflush(stdout);
  // Keeps the real standard output open under another number, so that it can be put back at the
  // end.
  const int saved = dup(1);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  {
    CMonitorStandIn monitor;
    ConnectTo(monitor, tnmontest::ExampleModuleList());
    ctrl->ApplyLevelByName(5, "Net", "Core");
    monitor.WaitForSetLevels(1, 5000);
    monitor.Stop();
    ctrl->ConnectRemote("127.0.0.2");
    // Destroyed while the redirection is still active, so output from its shutdown would be caught
    // too. The reset in TearDown then finds nothing to do.
    ctrl.reset();
  }
  // Pushes buffered text into the file before the real output returns; otherwise it would escape
  // the check.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::ifstream in(captured);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "");
}

TEST_F(MonDbgCtrlTest, ReconnectStartsOverWithTheNewConnection) {
  CMonitorStandIn monitor;
  ConnectTo(monitor, tnmontest::ExampleModuleList());
  monitor.SetModuleList("Other*Only:1:1;#");
  ASSERT_TRUE(ctrl->ConnectRemote("127.0.0.2"));
  // Waits for the new module by name, because the three modules of the first list may still be
  // loaded for a moment. The count of 1 then shows that they were replaced, not added to.
  ASSERT_TRUE(WaitFor([&] { return ctrl->FindModule("Only", "Other") != nullptr; }));
  EXPECT_EQ(ctrl->ModuleCount(), 1);
  EXPECT_EQ(monitor.ModuleListRequests(), 2);
}

}  // namespace
