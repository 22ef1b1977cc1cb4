// The main frame on the offscreen platform: bars, panes, menus and accelerators against
// their tables, the filter combo, the idle timer on a fake clock with the countdown, full
// screen, closing with the workspace save, 1224 and dropped files.

#include "CAdminDoc.h"
#include "CBaseChildFrame.h"
#include "CBaseTableView.h"
#include "CCommandRouter.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CIdleTimeDisconnectionDlg.h"
#include "CGatekeeperChildFrame.h"
#include "CKernelData.h"
#include "CMainChildFrame.h"
#include "link/CAdminKernelConnection.h"
#include "ConsoleBuildNumber.h"
#include "ConsoleStartUp.h"
#include "CustomizeDialog.h"
#include "CMenuBuilder.h"
#include "ConsoleIcons.h"
#include "CViewWidget.h"
#include "QtTestHelpers.h"
#include "ResourceStrings.h"
#include "WindowMessageEvent.h"

#include <QComboBox>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QWidgetAction>

#include <chrono>
#include <thread>

namespace {

using shelltest::ConsoleTest;

// Each test gets a started console with its first child window active. Tests drive the frame
// through router commands, direct handler calls or sent Qt events, then read back widgets, the
// fake timer `idle`, the profile or the registry. The workspace tests make a round trip: BuildTree
// writes the state into a hive, the windows or bars are changed, and ApplyTree has to bring the
// saved state back.
class MainFrameTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // A fatal failure here makes the test framework skip the test body, so the tests can use the
    // frame without asking again whether it started.
    ASSERT_TRUE(StartActive());
    // The menu, the filter combo and the current child all follow the active window, so one is
    // chosen explicitly. The check is needed because first() may not be called on an empty list.
    if (!Frame().MdiArea()->subWindowList().isEmpty()) {
      QMdiSubWindow* first = Frame().MdiArea()->subWindowList().first();
      Frame().MdiArea()->setActiveSubWindow(first);
      Pump();
    }
    Pump();
  }
  // Gives the first document of the first template that has one. It is null once all documents are
  // closed, so it is of use only before that.
  CDocument* Document() {
    for (CDocTemplate* tpl : app->DocManager().GetTemplates())
      for (CDocument* doc : tpl->GetDocuments()) return doc;
    return nullptr;
  }
  // A server of the document at that address (never connected).
  static CKernelData* AddServer(CAdminDoc& doc, const char* address, const std::string& name = {}) {
    auto owned = std::make_unique<CKernelData>();
    owned->SetConnection(std::make_unique<CAdminKernelConnection>(address, nullptr));
    owned->SetSysName(name);
    // The plain pointer is taken before the move, because `owned` is empty afterwards and could no
    // longer supply the return value.
    CKernelData* server = owned.get();
    doc.AddServer(std::move(owned));
    return server;
  }
  // Only table windows are closed; the cast gives null for the main view, which stays open and
  // keeps its document in use.
  void CloseTableWindows() {
    for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
      if (auto* frame = qobject_cast<CGatekeeperChildFrame*>(sub)) frame->CloseWithoutAsking();
    // Qt holds back deleteLater until control returns to the event loop. Delivering those events
    // here destroys the closed frames at once, so a check right after this call sees the server
    // without them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Turns a bar into the form the button tables use: command ids with 0 for a separator, such as
  // {57664, 0, 33076}. A widget action, like a combo in the bar, has its id in the property of its
  // widget instead of in the action.
  static std::vector<unsigned> Buttons(QToolBar* bar) {
    std::vector<unsigned> ids;
    for (QAction* action : bar->actions()) {
      if (action->isSeparator())
        ids.push_back(0);
      else if (auto* w = qobject_cast<QWidgetAction*>(action))
        ids.push_back(w->defaultWidget()->property("commandId").toUInt());
      else
        ids.push_back(CCommandRouter::CommandId(action));
    }
    return ids;
  }
};

TEST_F(MainFrameTest, ToolbarsFollowTheirTable) {
  for (const ToolBarDef& def : MainToolBars()) {
    // A bar's object name is its id in decimal, so the lookup also proves that the name is set.
    QToolBar* bar = Frame().findChild<QToolBar*>(QString::number(def.barId));
    ASSERT_NE(bar, nullptr) << def.barId;
    EXPECT_EQ(bar->windowTitle(), ResString(def.titleId));
    // isVisible is true only if the parents are shown too, so this compares what is really on
    // screen and needs the frame to be shown.
    EXPECT_EQ(bar->isVisible(), def.visible) << def.barId;
    EXPECT_EQ(Buttons(bar), def.buttons) << def.barId;
  }
  EXPECT_EQ(Frame().findChild<QToolBar*>("59396")->windowTitle(), "ZLM ");
  EXPECT_EQ(Frame().ToolBar(59398)->actions().first()->toolTip(), "New");
  EXPECT_FALSE(Frame().ToolBar(59398)->actions().first()->icon().isNull());
  EXPECT_TRUE(Frame().MdiArea()->viewMode() == QMdiArea::TabbedView);
  EXPECT_EQ(Frame().MdiArea()->tabPosition(), QTabWidget::South);
}

