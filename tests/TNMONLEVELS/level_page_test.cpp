#include "CDbgCtrl_Detailed.h"
#include "ChildProgram.h"
#include "CMonDbgCtrl.h"
#include "CMonitorStandIn.h"
#include "CTnmonLevelsPropSheet.h"
#include "QtTestHelpers.h"
#include "RegistryStore.h"
#include "TnmonTestSupport.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tnmontest::RecordingMessages;
using tnmontest::WaitFor;

const std::string kPositionKey = CTnmonLevelsPropSheet::kPositionKey;

class LevelPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A position left by an earlier test would move the sheet, and the last test needs to start
    // without this key.
    RegDeleteKeyTree(RegHive::LocalMachine, kPositionKey);
    // A component name ends at '*', each module reads name:type:level and ends with ';', and '#'
    // closes the component. So A holds x (type 1, level 2) and y (type 1, level 6), and B holds z
    // (type 3, level 1).
    monitor.SetModuleList("A*x:1:2;y:1:6;#B*z:3:1;#");
    ASSERT_TRUE(monitor.Start("127.0.0.2"));
    ctrl = std::make_unique<CMonDbgCtrl>(&messages);
    ctrl->SetPort(monitor.Port());
    ctrl->SetRetryDelayMs(20);
    sheet = std::make_unique<CTnmonLevelsPropSheet>(ctrl.get(), &messages);
    page = sheet->DetailedPage();
    page->SetInitialAddress(QStringLiteral("127.0.0.2"));
  }

  void TearDown() override {
    // The sheet was built with a raw pointer to the control object, so it has to go first.
    sheet.reset();
    ctrl.reset();
  }

  // Shows the sheet and waits for the monitor's list to fill the tree.
  void ShowAndWaitForTree() {
    sheet->show();
    ASSERT_TRUE(WaitFor([&] { return Tree() && Tree()->topLevelItemCount() == 2; }));
  }

  QTreeWidget* Tree() { return page->Control<QTreeWidget>(IDC_MODULE_TREE); }
  QListWidget* Levels() { return page->Control<QListWidget>(IDC_LEVEL_LIST); }
  // Rows follow the order of the module list: Item(0) is component A, Item(0, 1) its module y and
  // Item(1, 0) module z of B. A negative child asks for the component itself.
  QTreeWidgetItem* Item(int component, int child = -1) {
    QTreeWidgetItem* top = Tree()->topLevelItem(component);
    return child < 0 ? top : top->child(child);
  }
  // A tick flipped as the user's click or space bar flips it.
  void Tick(QTreeWidgetItem* item, bool ticked) {
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  }
  bool Ticked(QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }
  // The row number is the level itself, from 0 (MUTE) to 8 (TRACE6). Selecting a row is enough to
  // apply the level; no button is needed.
  void ChooseLevel(int level) { Levels()->item(level)->setSelected(true); }

  // Declared ahead of ctrl and sheet, which keep its address, so that it is destroyed after them.
  RecordingMessages messages;
  CMonitorStandIn monitor;
  std::unique_ptr<CMonDbgCtrl> ctrl;
  std::unique_ptr<CTnmonLevelsPropSheet> sheet;
  // Belongs to the sheet and dangles once TearDown has reset it.
  CDbgCtrl_Detailed* page = nullptr;
};

TEST_F(LevelPageTest, SheetAndPageShowTheTemplate) {
  ShowAndWaitForTree();
  EXPECT_EQ(sheet->windowTitle(), QStringLiteral("TnmonLevels   Set Monitor Parameters"));
  EXPECT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("User mode"));
  // isVisible() is also false for children of a hidden window, so this says something only because
  // the sheet has been shown.
  EXPECT_FALSE(sheet->Button(CQtPropertySheet::kIdApply)->isVisible());
  EXPECT_TRUE(sheet->Button(CQtPropertySheet::kIdOk)->isVisible());
  EXPECT_EQ(page->Control<QGroupBox>(IDC_LEVELS_FRAME)->title(),
            QStringLiteral("Debug levels by Module"));
  EXPECT_EQ(page->Control<QPushButton>(IDC_GET_STATUS)->text(), QStringLiteral("&Get Status"));
  EXPECT_EQ(page->Control<QPushButton>(IDC_SET_ALL)->text(), QStringLiteral("&Set All"));
  EXPECT_EQ(page->Control<QPushButton>(IDC_CONNECT)->text(), QStringLiteral("Connect"));
  EXPECT_EQ(page->Control<QLabel>(IDC_DESCRIPTION)->text(),
            QStringLiteral("Sets debug level of modules that run in user mode."));
  EXPECT_EQ(page->Control<QLineEdit>(IDC_ADDRESS)->text(), QStringLiteral("127.0.0.2"));
  // Tree x=13, y=20, 124 x 89 dialog units.
  EXPECT_EQ(Tree()->geometry(), CDialogBuilder::DluToPixels(13, 20, 124, 89));
  ASSERT_EQ(Levels()->count(), 9);
  EXPECT_EQ(Levels()->item(0)->text(), QStringLiteral("MUTE"));
  EXPECT_EQ(Levels()->item(8)->text(), QStringLiteral("TRACE6"));
  EXPECT_EQ(Item(0)->text(0), QStringLiteral("A"));
  EXPECT_EQ(Item(0, 1)->text(0), QStringLiteral("y"));
  EXPECT_EQ(Item(1, 0)->text(0), QStringLiteral("z"));

  const QString path = zlmtest::SaveScreenshot(sheet.get(), QStringLiteral("tnmonlevels_sheet"));
  EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
}

