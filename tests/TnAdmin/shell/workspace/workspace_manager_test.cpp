// Workspaces: round trips in registry and file mode, the order of the console's sections,
// custom properties, sheet positions and outside files.

#include "CAdminWorkspaceManager.h"
#include "TestEnvironment.h"
#include "WindowMessages.h"
#include "util/CXRRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Records what the manager asks of the frame, in order.
class FakeFrame : public IWorkspaceFrame {
 public:
  // WorkbookMode and ShowIcons leave no entry; the other calls do, in the order made. The tests
  // compare the whole list, so an extra, missing or moved call fails as surely as a wrong one.
  std::vector<std::string> calls;
  bool workbook = true, icons = true;
  uint32_t fullScreen = 0;
  std::string savedWindowAddress = "127.0.0.2";
  std::string restoredAddress;

  // The key path has to match the one RestoreWindows looks up, as the address travels from one
  // frame to the other through the hive.
  void SaveWindows(CRegistryHive& hive, const std::string& root) override {
    calls.push_back("save windows");
    RegValue v;
    v.text = savedWindowAddress;
    CRegistryHive::SetValue(*hive.Create(root + "\\Windows\\Window0"), "Server Address", v);
  }
  // pending keeps what it came with when the key or the value is missing. The copy in
  // restoredAddress is what a test can check, because the manager has emptied its own pending
  // address by the time the open returns.
  void RestoreWindows(const CRegistryHive& hive, const std::string& root,
                      std::string& pending) override {
    calls.push_back("restore windows");
    if (const auto* key = hive.Find(root + "\\Windows\\Window0"))
      if (const RegValue* v = CRegistryHive::FindValue(*key, "Server Address")) pending = v->text;
    restoredAddress = pending;
  }
  bool WorkbookMode() const override { return workbook; }
  bool ShowIcons() const override { return icons; }
  void SetWorkbookMode(bool on) override {
    calls.push_back("workbook");
    workbook = on;
  }
  void SetShowIcons(bool on) override {
    calls.push_back("icons");
    icons = on;
  }
  void SaveScreenMode(CRegistryHive& hive, const std::string& section) override {
    calls.push_back("save screen");
    RegValue v;
    v.type = RegValueType::Dword;
    v.dword = fullScreen;
    CRegistryHive::SetValue(*hive.Create(section), "Full Screen Mode", v);
  }
  void LoadScreenMode(const CRegistryHive&, const std::string&) override {
    calls.push_back("load screen");
  }
  void SendToDescendants(unsigned message) override {
    calls.push_back(message == WM_WORKSPACE_SAVING ? "0x65E" : "0x65D");
  }
  void AfterPlacementRestored() override { calls.push_back("placement"); }
};

// A private profile key and folder; every test starts without a stored workspace.
class WorkspaceManagerTest : public ::testing::Test {
 protected:
  // The registry outlives a test, so the key is cleared before each one. Otherwise a workspace
  // saved by an earlier test could turn up in RegistryWorkspaces, which is expected to hold "Mine"
  // alone.
  void SetUp() override {
    folder = zlmtest::MakeTempDir("workspace");
    RegDeleteKeyTree(RegHive::CurrentUser, kProfileKey);
  }
  const std::string kProfileKey = "Software\\RLX\\TnAdmin Workspace Test";
  std::string folder;
};

class WorkspaceTest : public WorkspaceManagerTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::string Name() { return GetParam() ? std::string("Test Space") : folder + "/space.TNW"; }
};

TEST_P(WorkspaceTest, RoundTripKeepsEverySection) {
  FakeFrame frame;
  CAdminWorkspaceManager out(kProfileKey, GetParam(), &frame);
  // The last backslash splits section from value name: this one lands in the section "Main View
  // Options" as "Column Headers".
  out.SetIntProperty("Main View Options\\Column Headers", 1);
  out.SetIntProperty("Top", -42);
  out.SetStringProperty("A\\B\\C\\Deep", "x\\y/z \"quoted\"");
  out.SheetPositions()["/home/u/a.tna\\Node Properties"] = {-10, 20};
  out.SheetPositions()["System"] = {300, -5};
  // frame2 starts with workbook true, so the false expected there later has to come from the
  // stored workspace.
  frame.workbook = false;
  frame.icons = true;
  ASSERT_TRUE(out.SaveWorkspace(Name()));
  EXPECT_EQ(out.CurrentWorkspace(), Name());
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"save windows", "save screen", "0x65E"}));

  FakeFrame frame2;
  CAdminWorkspaceManager in(kProfileKey, GetParam(), &frame2);
  // Set ahead of the open, and under a name the saved workspace lacks, to show that opening merges
  // into the properties instead of replacing them.
  in.SetStringProperty("Only Here", "kept");
  ASSERT_TRUE(in.OpenWorkspace(Name()));
  EXPECT_EQ(frame2.calls, (std::vector<std::string>{"restore windows", "placement", "workbook",
                                                    "icons", "load screen", "0x65D"}));
  EXPECT_FALSE(frame2.workbook);
  EXPECT_TRUE(frame2.icons);
  EXPECT_EQ(frame2.restoredAddress, "127.0.0.2");
  EXPECT_EQ(in.PendingServerAddress(), "");  // emptied after the open
  int value = 0;
  EXPECT_TRUE(in.GetIntProperty("Main View Options\\Column Headers", value, 7));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(in.GetIntProperty("Top", value, 7));
  EXPECT_EQ(value, -42);
  // A number edited by hand into something else, or out of range, counts as missing.
  for (const char* edited : {"12x", "", "99999999999", " 3"}) {
    // Each text fails for its own reason: a trailing letter, no digits, a number above the int
    // limit of 2147483647, a leading blank. value still holds -42 on the first pass, so the 7
    // shows that a failed read writes the default.
    in.SetStringProperty("Edited", edited);
    EXPECT_FALSE(in.GetIntProperty("Edited", value, 7)) << edited;
    EXPECT_EQ(value, 7) << edited;
  }
  std::string text;
  EXPECT_TRUE(in.GetStringProperty("A\\B\\C\\Deep", text, ""));
  EXPECT_EQ(text, "x\\y/z \"quoted\"");
  // Entries missing from the workspace keep their values.
  EXPECT_TRUE(in.GetStringProperty("Only Here", text, ""));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(in.SheetPositions().at("/home/u/a.tna\\Node Properties"), std::make_pair(-10, 20));
  EXPECT_EQ(in.SheetPositions().at("System"), std::make_pair(300, -5));
  EXPECT_EQ(in.RecentWorkspaces().front(), Name());
}