// Every button says what it does: its tool tip and status prompt from the string table
// (the tool tip half of the prompt as it stands), and its picture from the icon theme.
TEST_F(MainFrameTest, EveryToolbarButtonHasItsPromptTipAndThemeIcon) {
  for (const ToolBarDef& def : MainToolBars()) {
    for (QAction* action : Frame().ToolBar(def.barId)->actions()) {
      // Separators and embedded widgets have no prompt to compare.
      if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
      const unsigned id = CCommandRouter::CommandId(action);
      SCOPED_TRACE(id);
      const QString prompt = CMenuBuilder::PromptText(id);
      // A prompt holds two halves split by a line break. "Copy the selection and put it on the
      // Clipboard", a break and "Copy" give the status text and the tip; without the break the tip
      // would be empty.
      ASSERT_TRUE(prompt.contains('\n')) << prompt.toStdString();
      EXPECT_EQ(action->toolTip(), prompt.section('\n', 1));
      EXPECT_EQ(action->statusTip(), prompt.section('\n', 0, 0));
      // The tip is compared untrimmed above, since some begin with a blank, as " Remove group
      // node" does. Trimming here rejects a tip made of blanks alone.
      EXPECT_NE(action->toolTip().trimmed(), "");
      // Equal cache keys mean copies of one icon, not two that look alike, so CommandIcon has to
      // hand out the same icon each time it is asked for an id.
      EXPECT_EQ(action->icon().cacheKey(), ConsoleIcons::CommandIcon(id).cacheKey());
      ASSERT_NE(ConsoleIcons::CommandEntry(id), nullptr);
    }
  }
  struct Case {
    unsigned id;
    const char* tip;
  } cases[] = {{32772, "Delete Records"},   {32773, "Undo Record"},        {32817, "Zoom 100%"},
               {32806, "Zoom In"},          {32816, "Zoom Out"},           {32859, "Main View"},
               {32860, "Node Status View"}, {33045, " Remove group node"}, {57643, "Undo"}};
  for (const Case& c : cases) EXPECT_EQ(Frame().Router().Action(c.id)->toolTip(), c.tip) << c.id;
}

TEST_F(MainFrameTest, StatusBarPanes) {
  struct Case {
    unsigned id;
    const char* text;
  } cases[] = {{59137, "CAP"}, {59138, "NUM"}, {59139, "SCRL"}};
  for (const Case& c : cases) {
    QLabel* pane = Frame().IndicatorPane(c.id);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), c.text);
    // The panes keep their text while they are disabled, so an indicator that is off is greyed
    // instead of blank.
    EXPECT_FALSE(pane->isEnabled());
  }
  EXPECT_EQ(Frame().statusBar()->objectName(), "ctl_59393");
}

TEST_F(MainFrameTest, MenusSwitchBetween402And401) {
  // The titles are read afresh at each call, because switching menus changes the actions in the
  // bar.
  auto titles = [&] {
    QStringList out;
    for (QAction* a : Frame().menuBar()->actions()) out << a->text();
    return out;
  };
  EXPECT_EQ(Frame().CurrentMenuId(), 402u);
  EXPECT_EQ(titles(), (QStringList{"&File", "&View", "Z&lM", "&Nodes", "&Window", "&Help"}));
  // With its documents closed the console has no child window left to supply a menu, so the frame
  // falls back from 402 to the shorter 401.
  app->DocManager().CloseAllDocuments();
  Pump();
  EXPECT_EQ(Frame().CurrentMenuId(), 401u);
  EXPECT_EQ(titles(), (QStringList{"&File", "&View", "&Help"}));
  // Texts and prompts of some entries.
  struct Case {
    unsigned id;
    const char* status;
    const char* tip;
  } cases[] = {
      {32791, "Refresh ZLM Data", "Refresh ZLM Data"},
      {32789, "Disconnect and log out from ZLM", "Disconnect ZLM "},
      {33045, "Removes selected nodes from its groups", " Remove group node"},
      {57634, "Copy the selection and put it on the Clipboard", "Copy"},
  };
  // The actions are looked up in the router by id, so they can be checked even though the bar now
  // shows just three menus.
  for (const Case& c : cases) {
    QAction* action = Frame().Router().Action(c.id);
    EXPECT_EQ(action->statusTip(), c.status) << c.id;
    EXPECT_EQ(action->toolTip(), c.tip) << c.id;
  }
}

TEST_F(MainFrameTest, AcceleratorTable401) {
  struct Case {
    unsigned id;
    QList<QKeySequence> keys;
  } cases[] = {
      {57600, {QKeySequence("Ctrl+N")}},
      {57634, {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}},
      {57637, {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}},
      {57635, {QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}},
      {57643, {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}},
      {32791, {QKeySequence("F5")}},
      {57670, {QKeySequence("F1")}},
      {33053, {QKeySequence("Ctrl+PgDown")}},
      {32792, {QKeySequence("Alt+Return")}},
  };
  // The lists are compared in order. The first key is the one Qt shows beside a menu entry, so
  // Ctrl+C has to come before Ctrl+Ins.
  for (const Case& c : cases) EXPECT_EQ(Frame().Router().Action(c.id)->shortcuts(), c.keys) << c.id;
  // The cases name nine commands; the size also catches an entry added or dropped among the
  // others.
  EXPECT_EQ(MainFrameAccelerators().size(), 23u);
}

