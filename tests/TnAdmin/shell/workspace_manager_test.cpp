// Workspaces: round trips in registry and file mode, the order of the console's sections,
// custom properties, sheet positions and the options page.

#include "CAdminWorkspaceManager.h"
#include "CQtPropertySheet.h"
#include "CWorkspaceOptionsTab.h"
#include "FakeUserInteraction.h"
#include "ShellTestSupport.h"
#include "WindowMessages.h"
#include "util/CXRRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

using shelltest::ShellTest;

// Records what the manager asks of the frame, in order.
class FakeFrame : public IWorkspaceFrame {
 public:
  // Order counts as much as content: the tests compare the whole list, so a call that comes too
  // early fails like one that is missing.
  std::vector<std::string> calls;
  bool workbook = true, icons = true;
  uint32_t fullScreen = 0;
  std::string savedWindowAddress = "127.0.0.2";
  std::string restoredAddress;

  void SaveWindows(CRegistryHive& hive, const std::string& root) override {
    calls.push_back("save windows");
    RegValue v;
    v.text = savedWindowAddress;
    CRegistryHive::SetValue(*hive.Create(root + "\\Windows\\Window0"), "Server Address", v);
  }
  // Without the key or the value pending stays as it came. restoredAddress takes its copy now,
  // since the manager clears the pending address before OpenWorkspace returns.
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
  // WM_WORKSPACE_SAVING is logged as "0x65E" and any other message as "0x65D", so the entry tells
  // the end of a save from the end of an open.
  void SendToDescendants(unsigned message) override {
    calls.push_back(message == WM_WORKSPACE_SAVING ? "0x65E" : "0x65D");
  }
  void AfterPlacementRestored() override { calls.push_back("placement"); }
};

class WorkspaceTest : public ShellTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A registry workspace goes by a plain name, a file one by a path in the test's folder. The
  // saving and the opening manager must both use this same name.
  std::string Name() { return GetParam() ? std::string("Test Space") : folder + "/space.TNW"; }
};

TEST_P(WorkspaceTest, RoundTripKeepsEverySection) {
  FakeFrame frame;
  CAdminWorkspaceManager out(app->GetProfileKey(), GetParam(), &frame);
  out.SetIntProperty("Main View Options\\Column Headers", 1);
  out.SetIntProperty("Top", -42);
  // Three nested sections in the name, and backslash, slash and quotes in the value, check that
  // both stores give back text their format may have to escape.
  out.SetStringProperty("A\\B\\C\\Deep", "x\\y/z \"quoted\"");
  out.SheetPositions()["/home/u/a.tna\\Node Properties"] = {-10, 20};
  out.SheetPositions()["System"] = {300, -5};
  frame.workbook = false;
  frame.icons = true;
  ASSERT_TRUE(out.SaveWorkspace(Name()));
  EXPECT_EQ(out.CurrentWorkspace(), Name());
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"save windows", "save screen", "0x65E"}));

  // A second manager with a frame of its own does the open, so the values checked below have
  // passed through the store and are not left over in memory.
  FakeFrame frame2;
  CAdminWorkspaceManager in(app->GetProfileKey(), GetParam(), &frame2);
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