// A false from the callback must stop the save before the frame is asked for anything. The open
// that follows must fail too, and no workspace may become the current one.
TEST_P(WorkspaceTest, RefusedSaveAllModifiedCancelsTheSave) {
  FakeFrame frame;
  CAdminWorkspaceManager manager(kProfileKey, GetParam(), &frame);
  manager.SetSaveAllModified([] { return false; });
  EXPECT_FALSE(manager.SaveWorkspace(Name()));
  EXPECT_TRUE(frame.calls.empty());
  EXPECT_FALSE(manager.OpenWorkspace(Name()));
  EXPECT_TRUE(manager.CurrentWorkspace().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkspaceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Registry" : "File"; });

// BuildTree fills a hive in memory, so the layout can be checked without a store. The null frame
// shows that building and saving also work with no window to ask.
TEST_F(WorkspaceManagerTest, SectionsAndValuesAsWritten) {
  CAdminWorkspaceManager manager(kProfileKey, true, nullptr);
  manager.SetIntProperty("Main View Options\\Column Headers", 1);
  manager.SheetPositions()["Sheet"] = {-10, 20};
  CRegistryHive hive;
  manager.BuildTree(hive);
  const auto* custom = hive.Find("WorkState_v1_1\\Customize Properties\\Main View Options");
  ASSERT_NE(custom, nullptr);
  const RegValue* column = CRegistryHive::FindValue(*custom, "Column Headers");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->type, RegValueType::String);
  EXPECT_EQ(column->text, "1");
  const auto* sheets = hive.Find("WorkState_v1_1\\Property Sheets\\Window Positions");
  ASSERT_NE(sheets, nullptr);
  const RegValue* pos = CRegistryHive::FindValue(*sheets, "Sheet");
  ASSERT_NE(pos, nullptr);
  // One dword holds both coordinates, y in the high 16 bits and x in the low ones as two's
  // complement: 20 gives 0x00140000 and -10 gives 0xFFF6, together 0x0014FFF6.
  EXPECT_EQ(pos->dword, (20u << 16) | 0xFFF6u);
  // A registry-mode workspace lies below the profile key.
  ASSERT_TRUE(manager.SaveWorkspace("Mine"));
  EXPECT_TRUE(
      RegKeyExists(RegHive::CurrentUser,
                   kProfileKey + "\\Workspace Store\\Mine\\WorkState_v1_1\\Customize Properties"));
  EXPECT_EQ(manager.RegistryWorkspaces(), std::vector<std::string>{"Mine"});
}

TEST_F(WorkspaceManagerTest, OutsideWorkspaceFilesAreBounded) {
  CRegistryHive hive;
  EXPECT_FALSE(CAdminWorkspaceManager::TreeFromText("garbage", hive));
  EXPECT_FALSE(CAdminWorkspaceManager::TreeFromText(
      std::string(CAdminWorkspaceManager::kMaxFileSize + 1, ' '), hive));
  // A name of 300 characters does not make the text unreadable, but its entry is dropped, so "ok"
  // alone arrives among the properties.
  const std::string longName(300, 'n');
  ASSERT_TRUE(CAdminWorkspaceManager::TreeFromText(
      "[WorkState_v1_1\\Customize Properties]\n\"" + longName + "\"=\"1\"\n\"ok\"=\"2\"\n", hive));
  CAdminWorkspaceManager manager(kProfileKey, false, nullptr);
  manager.ApplyTree(hive);
  EXPECT_EQ(manager.CustomProperties().size(), 1u);
  EXPECT_EQ(manager.CustomProperties().count("ok"), 1u);
  // A file that is no workspace opens nothing.
  const std::string path = folder + "/bad.tnw";
  std::ofstream(path) << "[Other]\n\"a\"=\"b\"\n";
  EXPECT_FALSE(manager.OpenWorkspace(path));
}

}  // namespace
