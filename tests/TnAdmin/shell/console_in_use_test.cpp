// The running console as a person meets it: a damaged document on the command line while the
// splash is up, closing with a modified document, and a workspace load with a view filter
// chosen.

#include "CAdminDoc.h"
#include "CConsoleUserInteraction.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CMainView.h"
#include "CXRSplashWnd.h"
#include "ConsoleStartUp.h"
#include "QtTestHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

namespace {

using shelltest::ConsoleTest;

// Every posted event, deferred deletes included, as the box's own loop would run them.
void RunPosted() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// The splash is the active window when the box comes up and closes (deleting itself) while
// the box waits for its answer.
TEST_F(ConsoleTest, DamagedDocumentOnTheCommandLineWhileTheSplashIsUp) {
  CConsoleUserInteraction boxes;
  const std::string path = folder + "/damaged.tna";
  {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no configuration file");
  }
  SetProfile("Workspaces", "LoadOnStart", 0);
  CTnAdminAppServices services = Services();
  services.showSplash = true;
  QPointer<CXRSplashWnd> splash;
  std::function<void()> closeSplash;
  services.splashScheduler = [&](int, std::function<void()> close) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<CXRSplashWnd*>(top)) splash = found;
    ASSERT_TRUE(splash);
    splash->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(splash, 2000));
    closeSplash = std::move(close);
  };

  QString text;
  bool boxSurvived = false;
  shelltest::WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    if (auto* label = FindControl<QLabel>(&box, IDC_MSGBOX_TEXT)) text = label->text();
    QPointer<CAppMessageBox> alive(&box);
    ASSERT_TRUE(closeSplash);
    closeSplash();
    RunPosted();
    EXPECT_FALSE(splash) << "the splash deletes itself when it closes";
    boxSurvived = alive && alive->isVisible();
    if (alive) shelltest::Click(*alive, IDOK);
  }));
  // The document cannot be opened: start-up ends, after the box was answered.
  EXPECT_FALSE(app->init({QString::fromStdString(path)}, services));
  EXPECT_TRUE(boxSurvived);
  EXPECT_TRUE(text.contains(QStringLiteral("damaged.tna"))) << text.toStdString();
}

class RunningConsole : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_TRUE(StartActive());
    Pump();
  }
  CAdminDoc* Document() {
    for (CDocTemplate* tpl : app->DocManager().GetTemplates())
      for (CDocument* doc : tpl->GetDocuments()) return dynamic_cast<CAdminDoc*>(doc);
    return nullptr;
  }
  CMainView* MainView() {
    for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
      if (auto* view = sub->findChild<CMainView*>()) return view;
    return nullptr;
  }
};

// "No" keeps the document as it is; the console closes after one question, whether or not
// the workspace is saved on the way out.
class ClosingWithAModifiedDocument : public RunningConsole,
                                     public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ClosingWithAModifiedDocument, AsksOnce) {
  const uint32_t saveOnExit = GetParam();
  SetProfile("Workspaces", "SaveOnExit", saveOnExit);
  zlmtest::FakeUserInteraction user;
  user.ScriptAnswers({IDNO, IDNO});
  ASSERT_NE(Document(), nullptr);
  Document()->SetModifiedFlag();
  EXPECT_TRUE(Frame().close());
  EXPECT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(app->DocManager().GetOpenDocumentCount(), 0u);
  EXPECT_EQ(
      RegKeyExists(RegHive::CurrentUser, app->GetProfileKey() + "\\Workspace Store\\My Workspace"),
      saveOnExit != 0);
}

INSTANTIATE_TEST_SUITE_P(SaveOnExit, ClosingWithAModifiedDocument, ::testing::Values(1u, 0u),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The View bar keeps its filter combo through a workspace load, showing the filter that the
// tree's heading names.
TEST_F(RunningConsole, WorkspaceLoadKeepsTheFilterCombo) {
  Frame().Router().IdleUpdate();
  QComboBox* combo = Frame().FilterCombo();
  ASSERT_NE(combo, nullptr);
  ASSERT_GT(combo->count(), 1);
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  CMainView* view = MainView();
  ASSERT_NE(view, nullptr);
  const std::string heading = view->Tree().HeadingText();
  ASSERT_NE(heading.find("(filter is active)"), std::string::npos) << heading;
  const QString chosen = combo->currentText();

  CRegistryHive hive;
  Frame().WorkspaceManager()->BuildTree(hive);
  Frame().WorkspaceManager()->ApplyTree(hive);
  Pump();
  Frame().Router().IdleUpdate();

  combo = Frame().FilterCombo();
  ASSERT_NE(combo, nullptr) << "the combo is gone";
  QToolBar* bar = Frame().ToolBar(59401);
  ASSERT_NE(bar, nullptr);
  bool onBar = false;
  for (QAction* action : bar->actions())
    if (auto* w = qobject_cast<QWidgetAction*>(action); w && bar->widgetForAction(w) == combo)
      onBar = true;
  EXPECT_TRUE(onBar);
  EXPECT_EQ(combo->parentWidget(), bar);
  EXPECT_TRUE(combo->isVisible());
  EXPECT_TRUE(combo->isEnabled());
  EXPECT_EQ(combo->currentText(), chosen);
  EXPECT_EQ(MainView()->Tree().HeadingText(), heading);
  // And once more: nothing is left over from the first load.
  Frame().WorkspaceManager()->ApplyTree(hive);
  Pump();
  Frame().Router().IdleUpdate();
  ASSERT_EQ(Frame().FilterCombo(), combo);
  EXPECT_TRUE(combo->isVisible());
}

}  // namespace