// The callback is asked before the frame: with a false from it the call list stays empty, and
// neither the save nor the open sets a current workspace.
TEST_P(WorkspaceTest, RefusedSaveAllModifiedCancelsTheSave) {
  FakeFrame frame;
  CAdminWorkspaceManager manager(app->GetProfileKey(), GetParam(), &frame);
  manager.SetSaveAllModified([] { return false; });
  EXPECT_FALSE(manager.SaveWorkspace(Name()));
  EXPECT_TRUE(frame.calls.empty());
  EXPECT_FALSE(manager.OpenWorkspace(Name()));
  EXPECT_TRUE(manager.CurrentWorkspace().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkspaceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Registry" : "File"; });

TEST_F(ShellTest, SectionsAndValuesAsWritten) {
  CAdminWorkspaceManager manager(app->GetProfileKey(), true, nullptr);
  manager.SetIntProperty("Main View Options\\Column Headers", 1);
  manager.SheetPositions()["Sheet"] = {-10, 20};
  CRegistryHive hive;
  manager.BuildTree(hive);
  const auto* custom = hive.Find("WorkState_v1_1\\Customize Properties\\Main View Options");
  ASSERT_NE(custom, nullptr);
  const RegValue* column = CRegistryHive::FindValue(*custom, "Column Headers");
  ASSERT_NE(column, nullptr);
  // Integer properties are kept as text, so 1 is expected as the string "1" and not as a dword.
  EXPECT_EQ(column->type, RegValueType::String);
  EXPECT_EQ(column->text, "1");
  const auto* sheets = hive.Find("WorkState_v1_1\\Property Sheets\\Window Positions");
  ASSERT_NE(sheets, nullptr);
  const RegValue* pos = CRegistryHive::FindValue(*sheets, "Sheet");
  ASSERT_NE(pos, nullptr);
  // y fills the high 16 bits and x the low ones. The position {-10, 20} becomes 0x00140000 |
  // 0xFFF6 = 0x0014FFF6, and reading it back has to extend the sign of each half.
  EXPECT_EQ(pos->dword, (20u << 16) | 0xFFF6u);
  // A registry-mode workspace lies below the profile key.
  ASSERT_TRUE(manager.SaveWorkspace("Mine"));
  EXPECT_TRUE(RegKeyExists(
      RegHive::CurrentUser,
      app->GetProfileKey() + "\\Workspace Store\\Mine\\WorkState_v1_1\\Customize Properties"));
  EXPECT_EQ(manager.RegistryWorkspaces(), std::vector<std::string>{"Mine"});
}

TEST_F(ShellTest, OutsideWorkspaceFilesAreBounded) {
  CRegistryHive hive;
  EXPECT_FALSE(CAdminWorkspaceManager::TreeFromText("garbage", hive));
  EXPECT_FALSE(CAdminWorkspaceManager::TreeFromText(
      std::string(CAdminWorkspaceManager::kMaxFileSize + 1, ' '), hive));
  const std::string longName(300, 'n');
  // The parse succeeds although one name has 300 characters. That entry is left out on the way to
  // the properties, while its neighbour "ok" still arrives.
  ASSERT_TRUE(CAdminWorkspaceManager::TreeFromText(
      "[WorkState_v1_1\\Customize Properties]\n\"" + longName + "\"=\"1\"\n\"ok\"=\"2\"\n", hive));
  CAdminWorkspaceManager manager(app->GetProfileKey(), false, nullptr);
  manager.ApplyTree(hive);
  EXPECT_EQ(manager.CustomProperties().size(), 1u);
  EXPECT_EQ(manager.CustomProperties().count("ok"), 1u);
  // A file that is no workspace opens nothing.
  const std::string path = folder + "/bad.tnw";
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // OpenWorkspace reads it.
  std::ofstream(path) << "[Other]\n\"a\"=\"b\"\n";
  EXPECT_FALSE(manager.OpenWorkspace(path));
}

TEST_F(ShellTest, OptionsPageReadsChecksAndWrites) {
  // Set before the page is created, since the page fills its edit from the application's value;
  // the "15" checked below is this one.
  app->SetIdleDisconnectMinutes(15);
  CQtPropertySheet sheet(QStringLiteral("Options"));
  auto* page = new CWorkspaceOptionsTab;
  sheet.AddPage(page);
  page->EnsureCreated();
  EXPECT_EQ(page->m_loadOnStart, 1);
  EXPECT_EQ(page->m_saveOnExit, 1);
  EXPECT_EQ(page->m_persistence, 1);
  EXPECT_EQ(FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES)->text(), "15");
  EXPECT_EQ(page->property("helpId").toUInt(), 8u);

  struct Case {
    const char* minutes;
    // Accepted minutes run from 0 to 1440, which is 24 * 60 or one day. Both ends pass, 1441 is
    // one too many, and an empty edit is refused instead of being read as 0.
    bool ok;
  } cases[] = {{"1441", false}, {"", false}, {"0", true}, {"1440", true}};
  zlmtest::FakeUserInteraction user;
  for (const Case& c : cases) {
    FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES)->setText(c.minutes);
    EXPECT_EQ(page->Save(), c.ok) << c.minutes;
  }
  FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES)->setText("5");
  FindControl<QAbstractButton>(page, CWorkspaceOptionsTab::IDC_TO_FILE)->click();
  // The flag was 1 when the page was created, so one click turns it off and the registry must show
  // 0 after the apply.
  FindControl<QAbstractButton>(page, CWorkspaceOptionsTab::IDC_SAVE_ON_EXIT)->click();
  EXPECT_TRUE(page->IsModified());
  ASSERT_TRUE(page->OnApply());
  CXRRegistry key;
  key.Connect(RegHive::CurrentUser);
  // 99 is both the start value and the default of each read, so a missing entry cannot pass for
  // the expected 0 or 5.
  uint32_t v = 99;
  ASSERT_TRUE(key.Open(app->GetProfileKey() + "\\Workspaces"));
  EXPECT_TRUE(key.ReadDword("RegistryMode", v, 99));
  EXPECT_EQ(v, 0u);
  EXPECT_TRUE(key.ReadDword("SaveOnExit", v, 99));
  EXPECT_EQ(v, 0u);
  // The idle time lies in the profile key itself, not in its "Workspaces" subkey, so the key is
  // opened anew.
  ASSERT_TRUE(key.Open(app->GetProfileKey()));
  EXPECT_TRUE(key.ReadDword("MaxIdleDisconnectTime", v, 99));
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(app->GetIdleDisconnectMinutes(), 5);
}