// A view that answers the filter question.
class FilterView : public CViewWidget {
 public:
  // The two parameters of each filter question, in order of arrival.
  std::vector<std::pair<uintptr_t, intptr_t>> calls;
  // Every message the view got, the filter questions included, so that a test can count one kind.
  std::vector<unsigned> messages;
  // What the view replies to a filter question: nonzero leaves the combo enabled, 0 disables it at
  // the next idle update.
  intptr_t answer = 1;
  // Each message is recorded before it is handled. The filter question ends here with the set
  // answer, and all others go on to the base class.
  intptr_t WindowProc(unsigned message, uintptr_t w, intptr_t l) override {
    messages.push_back(message);
    if (message == WM_VIEW_FILTER) {
      calls.push_back({w, l});
      return answer;
    }
    return CViewWidget::WindowProc(message, w, l);
  }
};

TEST_F(MainFrameTest, FilterComboAsksTheActiveView) {
  CDocTemplate* tpl = app->DocManager().FindTemplate(404);
  auto* view = new FilterView;
  // The new child becomes the active one, which is why the idle update below puts its question to
  // this view and not to the main tree.
  Frame().CreateChildFrame(tpl, Document(), view);
  QComboBox* combo = Frame().FilterCombo();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->objectName(), "ctl_34021");
  Frame().Router().IdleUpdate();
  ASSERT_FALSE(view->calls.empty());
  // On idle the first parameter is 0 and the second carries the combo itself, so the view can fill
  // it while it answers.
  EXPECT_EQ(view->calls.back(), std::make_pair(uintptr_t{0}, reinterpret_cast<intptr_t>(combo)));
  EXPECT_TRUE(combo->isEnabled());
  view->answer = 0;
  Frame().Router().IdleUpdate();
  EXPECT_FALSE(combo->isEnabled());
  view->calls.clear();
  // The signal is emitted by hand, so the combo needs no entry to choose. A first parameter of 1
  // tells the view of a choice, where 0 was the idle question; clearing the calls before leaves
  // just this one to count.
  emit combo->activated(0);
  ASSERT_EQ(view->calls.size(), 1u);
  EXPECT_EQ(view->calls[0].first, 1u);
}

TEST_F(MainFrameTest, FilterComboInTheMainFrameShowsTheDocumentsFilters) {
  // The main tree's frame hands the combo to the console document.
  Frame().Router().IdleUpdate();
  EXPECT_GT(Frame().FilterCombo()->count(), 0);
  EXPECT_TRUE(Frame().FilterCombo()->isEnabled());
}

TEST_F(MainFrameTest, WorkspaceMessagesReachTheViews) {
  auto* view = new FilterView;
  Frame().CreateChildFrame(app->DocManager().FindTemplate(404), Document(), view);
  CRegistryHive hive;
  Frame().WorkspaceManager()->BuildTree(hive);
  EXPECT_EQ(std::count(view->messages.begin(), view->messages.end(), WM_WORKSPACE_SAVING), 1);
  Frame().WorkspaceManager()->ApplyTree(hive);
  // The view is read again after the tree was applied, so applying must leave this window open as
  // well as tell it once.
  EXPECT_EQ(std::count(view->messages.begin(), view->messages.end(), WM_WORKSPACE_LOADED), 1);
}

TEST_F(MainFrameTest, AboutBoxShowsAddressAndBuild) {
  QString address, build;
  // The handler has to be in place before the box is opened, because ShowAboutBox returns only
  // when the box is closed. The texts are copied out, as the labels may be gone by then.
  shelltest::WhenShown<QDialog>([&](QDialog& dialog) {
    address = FindControl<QLabel>(&dialog, 2091)->text();
    build = FindControl<QLabel>(&dialog, 2002)->text();
    // The longer build text still shows whole.
    for (QLabel* label : dialog.findChildren<QLabel*>())
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    dialog.done(0);
  });
  app->ShowAboutBox();
  EXPECT_TRUE(address.startsWith("Machine Network Address is ")) << address.toStdString();
  EXPECT_FALSE(address.contains("127.0.0.1"));
  // The build number as built, with its commit.
  EXPECT_TRUE(build.endsWith("Build: " + QString::fromStdString(ConsoleBuildText())))
      << build.toStdString();
  // The pattern asks for "03000." and at least five digits, for instance "Build: 03000.00123",
  // whatever text follows.
  EXPECT_TRUE(build.contains(QRegularExpression("Build: 03000\\.[0-9]{5}"))) << build.toStdString();
}

// Stands in for the page opener: it notes the path and reports success, so no help window comes up
// during the test.
struct RecordingOpener : IHelpPageOpener {
  std::vector<std::string> pages;
  bool OpenPage(const std::string& path) override {
    pages.push_back(path);
    return true;
  }
};

TEST_F(MainFrameTest, F1AsksHelpForTheDialogsHelpId) {
  QDir().mkpath(QString::fromStdString(folder + "/help"));
  // Opening for writing creates an empty page, and the temporary object closes it again at the end
  // of the statement.
  QFile(QString::fromStdString(folder + "/help/contents.html")).open(QIODevice::WriteOnly);
  RecordingOpener opener;
  app->Help().SetOpener(&opener);
  QDialog dialog(&Frame());
  dialog.setProperty("helpId", 8u);
  // The label has no help id of its own, so the key pressed on it must find the one set on the
  // dialog around it.
  auto* edit = new QLabel(&dialog);
  dialog.show();
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &f1);
  ASSERT_EQ(opener.pages.size(), 1u);
  // The dialog's id is offset by 0x20000 before the page is looked up: 8 becomes 0x20008.
  EXPECT_EQ(opener.pages[0], app->Help().PageFor(0x20008, CHelpService::HELP_CONTEXT));
  // The opener lives on this test's stack, so the help service has to let go of it before the test
  // returns.
  app->Help().SetOpener(nullptr);
}