TEST_F(LevelPageTest, TickRules) {
  ShowAndWaitForTree();
  Tick(Item(0), true);  // ticking component A ticks x and y
  EXPECT_TRUE(Ticked(Item(0, 0)));
  EXPECT_TRUE(Ticked(Item(0, 1)));
  EXPECT_FALSE(Ticked(Item(1, 0)));
  // The component is ticked exactly while all its modules are. Clearing A from below must not run
  // down the tree again, or x would lose its tick too.
  Tick(Item(0, 1), false);  // unticking y unticks A
  EXPECT_FALSE(Ticked(Item(0)));
  EXPECT_TRUE(Ticked(Item(0, 0)));
  Tick(Item(0, 1), true);  // ticking y again ticks A
  EXPECT_TRUE(Ticked(Item(0)));
  Tick(Item(0), false);
  EXPECT_FALSE(Ticked(Item(0, 0)));
  EXPECT_FALSE(Ticked(Item(0, 1)));
}

TEST_F(LevelPageTest, ChosenLevelGoesToTickedModulesOrTheSelectedOne) {
  ShowAndWaitForTree();
  Tick(Item(0, 0), true);  // x
  Tick(Item(1, 0), true);  // z
  ChooseLevel(4);          // "TRACE2"
  ASSERT_TRUE(monitor.WaitForSetLevels(2, 10000));
  // Each text reads component\module;level;type. Both modules get level 4, but z ends in 3 because
  // the list gave it that type.
  EXPECT_EQ(monitor.SetLevelTexts(), (std::vector<std::string>{"A\\x;4;1", "B\\z;4;3"}));
  EXPECT_EQ(ctrl->FindModule("y", "A")->debugLevel, 6);

  // Nothing ticked: the module selected in the tree takes the level.
  monitor.ClearSetLevelTexts();
  Tick(Item(0, 0), false);
  Tick(Item(1, 0), false);
  // The list now selects row 6 from code, which must not be taken for a user's choice; otherwise
  // merely looking at y would send a command.
  Tree()->setCurrentItem(Item(0, 1));  // y shows its level
  EXPECT_EQ(page->SelectedLevel(), 6);
  EXPECT_TRUE(monitor.SetLevelTexts().empty());  // showing a level applies nothing
  ChooseLevel(2);
  ASSERT_TRUE(monitor.WaitForSetLevels(1, 10000));
  EXPECT_EQ(monitor.SetLevelTexts(), std::vector<std::string>{"A\\y;2;1"});

  // Selecting a component leaves the list as it was.
  Tree()->setCurrentItem(Item(1));
  EXPECT_EQ(page->SelectedLevel(), 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LevelPageTest, SetAllAppliesTheChosenLevelAndNothingWithoutOne) {
  ShowAndWaitForTree();
  page->Control<QPushButton>(IDC_SET_ALL)->click();  // no level chosen: nothing happens
  // Selecting a module would show its level and so make a choice. A component has no level, which
  // keeps the list empty for the next step.
  Tree()->setCurrentItem(Item(1));                   // a component: the list stays without a choice
  ChooseLevel(7);  // nothing ticked: applies to the first module (after the rebuild)
  ASSERT_TRUE(monitor.WaitForSetLevels(1, 10000));
  EXPECT_EQ(monitor.SetLevelTexts(), std::vector<std::string>{"A\\x;7;1"});
  monitor.ClearSetLevelTexts();
  page->Control<QPushButton>(IDC_SET_ALL)->click();
  ASSERT_TRUE(monitor.WaitForSetLevels(3, 10000));
  // Level 7 is still chosen from the step above, and all three modules take it, ticked or not,
  // each sent with its own type.
  EXPECT_EQ(monitor.SetLevelTexts(),
            (std::vector<std::string>{"A\\x;7;1", "A\\y;7;1", "B\\z;7;3"}));
}

TEST_F(LevelPageTest, GetStatusFailureShowsItsMessage) {
  ShowAndWaitForTree();
  // The list holds no module called Statistics and none is selected, so GetStatus has nothing to
  // work on.
  page->Control<QPushButton>(IDC_GET_STATUS)->click();
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Getting the Status had Failed"});
}

TEST_F(LevelPageTest, ConnectReadsTheAddressField) {
  ShowAndWaitForTree();
  // The tree keeps A and B until the second connection delivers this list, so waiting for C tells
  // the new contents from the old.
  monitor.SetModuleList("C*w:1:0;#");
  page->Control<QLineEdit>(IDC_ADDRESS)->setText(QStringLiteral("127.0.0.2"));
  page->Control<QPushButton>(IDC_CONNECT)->click();
  ASSERT_TRUE(WaitFor(
      [&] { return Tree()->topLevelItemCount() == 1 && Item(0)->text(0) == QStringLiteral("C"); }));
  // One request came from showing the sheet, the other from the button.
  EXPECT_EQ(monitor.ModuleListRequests(), 2);
}

// A monitor that cannot be reached is said below the address; a later connect clears it.
TEST_F(LevelPageTest, FailedConnectIsShownOnThePage) {
  // Read before the stop, because the expected text names this port.
  const int port = monitor.Port();
  monitor.Stop();
  sheet->show();
  auto* status = page->Control<QLabel>(IDC_CONNECT_STATUS);
  ASSERT_NE(status, nullptr);
  // Checked without a wait: the failed attempt has already been reported when show() returns.
  EXPECT_EQ(status->text(),
            QStringLiteral("Could not connect to the monitor at 127.0.0.2, port %1.").arg(port));
  EXPECT_TRUE(messages.shown.empty());  // said on the page, not in a box

  CMonitorStandIn second;
  second.SetModuleList("C*w:1:0;#");
  ASSERT_TRUE(second.Start("127.0.0.2"));
  ctrl->SetPort(second.Port());
  page->Control<QPushButton>(IDC_CONNECT)->click();
  EXPECT_EQ(status->text(), QString());
  ASSERT_TRUE(WaitFor([&] { return Tree()->topLevelItemCount() == 1; }));
}

TEST(TnmonLevelsProgram, HelpNeedsNoDisplay) {
  zlmtest::ChildOptions options;
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  options.captureErrors = true;
  zlmtest::ChildProgram tool({TNMONLEVELS_PATH, "--help"}, options);
  tool.ReadToEnd(std::chrono::seconds(60));
  EXPECT_EQ(tool.Wait(std::chrono::seconds(60)), 0) << tool.Output();
  // rfind with start position 0 finds a match only at the very beginning, so this means "starts
  // with".
  EXPECT_EQ(tool.Output().rfind("Usage: TNMONLEVELS [-a ADDRESS] [-p PORT]\n", 0), 0u)
      << tool.Output();
}

TEST_F(LevelPageTest, PositionIsRestoredAndSavedOnlyWhenTheKeyExists) {
  sheet->show();
  sheet->move(40, 50);
  sheet->reject();
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, kPositionKey));  // never created

  {
    // The block closes this key before the second sheet reads it. The position 120, 80 differs
    // from the 40, 50 used above, so a match can only come from the registry.
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, kPositionKey));
    key.WriteDword("pos_x", 120);
    key.WriteDword("pos_y", 80);
  }
  CTnmonLevelsPropSheet second(ctrl.get(), &messages);
  second.DetailedPage()->SetInitialAddress(QStringLiteral("127.0.0.2"));
  second.show();
  EXPECT_EQ(second.frameGeometry().topLeft(), QPoint(120, 80));
  EXPECT_EQ(second.GetActiveIndex(), 0);
  second.move(33, 44);
  second.accept();
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::LocalMachine, kPositionKey));
  // Page 0 is the expected answer, so the start value 99 shows up if PageID was never written.
  uint32_t x = 0, y = 0, pageId = 99;
  EXPECT_TRUE(key.ReadDword("pos_x", x));
  EXPECT_TRUE(key.ReadDword("pos_y", y));
  EXPECT_TRUE(key.ReadDword("PageID", pageId));
  EXPECT_EQ(x, 33u);
  EXPECT_EQ(y, 44u);
  EXPECT_EQ(pageId, 0u);
}

}  // namespace