// Every text of the page shows whole in the desktop's font, and the spin steps from the
// minutes typed into its edit.
TEST_F(ShellTest, OptionsPageShowsItsTextsAndSpinFollowsTypedMinutes) {
  app->SetIdleDisconnectMinutes(15);
  CQtPropertySheet sheet(QStringLiteral("Options"));
  auto* page = new CWorkspaceOptionsTab;
  sheet.AddPage(page);
  page->EnsureCreated();
  // Qt reports a child as visible only once its window is shown. Without this call the overlap
  // check below would skip every widget and prove nothing.
  sheet.show();
  for (QLabel* label : page->findChildren<QLabel*>()) {
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    // Nothing else lies over it.
    for (QWidget* other : page->findChildren<QWidget*>()) {
      // geometry() is relative to the parent, so rectangles can be compared between siblings only.
      // Hidden widgets may share the label's place.
      if (other == label || other->parentWidget() != label->parentWidget() || !other->isVisible())
        continue;
      // The width is that of the text, not of the label: a control may cover the empty rest of a
      // wide label, but not its words.
      const QRect text(label->pos(), QSize(label->sizeHint().width(), label->height()));
      EXPECT_FALSE(text.intersects(other->geometry()))
          << label->text().toStdString() << " / " << other->objectName().toStdString();
    }
  }
  auto* edit = FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES);
  auto* spin = FindControl<QSpinBox>(page, CWorkspaceOptionsTab::IDC_MINUTES_SPIN);
  ASSERT_NE(spin, nullptr);
  // With the old "15" selected, the typed digits replace it instead of being added to it. Key
  // events are sent, as from a user, where setText would bypass the keyboard path.
  edit->selectAll();
  edit->setFocus();
  QTest::keyClicks(edit, "42");
  EXPECT_EQ(edit->text(), "42");
  EXPECT_EQ(spin->value(), 42);
  // 43 shows that the step starts from the typed 42; a spin still at the loaded 15 would give 16.
  spin->stepUp();
  EXPECT_EQ(edit->text(), "43");
  ASSERT_TRUE(page->OnApply());
  EXPECT_EQ(app->GetIdleDisconnectMinutes(), 43);
}

}  // namespace