TEST_F(MainFrameTest, MainChildFrameCaption) {
  auto* child = qobject_cast<CMainChildFrame*>(Frame().MdiArea()->currentSubWindow());
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->windowTitle().endsWith(" - Main")) << child->windowTitle().toStdString();
  // The frame adds the suffix itself, so callers pass the bare title.
  child->setWindowTitle("Other");
  EXPECT_EQ(child->windowTitle(), "Other - Main");
}

TEST_F(MainFrameTest, IdleTimerArmedFromTheMinutesAndByInput) {
  app->SetIdleDisconnectMinutes(15);
  Frame().OnIdleFilter(false);
  EXPECT_TRUE(idle->armed);
  // Minutes become milliseconds: 15 * 60000 = 900000.
  EXPECT_EQ(idle->lastMs, 15 * 60000);
  const int sets = idle->sets;
  // A mouse move is activity.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // The move goes to a child of the frame, not to the frame itself, so the frame has to notice
  // input meant for its children. Each such input sets the timer once more.
  QCoreApplication::sendEvent(Frame().MdiArea(), &move);
  EXPECT_EQ(idle->sets, sets + 1);
  // A change of the minutes arms the next message with the new time.
  app->SetIdleDisconnectMinutes(5);
  Frame().OnIdleFilter(false);
  EXPECT_EQ(idle->lastMs, 300000);
  // 0 minutes: never armed.
  app->SetIdleDisconnectMinutes(0);
  // With 0 minutes even a passed true must stop the timer that is still running from the 5 minutes
  // before.
  Frame().OnIdleFilter(true);
  EXPECT_FALSE(idle->armed);
  EXPECT_FALSE(Frame().IsIdleTimerArmed());
  const int setsAtZero = idle->sets;
  QCoreApplication::sendEvent(Frame().MdiArea(), &move);
  // Input must not bring the timer back while the minutes are 0.
  EXPECT_EQ(idle->sets, setsAtZero);
}

TEST_F(MainFrameTest, InputInTheConsolesOwnBoxIsNoActivity) {
  app->SetIdleDisconnectMinutes(15);
  Frame().OnIdleFilter(false);
  // Both start at -1, so the check for at least 0 proves that the handler ran. Without it two
  // untouched values would be equal and the test would pass for nothing.
  int setsBefore = -1, setsAfter = -1;
  shelltest::WhenShown<CAppMessageBox>([&](CAppMessageBox& box) {
    setsBefore = idle->sets;
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &move);
    setsAfter = idle->sets;
    box.done(IDOK);
  });
  ShowAppMessage(std::string("Idle?"), MB_OK);
  EXPECT_GE(setsBefore, 0);
  EXPECT_EQ(setsAfter, setsBefore);
}

TEST_F(MainFrameTest, IdleExpiryPromptsOnlyWithAChangeLevelServer) {
  app->SetIdleDisconnectMinutes(10);
  // changeLevel and stay are the inputs: what the document reports and whether the user clicks to
  // stay. prompted and disconnects are the results expected from one expiry.
  struct Case {
    bool changeLevel;
    bool stay;
    bool prompted;
    int disconnects;
  } cases[] = {{false, false, false, 0}, {true, false, true, 1}, {true, true, true, 0}};
  for (const Case& c : cases) {
    int prompts = 0, disconnects = 0;
    // The frame asks these three functions in place of the document, so no connected server is
    // needed and a disconnect is merely counted.
    Frame().SetIdleDocumentAccess({[](CDocument&) { return true; },
                                   [&](CDocument&) { return c.changeLevel; },
                                   [&](CDocument&) { ++disconnects; }});
    // The runner takes the place of showing the dialog and waiting. It drives the countdown by
    // hand and returns the dialog's result, from which the frame decides whether to disconnect.
    Frame().SetCountdownRunner([&](CIdleTimeDisconnectionDlg& dialog) {
      ++prompts;
      EXPECT_EQ(dialog.SecondsLeft(), 30);
      if (c.stay) {
        shelltest::Click(dialog, CIdleTimeDisconnectionDlg::IDC_STAY_CONNECTED);
      } else {
        // Thirty ticks take the count from 30 to 0, where the dialog ends on its own as if nobody
        // had answered.
        for (int i = 0; i < 30; ++i) dialog.Tick();
      }
      return dialog.result();
    });
    const int sets = idle->sets;
    // The handler is called directly, so no time has to pass on the fake timer.
    Frame().OnTimer(CMainFrame::kIdleTimerId);
    EXPECT_EQ(prompts, c.prompted ? 1 : 0);
    EXPECT_EQ(disconnects, c.disconnects);
    // Re-armed one idle period later.
    EXPECT_EQ(idle->sets, sets + 1);
    EXPECT_EQ(idle->lastMs, 600000);
  }
}

TEST_F(MainFrameTest, ConsoleDocumentWithoutServersIsNeverPrompted) {
  app->SetIdleDisconnectMinutes(10);
  int prompts = 0;
  // The comma expression counts the call and returns 0. The document access is left as the frame
  // has it, so the real document, which has no servers here, gives the answer.
  Frame().SetCountdownRunner([&](CIdleTimeDisconnectionDlg&) { return ++prompts, 0; });
  Frame().OnTimer(CMainFrame::kIdleTimerId);
  EXPECT_EQ(prompts, 0);
}

TEST_F(MainFrameTest, CountdownDialogTexts) {
  // The 7 is used for the text alone; the countdown starts at 30 seconds whatever the minutes are.
  CIdleTimeDisconnectionDlg dialog(7, false);
  EXPECT_EQ(dialog.windowTitle(), "Tolvan ZLM Zudozerovozoz");
  EXPECT_EQ(FindControl<QLabel>(&dialog, 2088)->text(), "You have been inactive for 7 minutes.");
  EXPECT_EQ(FindControl<QLabel>(&dialog, 2085)->text(), "30");
  dialog.Tick();
  EXPECT_EQ(FindControl<QLabel>(&dialog, 2085)->text(), "29");
  // Disconnecting at once ends the dialog as accepted with 29 seconds still to go.
  shelltest::Click(dialog, CIdleTimeDisconnectionDlg::IDC_DISCONNECT_NOW);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(MainFrameTest, FirstFullScreenEntryShowsOnlyTheFullScreenBar) {
  Frame().OnViewFullScreen();
  EXPECT_TRUE(Frame().IsFullScreen());
  EXPECT_TRUE(Frame().ToolBar(ID_FULLSCREEN_BAR)->isVisible());
  EXPECT_EQ(Buttons(Frame().ToolBar(ID_FULLSCREEN_BAR)), std::vector<unsigned>{32850});
  EXPECT_FALSE(Frame().ToolBar(59398)->isVisible());
  // The same command leaves full screen again, and the bars hidden on entry have to come back.
  Frame().OnViewFullScreen();
  EXPECT_FALSE(Frame().IsFullScreen());
  EXPECT_TRUE(Frame().ToolBar(59398)->isVisible());
  EXPECT_FALSE(Frame().ToolBar(ID_FULLSCREEN_BAR)->isVisible());
}

TEST_F(MainFrameTest, TraceLevelsReReadOn1224) {
  // The message is handled before the call returns, so the count can be read on the next line.
  SendWindowMessage(&Frame(), TN_DBG_MSG_GET_REGISTRY_LEVEL);
  EXPECT_EQ(Frame().TraceLevelReloads(), 1);
  // A change below the trace-level key reaches the frame through the watcher.
  CXRRegistry key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\RLX\\Debug\\user\\TnAdmin\\Main"));
  key.WriteDword("DebugLevel", 3);
  // The watcher reports through the event loop at a time of its own, so the loop polls in steps of
  // 10 ms. It gives up after 500 steps, about 5 seconds, and ends early once the second reload is
  // seen.
  for (int i = 0; i < 500 && Frame().TraceLevelReloads() < 2; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Creating the key and writing the value may be reported separately, so more than two reloads
  // are accepted.
  EXPECT_GE(Frame().TraceLevelReloads(), 2);
}

TEST_F(MainFrameTest, ClosingSavesTheWorkspaceInRegistryMode) {
  ASSERT_TRUE(Frame().close());
  // No workspace was named, so the save goes under the default name.
  EXPECT_TRUE(
      RegKeyExists(RegHive::CurrentUser, app->GetProfileKey() + "\\Workspace Store\\My Workspace"));
  EXPECT_EQ(app->DocManager().GetOpenDocumentCount(), 0u);
  EXPECT_FALSE(app->IsClosingAfterWorkspaceSave());
}

TEST_F(MainFrameTest, ClosingInFileModeSavesInTheCurrentFolder) {
  app->SetWorkspaceRegistryMode(false);
  const QString old = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(folder));
  // The result is kept and checked only after the folder is restored. A failed assertion leaves
  // the test at once, and later tests would then run in the wrong current folder.
  const bool closed = Frame().close();
  QDir::setCurrent(old);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/My Workspace.tnw")));
}

TEST_F(MainFrameTest, RefusedDocumentKeepsTheConsoleOpen) {
  zlmtest::FakeUserInteraction user;
  user.ScriptAnswers({IDCANCEL});
  // The modified document makes the close ask the user, and the scripted Cancel refuses it.
  Document()->SetModifiedFlag(true);
  EXPECT_FALSE(Frame().close());
  // The workspace must not be stored by a close that was refused.
  EXPECT_FALSE(
      RegKeyExists(RegHive::CurrentUser, app->GetProfileKey() + "\\Workspace Store\\My Workspace"));
  // Cleared so that a later close has no changes to ask about.
  Document()->SetModifiedFlag(false);
}

TEST_F(MainFrameTest, SaveOnExitOffSavesNothing) {
  SetProfile("Workspaces", "SaveOnExit", 0);
  ASSERT_TRUE(Frame().close());
  // The parent key is checked, so a workspace saved under any name would be noticed.
  EXPECT_FALSE(RegKeyExists(RegHive::CurrentUser, app->GetProfileKey() + "\\Workspace Store"));
}

TEST_F(MainFrameTest, DroppedWorkspaceByItsExtension) {
  // Only the last extension counts: this name contains ".tnw" but ends in ".tna", so the mode
  // stays as it was.
  Frame().OnDropFiles({QString::fromStdString(folder + "/not.tnw.tna")});
  EXPECT_EQ(Profile("Workspaces", "RegistryMode", 1), 1u);
  // The extension matches in any case, and the switch to file mode happens even though no such
  // file was created. Both the profile and the manager have to show it.
  Frame().OnDropFiles({QString::fromStdString(folder + "/Missing.TnW")});
  EXPECT_EQ(Profile("Workspaces", "RegistryMode", 1), 0u);
  EXPECT_FALSE(Frame().WorkspaceManager()->IsRegistryMode());
}

TEST_F(MainFrameTest, WindowsAndServerAddressInTheWorkspace) {
  auto* child = qobject_cast<CBaseChildFrame*>(Frame().MdiArea()->currentSubWindow());
  ASSERT_NE(child, nullptr);
  // The address travels as a dynamic property of the child window, which BuildTree stores as the
  // window's "Server Address".
  child->setProperty("serverAddress", QStringLiteral("127.0.0.2"));
  CRegistryHive hive;
  Frame().WorkspaceManager()->BuildTree(hive);
  const auto* window = hive.Find("WorkState_v1_1\\Windows\\Window0");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CRegistryHive::FindValue(*window, "Template")->dword, 402u);
  EXPECT_EQ(CRegistryHive::FindValue(*window, "Server Address")->text, "127.0.0.2");
  ASSERT_NE(hive.Find("WorkState_v1_1\\MainFrame\\Buttons"), nullptr);
  // Customised buttons come back with the workspace.
  Frame().SetBarButtons(59399, {57664, 0, 33076});
  CRegistryHive custom;
  Frame().WorkspaceManager()->BuildTree(custom);
  // The bar is changed after the save, so the three entries checked below can come only from the
  // tree, not from what was left in place.
  Frame().SetBarButtons(59399, {57664});
  Frame().WorkspaceManager()->ApplyTree(custom);
  EXPECT_EQ(Frame().BarButtons(59399), (std::vector<unsigned>{57664, 0, 33076}));
}

TEST_F(MainFrameTest, WorkspaceCommandsSaveAsOpenAndRecent) {
  std::string next = "Evening";
  // The chooser holds `next` by reference, so assigning to it changes the answer to the following
  // command.
  Frame().SetWorkspaceChooser([&](bool) { return next; });
  ASSERT_TRUE(Frame().Router().Execute(43013));
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), "Evening");
  Frame().Router().UpdateCommand(ID_FIRST_RECENT_WORKSPACE);
  EXPECT_EQ(Frame().Router().Action(ID_FIRST_RECENT_WORKSPACE)->text(), "&1 Evening");
  // This command drops the current name, so the open that follows has to set it again.
  Frame().Router().Execute(43012);
  EXPECT_TRUE(Frame().WorkspaceManager()->CurrentWorkspace().empty());
  ASSERT_TRUE(Frame().Router().Execute(43008));
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), "Evening");
  // An empty answer counts as cancel and leaves the current workspace as it is.
  next.clear();  // cancelled
  Frame().Router().Execute(43008);
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), "Evening");
}

// Save Workspace Now without a name asks for a file in file mode; the registry's has one.
TEST_F(MainFrameTest, SaveWorkspaceNowAsksForAFileWithoutAName) {
  app->SetWorkspaceRegistryMode(false);
  // One entry for each question, holding the flag it came with, so the size tells how often the
  // user was asked.
  std::vector<bool> asked;
  std::string next;
  Frame().SetWorkspaceChooser([&](bool saveAs) {
    asked.push_back(saveAs);
    return next;
  });
  // Execute returns true even for a cancelled save: it reports that the command was handled, not
  // that a file was written.
  ASSERT_TRUE(Frame().Router().Execute(43009));  // cancelled: nothing saved
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_TRUE(Frame().WorkspaceManager()->CurrentWorkspace().empty());
  next = folder + "/Morning.tnw";
  ASSERT_TRUE(Frame().Router().Execute(43009));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(next)));
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), next);
  ASSERT_TRUE(Frame().Router().Execute(43009));  // named now: saved without asking
  EXPECT_EQ(asked.size(), 2u);
  app->SetWorkspaceRegistryMode(true);
  // In registry mode the file's path is no longer used as the name; the save goes to the default
  // workspace without a question.
  ASSERT_TRUE(Frame().Router().Execute(43009));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), "My Workspace");
}

// The recent-workspace menu shows every workspace it keeps, newest first, and opens each.
TEST_F(MainFrameTest, RecentWorkspacesMenuShowsAllFour) {
  // A null menu is accepted and gives null, so the two lookups can be nested and one check
  // afterwards covers a miss at either level.
  auto sub = [](QMenu* menu, const QString& title) -> QMenu* {
    for (QAction* a : menu ? menu->actions() : QList<QAction*>{})
      if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
  };
  QMenu* file = nullptr;
  for (QAction* a : Frame().menuBar()->actions())
    if (a->text() == "&File") file = a->menu();
  QMenu* recent = sub(sub(file, "&Workspaces"), "&Recent Workspaces");
  ASSERT_NE(recent, nullptr);
  auto shown = [&] {
    // The entries are brought up to date when the menu is about to open, so the signal is emitted
    // before they are read. Unused entries are hidden and left out of the result.
    emit recent->aboutToShow();
    std::vector<std::pair<unsigned, QString>> out;
    for (QAction* a : recent->actions())
      if (a->isVisible()) out.emplace_back(CCommandRouter::CommandId(a), a->text());
    return out;
  };
  using Items = std::vector<std::pair<unsigned, QString>>;
  // With nothing saved yet the first entry stays visible as a disabled placeholder.
  EXPECT_EQ(shown(), (Items{{ID_FIRST_RECENT_WORKSPACE, "Recent Workspace"}}));
  EXPECT_FALSE(recent->actions().first()->isEnabled());
  // Five names go into a list of four, so "One", the oldest, drops out.
  for (const char* name : {"One", "Two", "Three", "Four", "Five"})
    ASSERT_TRUE(Frame().WorkspaceManager()->SaveWorkspace(name));
  EXPECT_EQ(
      shown(),
      (Items{{43031, "&1 Five"}, {43032, "&2 Four"}, {43033, "&3 Three"}, {43034, "&4 Two"}}));
  // The third entry is "Three". Opening it moves it to the front, "Five" and "Four" shift down by
  // one and "Two" keeps its place.
  ASSERT_TRUE(Frame().Router().Execute(43033));
  EXPECT_EQ(Frame().WorkspaceManager()->CurrentWorkspace(), "Three");
  EXPECT_EQ(
      shown(),
      (Items{{43031, "&1 Three"}, {43032, "&2 Five"}, {43033, "&3 Four"}, {43034, "&4 Two"}}));
}

// Print Setup shows the page setup of the session's printer.
TEST_F(MainFrameTest, PrintSetupShowsThePageSetup) {
  bool shown = false;
  shelltest::WhenShown<QPageSetupDialog>([&](QPageSetupDialog& dialog) {
    // The flag proves that the dialog came up, which the return value of Execute alone does not
    // tell.
    shown = true;
    dialog.reject();
  });
  EXPECT_TRUE(Frame().Router().Execute(57606));
  EXPECT_TRUE(shown);
}

TEST_F(MainFrameTest, CustomizeShowsHidesAndEditsBars) {
  CustomizeDialog dialog(Frame());
  dialog.SetBarVisible(59399, true);
  EXPECT_TRUE(Frame().ToolBar(59399)->isVisible());
  dialog.AddButton(5, 33076);  // "Help"
  EXPECT_EQ(Frame().BarButtons(59399), (std::vector<unsigned>{57664, 33076}));
  // The second argument is a position here, while AddButton takes a command id. Removing position
  // 0 takes out 57664 and leaves 33076.
  dialog.RemoveButton(5, 0);
  EXPECT_EQ(Frame().BarButtons(59399), std::vector<unsigned>{33076});
  EXPECT_EQ(ButtonCategories().size(), 6u);
  EXPECT_STREQ(ButtonCategories()[3].name, "ZLM ");
}

TEST_F(MainFrameTest, MarqueeTogglesOnCtrlClick) {
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                    Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(Frame().statusBar(), &click);
  EXPECT_TRUE(Frame().IsMarqueeRunning());
  // The indicator panes give way to the marquee while it runs.
  EXPECT_FALSE(Frame().IndicatorPane(59137)->isVisible());
  QCoreApplication::sendEvent(Frame().statusBar(), &click);
  EXPECT_FALSE(Frame().IsMarqueeRunning());
}

}  // namespace

namespace {

// The server's window of that name through the document; true when it is then the active one.
bool OpenServerView(CAdminDoc& doc, CKernelData* server, const std::string& name) {
  // The active frame is asked for through the view host after the call. The result is false
  // without a host, with a window of another kind in front, or with one of another server. The
  // name is not compared, so callers check the title where it matters.
  doc.OpenServerView(server, name);
  IConsoleViewHost* host = CAdminDoc::GetViewHost();
  auto* frame = host ? dynamic_cast<CGatekeeperChildFrame*>(host->GetActiveFrame()) : nullptr;
  return frame && frame->GetKernelData() == server;
}

// Two table windows of a server saved in a workspace come back bound to that server.
TEST_F(MainFrameTest, AWorkspaceReopensWindowsOfOneKindOnTwoServersEachOnItsOwn) {
  auto* doc = dynamic_cast<CAdminDoc*>(Document());
  ASSERT_NE(doc, nullptr);
  std::vector<CKernelData*> servers;
  for (const char* address : {"127.0.0.2", "127.0.0.3"})
    servers.push_back(AddServer(*doc, address, std::string("ZLM ") + address));
  // Both windows have the same name, so the second call succeeds only if it opens a window for the
  // second server instead of raising the first one's.
  for (CKernelData* server : servers) ASSERT_TRUE(OpenServerView(*doc, server, "LDAP Servers"));
  Pump();
  CRegistryHive hive;
  Frame().WorkspaceManager()->BuildTree(hive);
  // Closed after the save, so the windows found later must have been made by ApplyTree.
  CloseTableWindows();

  Frame().WorkspaceManager()->ApplyTree(hive);
  Pump();
  for (CKernelData* server : servers) {
    SCOPED_TRACE(server->GetSysName());
    // Exactly one frame for each server: both windows bound to the same server would show up here
    // as 2 and 0.
    ASSERT_EQ(server->Frames().size(), 1u);
    auto* frame = dynamic_cast<CGatekeeperChildFrame*>(server->Frames()[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "LDAP Servers");
    EXPECT_TRUE(frame->windowTitle().contains(QString::fromStdString(server->GetSysName())));
    auto* view = dynamic_cast<CBaseTableView*>(frame->View());
    ASSERT_NE(view, nullptr);
    // The frame and its view each know a server, and both have to be bound again.
    EXPECT_EQ(view->GetServer(), server);
  }
  // Choosing the window again brings the restored one to the front.
  ASSERT_TRUE(OpenServerView(*doc, servers[1], "LDAP Servers"));
  Pump();
  // Still one frame, so the restored window was raised and no second one was opened.
  EXPECT_EQ(servers[1]->Frames().size(), 1u);
  EXPECT_EQ(Frame().MdiArea()->activeSubWindow(),
            dynamic_cast<CGatekeeperChildFrame*>(servers[1]->Frames()[0]));
  CloseTableWindows();
}

TEST_F(MainFrameTest, AnActiveTableWindowShowsItsTemplatesMenu) {
  auto* doc = dynamic_cast<CAdminDoc*>(Document());
  ASSERT_NE(doc, nullptr);
  CKernelData* server = AddServer(*doc, "127.0.0.2");
  auto menuTitles = [&] {
    QStringList out;
    for (QAction* a : Frame().menuBar()->actions()) out << a->text();
    return out;
  };
  // Walks two levels down by title and leaves out separators. A missing popup gives an empty list,
  // which fails the comparison instead of crashing.
  auto viewsEntries = [&] {
    // The "&Views" popup of the "&View" menu.
    QStringList out;
    for (QAction* a : Frame().menuBar()->actions())
      if (a->text() == "&View" && a->menu())
        for (QAction* sub : a->menu()->actions())
          if (sub->text() == "&Views" && sub->menu())
            for (QAction* entry : sub->menu()->actions())
              if (!entry->isSeparator()) out << entry->text();
    return out;
  };
  const QStringList tableMenus{"&File", "&Edit", "&View", "F&ormat", "Z&lM", "&Window", "&Help"};
  // Each window's own entry is absent from its "&Views" list: menu 406 has no "LDAP Servers" and
  // 403 no "&Login Status".
  const struct {
    const char* view;
    unsigned menu;
    QStringList views;
  } cases[] = {
      {"Login Status",
       403,
       {"Mitel &PBX", "Sonora &PBX", "&Main", "&Node Status", "Event Lo&g", "L&DAP Servers",
        "&Parapet Servers"}},
      {"LDAP Servers",
       406,
       {"Mitel &PBX", "Sonora &PBX", "&Main", "&Node Status", "&Login Status", "Event Lo&g"}},
      {"Mitel PBX", 408, {"&Main", "&Node Status", "&Login Status", "Event Lo&g"}},
      {"Sonora", 409, {"&Main", "&Node Status", "&Login Status", "Event Lo&g"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    // The windows of earlier rounds stay open, so the menu has to follow the active window and not
    // just the set of open ones.
    ASSERT_TRUE(OpenServerView(*doc, server, c.view));
    Pump();
    EXPECT_EQ(Frame().CurrentMenuId(), c.menu);
    EXPECT_EQ(menuTitles(), tableMenus);
    EXPECT_EQ(viewsEntries(), c.views);
  }
  // The Parapet window has no menu of its own: the main window's.
  ASSERT_TRUE(OpenServerView(*doc, server, "Parapet Servers"));
  Pump();
  EXPECT_EQ(Frame().CurrentMenuId(), 401u);
  // Back on the main view: its own menu again.
  for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
    if (!qobject_cast<CGatekeeperChildFrame*>(sub)) Frame().MdiArea()->setActiveSubWindow(sub);
  Pump();
  EXPECT_EQ(Frame().CurrentMenuId(), 402u);
  CloseTableWindows();
}

TEST_F(MainFrameTest, AWorkspaceWithTwoTableWindowsReopensThemOnTheirServer) {
  auto* doc = dynamic_cast<CAdminDoc*>(Document());
  ASSERT_NE(doc, nullptr);
  CKernelData* server = AddServer(*doc, "127.0.0.2", "ZLM One");
  ASSERT_TRUE(OpenServerView(*doc, server, "Login Status"));
  ASSERT_TRUE(OpenServerView(*doc, server, "LDAP Servers"));
  Pump();
  EXPECT_EQ(server->Frames().size(), 2u);
  CRegistryHive hive;
  Frame().WorkspaceManager()->BuildTree(hive);
  CloseTableWindows();
  // This holds right after the close only because CloseTableWindows has already delivered the
  // pending deletions.
  ASSERT_TRUE(server->Frames().empty());

  Frame().WorkspaceManager()->ApplyTree(hive);
  Pump();
  std::vector<std::string> titles;
  for (IDocumentUpdateTarget* target : server->Frames())
    if (auto* frame = dynamic_cast<CGatekeeperChildFrame*>(target))
      titles.push_back(frame->GetTitle());
  // The order in which the windows are reopened is not part of the check, so the titles are sorted
  // before they are compared.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"LDAP Servers", "Login Status"}));
  // subWindowList returns a copy, so closing a frame inside the loop does not disturb the
  // iteration.
  for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
    if (auto* frame = qobject_cast<CGatekeeperChildFrame*>(sub)) {
      EXPECT_EQ(frame->GetKernelData(), server);
      // The caption joins the server's name and its address in brackets.
      EXPECT_TRUE(frame->windowTitle().contains("ZLM One (127.0.0.2)"));
      frame->CloseWithoutAsking();
    }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
