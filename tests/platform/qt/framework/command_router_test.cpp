/*
 * Drives the command router through a real main frame with a document, a view and MDI child
 * windows, and checks who runs a command, when its action is enabled, and what menus, toolbars and
 * shortcuts the static tables produce. A command is tried along the route view, document, child
 * frame, main frame, application, and the handlers leave a trace in a shared log or a counter that
 * the test reads back. The fixture registers strings and tables before it loads the frame, then
 * opens one child, so its tests start with a complete route. Two plain tests at the end of the
 * middle part need no window: they check text placeholders and the message numbers.
 */
#include "CBaseChildFrame.h"
#include "CCommandRouter.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CMainFrameBase.h"
#include "CMenuBuilder.h"
#include "CViewWidget.h"
#include "ConsoleStrings.h"
#include "MenuTables.h"
#include "ResourceStrings.h"
#include "WindowMessageEvent.h"
#include "util/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned kFrameMenu = 9001;
constexpr unsigned kChildMenu = 9002;
constexpr unsigned kContextMenu = 9003;
// Same number as kFrameMenu: menus and accelerators are registered through separate calls, and
// LoadFrame is given both numbers.
constexpr unsigned kAccel = 9001;

// The nesting is flat: each MenuEnd closes the innermost open MenuPopup. "Recent &Files" therefore
// sits inside "&File", which ends up with five entries: New, Open, a separator, the submenu and
// Exit. The trailing blank in "&ZLM " is part of the title and is compared as such.
const MenuEntry kFrameMenuTable[] = {
    MenuPopup("&File"),
    MenuItem(57600, "&New\tCtrl+N"),
    MenuItem(57601, "&Open...\tCtrl+O"),
    MenuSeparator(),
    MenuPopup("Recent &Files"),
    MenuItem(57616, "Recent File"),
    MenuEnd(),
    MenuItem(57665, "E&xit"),
    MenuEnd(),
    MenuPopup("&ZLM "),
    MenuItem(32787, "Login To &New ZLM..."),
    MenuEnd(),
};
// Used while a child of the fixture's template is active. "&Window" has to stay the third popup,
// because the menu-show test fetches it by index 2.
const MenuEntry kChildMenuTable[] = {
    MenuPopup("&File"),   MenuItem(57600, "&New\tCtrl+N"), MenuEnd(),
    MenuPopup("&Nodes"),  MenuItem(32798, "&Delete\tDel"), MenuEnd(),
    MenuPopup("&Window"), MenuItem(57650, "&Cascade"),     MenuEnd(),
};
// BuildPopup picks one of these popups by its zero-based position: 0 is Server, 1 is Node, 2 is
// Calls, and 3 is past the end and yields null.
const MenuEntry kContextMenuTable[] = {
    MenuPopup("Server"),
    MenuItem(32790, "&Connect"),
    MenuEnd(),
    MenuPopup("Node"),
    MenuItem(32798, "&Delete\tDel"),
    MenuSeparator(),
    MenuItem(32811, "&Properties..."),
    MenuEnd(),
    MenuPopup("Calls"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};
// Command 32787 has two keys, and their order here is the order expected from shortcuts(): Ctrl+L,
// then F5. Its menu text names no key, so both can only come from this table.
const AccelEntry kAccelTable[] = {
    {57600, "Ctrl+N"}, {57601, "Ctrl+O"}, {32798, "Del"}, {32787, "Ctrl+L"}, {32787, "F5"},
};
// The part before the line break becomes the status tip, the part after it the tool tip.
const StringEntry kPrompts[] = {
    {32787, "Log in to another ZLM server\nLogin"},
    {32798, "Delete the selected nodes\nDelete"},
};

// A command target outside the window classes that logs "name:id" for the commands it was told to
// handle. It keeps a reference to the log, so the vector must outlive it.
class RecordingTarget : public CCmdTarget {
 public:
  RecordingTarget(std::string name, std::vector<std::string>& log)
      : m_name(std::move(name)), m_log(log) {}
  // The handler captures this, so the target must stay where it is for as long as the command can
  // be routed to it.
  void Handle(unsigned id) {
    OnCommand(id, [this, id] { m_log.push_back(m_name + ":" + std::to_string(id)); });
  }
  std::string m_name;
  std::vector<std::string>& m_log;
};

class TestDoc : public CDocument {};

class TestView : public CViewWidget {
 public:
  // Records the message, then answers. The answer to WM_VIEW_QUERY_CLOSE is built from wParam, so
  // that 2 gives 42 and one comparison proves that both the argument and the result get through.
  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t) override {
    received.push_back(message);
    return message == WM_VIEW_QUERY_CLOSE ? 40 + intptr_t(wParam) : 0;
  }
  // The route starts with whatever this returns. While part is set, the view's own handlers are
  // out of the route.
  CCmdTarget* CommandTarget() override { return part ? part : this; }
  std::vector<unsigned> received;
  CCmdTarget* part = nullptr;  // a part that takes the view's commands (a current tab)
};

class RouterTest : public ::testing::Test {
 protected:
  // The order matters: the tables must be registered before LoadFrame and the child frame look up
  // their menus by number, and the template must exist before it can create the document that the
  // child frame shows.
  void SetUp() override {
    RegisterConsoleStrings();
    CStringTable::Instance().Add(kPrompts, std::size(kPrompts));
    CMenuTables::RegisterMenu(kFrameMenu, kFrameMenuTable);
    CMenuTables::RegisterMenu(kChildMenu, kChildMenuTable);
    CMenuTables::RegisterMenu(kContextMenu, kContextMenuTable);
    CMenuTables::RegisterAccelerators(kAccel, kAccelTable);
    tpl = std::make_unique<CDocTemplate>(
        402, "Main View", [] { return std::make_unique<TestDoc>(); }, kChildMenu, kAccel, 402);
    frame = std::make_unique<CMainFrameBase>();
    frame->LoadFrame(kFrameMenu, kAccel);
    frame->SetApplicationTarget(&app);
    doc = tpl->CreateNewDocument();
    // Handed to the child frame as a raw pointer; the fixture does not delete the view, the child
    // or the document itself.
    view = new TestView;
    child = frame->CreateChildFrame(tpl.get(), doc, view);
  }
  // The frame goes first, because its child windows were created from the template and show a
  // document that the template lists.
  void TearDown() override {
    frame.reset();
    tpl.reset();
  }

  // Declared before app, which binds a reference to it on construction and is destroyed before it.
  std::vector<std::string> log;
  RecordingTarget app{"app", log};
  std::unique_ptr<CDocTemplate> tpl;
  std::unique_ptr<CMainFrameBase> frame;
  CDocument* doc = nullptr;
  TestView* view = nullptr;
  CBaseChildFrame* child = nullptr;
};

// Each case takes one more target off the front of the route. 40003, for example, has handlers in
// the child, the main frame and the application, and only "child:40003" may be logged. 40006 has
// none, so its action must be disabled and triggering it must log nothing.
TEST_F(RouterTest, FirstHandlerOnTheRouteWinsAndNoHandlerMeansDisabled) {
  // Which targets handle the command -> who runs it.
  struct Case {
    unsigned id;
    bool view, doc, child, main, app;
    const char* winner;
  } cases[] = {
      {40001, true, true, true, true, true, "view"},
      {40002, false, true, true, true, true, "doc"},
      {40003, false, false, true, true, true, "child"},
      {40004, false, false, false, true, true, "main"},
      {40005, false, false, false, false, true, "app"},
      {40006, false, false, false, false, false, nullptr},
  };
  RecordingTarget viewLog{"view", log}, docLog{"doc", log}, childLog{"child", log},
      mainLog{"main", log};
  for (const Case& c : cases) {
    // The id is copied into the handler, since the handler outlives the loop variable c.
    if (c.view)
      view->OnCommand(c.id, [this, id = c.id] { log.push_back("view:" + std::to_string(id)); });
    if (c.doc)
      doc->OnCommand(c.id, [this, id = c.id] { log.push_back("doc:" + std::to_string(id)); });
    if (c.child)
      child->OnCommand(c.id, [this, id = c.id] { log.push_back("child:" + std::to_string(id)); });
    if (c.main)
      frame->OnCommand(c.id, [this, id = c.id] { log.push_back("main:" + std::to_string(id)); });
    if (c.app) app.Handle(c.id);
  }
  CCommandRouter& router = frame->Router();
  for (const Case& c : cases) {
    log.clear();
    QAction* action = router.Action(c.id);
    EXPECT_EQ(router.UpdateCommand(c.id), c.winner != nullptr) << c.id;
    EXPECT_EQ(action->isEnabled(), c.winner != nullptr) << c.id;
    action->trigger();
    if (c.winner) {
      EXPECT_EQ(log, std::vector<std::string>{std::string(c.winner) + ":" + std::to_string(c.id)});
    } else {
      EXPECT_TRUE(log.empty()) << c.id;
    }
  }

  // Without a child window the route is the main frame, then the application.
  child->close();
  // Lets the events that follow the close run before the active child is asked for.
  QApplication::processEvents();
  ASSERT_EQ(frame->ActiveChildFrame(), nullptr);
  log.clear();
  // The document ran 40002 in the loop above. With it and the child gone, the next handler in line
  // is the main frame's, and the application's still stays silent.
  EXPECT_TRUE(router.RouteCommand(40002));
  EXPECT_EQ(log, std::vector<std::string>{"main:40002"});
}

// Both the view and its part handle 40020, so the log shows which of them stands at the front of
// the route.
TEST_F(RouterTest, AViewsCommandsGoToThePartItNames) {
  RecordingTarget part{"part", log};
  part.Handle(40020);
  view->OnCommand(40020, [this] { log.push_back("view:40020"); });
  doc->OnCommand(40021, [this] { log.push_back("doc:40021"); });
  view->part = &part;
  CCommandRouter& router = frame->Router();
  EXPECT_EQ(router.CurrentRoute().targets[0], &part);
  EXPECT_TRUE(router.Execute(40020));
  EXPECT_TRUE(router.Execute(40021));  // the document still follows
  EXPECT_EQ(log, (std::vector<std::string>{"part:40020", "doc:40021"}));
  // Besides restoring the view's own handlers, this drops the pointer to a local object before the
  // test ends.
  view->part = nullptr;
  log.clear();
  EXPECT_TRUE(router.Execute(40020));
  EXPECT_EQ(log, std::vector<std::string>{"view:40020"});
}

// The two commands cover both arrangements. For 41000 the update handler lies at the far end of
// the route and still vetoes a command handled by the view; for 41001 it comes earlier than the
// command handler.
TEST_F(RouterTest, UpdateHandlersAreAskedAlongTheWholeRouteBeforeCommandHandlers) {
  CCommandRouter& router = frame->Router();
  bool appAllows = false;
  view->OnCommand(41000, [this] { log.push_back("view"); });
  app.OnUpdateCommand(41000, [&](CCmdUI& ui) { ui.Enable(appAllows); });
  doc->OnUpdateCommand(41001, [](CCmdUI& ui) { ui.SetCheck(1); });  // enabled, checked
  frame->OnCommand(41001, [this] { log.push_back("main"); });

  QAction* checked = router.Action(41001);
  // Execute asks the update handler first and returns false when that disables the command, so the
  // view's handler never runs.
  EXPECT_FALSE(router.Execute(41000));
  EXPECT_TRUE(log.empty());
  appAllows = true;
  EXPECT_TRUE(router.Execute(41000));
  EXPECT_TRUE(router.Execute(41001));
  EXPECT_EQ(log, (std::vector<std::string>{"view", "main"}));
  // No idle pass was requested here: the check mark comes from the update that Execute makes
  // before running the command.
  EXPECT_TRUE(checked->isChecked());
}

TEST_F(RouterTest, CommandDisabledAfterTheLastIdleUpdateDoesNotRunFromItsShortcut) {
  bool enabled = true;
  int runs = 0;
  doc->OnCommand(32787, [&] { ++runs; });
  doc->OnUpdateCommand(32787, [&](CCmdUI& ui) { ui.Enable(enabled); });
  CCommandRouter& router = frame->Router();
  frame->show();
  frame->activateWindow();
  // Key shortcuts only fire in the active window, so the test waits for the activation before it
  // sends keys.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

  router.IdleUpdate();
  QAction* action = router.FindAction(32787);
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isEnabled());
  QTest::keyClick(frame.get(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(runs, 1);

  enabled = false;  // no idle pass since: the action still looks enabled
  EXPECT_TRUE(action->isEnabled());
  QTest::keyClick(frame.get(), Qt::Key_F5);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(action->isEnabled());  // the check before running updated it

  enabled = true;
  // Needed before the next key: the refused F5 left the action disabled, and Qt does not fire the
  // shortcut of a disabled action, so setting the flag alone would change nothing.
  router.IdleUpdate();
  QTest::keyClick(frame.get(), Qt::Key_F5);
  EXPECT_EQ(runs, 2);
}

TEST_F(RouterTest, IdleTimerAndMenuShowRunTheUpdateHandlers) {
  bool enabled = false;
  doc->OnCommand(57600, [] {});
  doc->OnUpdateCommand(57600, [&](CCmdUI& ui) { ui.Enable(enabled); });
  CCommandRouter& router = frame->Router();
  // FindAction returns null for a command that has no action yet, hence the assertion before it is
  // used.
  QAction* action = router.FindAction(57600);
  ASSERT_NE(action, nullptr);
  router.IdleUpdate();
  EXPECT_FALSE(action->isEnabled());
  enabled = true;
  // From here the timer has to make the pass: nothing calls IdleUpdate after the flag was
  // switched. The wait below ends as soon as the action is enabled; the minute is only its upper
  // limit.
  router.SetIdleInterval(5);
  QTRY_VERIFY_WITH_TIMEOUT(action->isEnabled(), 60000);

  // A command on no toolbar or key is updated when its menu is about to show.
  bool cascadeEnabled = true;
  frame->OnUpdateCommand(57650, [&](CCmdUI& ui) { ui.Enable(cascadeEnabled); });
  // The child is active, so the menu bar is the one from kChildMenuTable and index 2 is "&Window".
  QMenu* window = frame->menuBar()->actions().at(2)->menu();
  ASSERT_NE(window, nullptr);
  // Still disabled although cascadeEnabled is true: the passes so far have not asked this
  // command's update handler.
  EXPECT_FALSE(router.FindAction(57650)->isEnabled());
  emit window->aboutToShow();
  EXPECT_TRUE(router.FindAction(57650)->isEnabled());
  cascadeEnabled = false;
  emit window->aboutToShow();
  EXPECT_FALSE(router.FindAction(57650)->isEnabled());
}

TEST_F(RouterTest, MenuTablesComeOutWithIdsShortcutsStatusTipsAndToolTips) {
  CCommandRouter& router = frame->Router();
  // Builds a second set of menus beside the frame's own. The commands in it must still use the
  // router's existing actions, which the loop below checks by pointer.
  QList<QMenu*> menus = CMenuBuilder::BuildMenuBar(kFrameMenu, router, frame.get());
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->title(), "&File");
  EXPECT_EQ(menus[1]->title(), "&ZLM ");
  const QList<QAction*> file = menus[0]->actions();
  ASSERT_EQ(file.size(), 5);
  // Id 0 marks entries that carry no command, here the separator and the submenu. Their tips are
  // not compared.
  struct Item {
    unsigned id;
    const char* text;
    const char* shortcut;
    const char* statusTip;
    const char* toolTip;
  } items[] = {
      {57600, "&New\tCtrl+N", "Ctrl+N", "Start a new, empty configuration", "New"},
      {57601, "&Open...\tCtrl+O", "Ctrl+O", "Open a saved configuration file", "Open"},
      {0, "", "", "", ""},
      {0, "Recent &Files", "", "", ""},
      {57665, "E&xit", "", "Close the console, offering to save changes", "Exit"},
  };
  for (int i = 0; i < file.size(); ++i) {
    const Item& item = items[i];
    EXPECT_EQ(CCommandRouter::CommandId(file[i]), item.id) << i;
    EXPECT_EQ(file[i]->text(), QString::fromUtf8(item.text)) << i;
    // An entry without a key expects an empty sequence, so Exit must not have picked up a shortcut
    // from anywhere.
    EXPECT_EQ(file[i]->shortcut(), QKeySequence(QString::fromUtf8(item.shortcut))) << i;
    if (item.id) {
      EXPECT_EQ(file[i]->statusTip(), QString::fromUtf8(item.statusTip)) << i;
      EXPECT_EQ(file[i]->toolTip(), QString::fromUtf8(item.toolTip)) << i;
      EXPECT_EQ(file[i], router.FindAction(item.id)) << "one action per command id";
    }
  }
  EXPECT_TRUE(file[2]->isSeparator());
  ASSERT_NE(file[3]->menu(), nullptr);
  EXPECT_EQ(CCommandRouter::CommandId(file[3]->menu()->actions().at(0)), 57616u);

  QAction* login = menus[1]->actions().at(0);
  EXPECT_EQ(login->text(), "Login To &New ZLM...");
  EXPECT_EQ(login->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+L"), QKeySequence("F5")}));
  EXPECT_EQ(login->statusTip(), "Log in to another ZLM server");
  EXPECT_EQ(login->toolTip(), "Login");

  QMenu* node = CMenuBuilder::BuildPopup(kContextMenu, 1, router, frame.get());
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->actions().size(), 3);
  EXPECT_EQ(CCommandRouter::CommandId(node->actions()[0]), 32798u);
  EXPECT_EQ(node->actions()[0]->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(node->actions()[0]->toolTip(), "Delete");
  EXPECT_TRUE(node->actions()[1]->isSeparator());
  EXPECT_EQ(CCommandRouter::CommandId(node->actions()[2]), 32811u);
  EXPECT_EQ(CMenuBuilder::BuildPopup(kContextMenu, 3, router, frame.get()), nullptr);

  // A command named differently in a context menu keeps its id, enabling and handler.
  int hangUps = 0;
  bool allowed = false;
  doc->OnCommand(33082, [&] { ++hangUps; });
  doc->OnUpdateCommand(33082, [&](CCmdUI& ui) { ui.Enable(allowed); });
  // Gives the router's shared action another text before the popup is built. The popup must show
  // its own table text, so its entry can't simply be the shared action, yet it has to follow the
  // same handlers.
  router.Action(33082)->setText("&Hang all calls");
  QMenu* calls = CMenuBuilder::BuildPopup(kContextMenu, 2, router, frame.get());
  ASSERT_NE(calls, nullptr);
  QAction* hangUp = calls->actions().at(0);
  EXPECT_EQ(hangUp->text(), "&Hang up calls");
  EXPECT_EQ(CCommandRouter::CommandId(hangUp), 33082u);
  emit calls->aboutToShow();
  EXPECT_FALSE(hangUp->isEnabled());
  allowed = true;
  emit calls->aboutToShow();
  ASSERT_TRUE(hangUp->isEnabled());
  hangUp->trigger();
  EXPECT_EQ(hangUps, 1);
}

TEST_F(RouterTest, MenuBarFollowsTheActiveChildsTemplate) {
  // Reads the titles from the menu bar on each call, so the same lambda serves before and after
  // the switch.
  auto titles = [this] {
    QStringList out;
    for (QAction* a : frame->menuBar()->actions()) out << a->text();
    return out;
  };
  EXPECT_EQ(frame->CurrentMenuId(), kChildMenu);
  EXPECT_EQ(titles(), (QStringList{"&File", "&Nodes", "&Window"}));
  // With the last child gone the frame falls back to the menu it was loaded with.
  child->close();
  QApplication::processEvents();
  EXPECT_EQ(frame->CurrentMenuId(), kFrameMenu);
  EXPECT_EQ(titles(), (QStringList{"&File", "&ZLM "}));
}

TEST_F(RouterTest, WindowMessagesAreSentWithAnswersOrPosted) {
  EXPECT_EQ(SendWindowMessage(child, WM_HELPHITTEST), 1);
  EXPECT_EQ(SendWindowMessage(frame.get(), WM_HELPHITTEST), 1);
  EXPECT_EQ(SendWindowMessage(view, WM_VIEW_QUERY_CLOSE, 2), 42);
  PostWindowMessage(view, WM_DRAG_IMAGE_REDRAW);
  // The posted message must not have arrived yet; only the one that was sent is recorded.
  EXPECT_EQ(view->received, std::vector<unsigned>{WM_VIEW_QUERY_CLOSE});
  // Delivers only this receiver's events of this type, so no other pending event can disturb the
  // result.
  QCoreApplication::sendPostedEvents(view, CWindowMessageEvent::EventType());
  EXPECT_EQ(view->received, (std::vector<unsigned>{WM_VIEW_QUERY_CLOSE, WM_DRAG_IMAGE_REDRAW}));

  // A posted command is routed like one from a menu.
  int logins = 0;
  app.OnCommand(32787, [&] { ++logins; });
  PostWindowMessage(frame.get(), WM_COMMAND, 32787);
  QCoreApplication::sendPostedEvents(frame.get(), CWindowMessageEvent::EventType());
  EXPECT_EQ(logins, 1);
  // A command without a handler is answered with 0.
  EXPECT_EQ(SendWindowMessage(frame.get(), WM_COMMAND, 49999), 0);
  // ... and passes its update handler like one: a disabled command does not run.
  int backups = 0;
  app.OnCommand(33022, [&] { ++backups; });
  app.OnUpdateCommand(33022, [](CCmdUI& ui) { ui.Enable(false); });
  PostWindowMessage(frame.get(), WM_COMMAND, 33022);
  QCoreApplication::sendPostedEvents(frame.get(), CWindowMessageEvent::EventType());
  // Sending takes the same check as posting: the disabled command answers 0 and the counter stays
  // at 0.
  EXPECT_EQ(SendWindowMessage(frame.get(), WM_COMMAND, 33022), 0);
  EXPECT_EQ(backups, 0);
}

TEST_F(RouterTest, ClosingTheLastFrameAsksTheDocumentAndTakesItAlong) {
  // An unmodified document has no changes to save, so the close can go through without a question.
  doc->SetModifiedFlag(false);
  EXPECT_EQ(tpl->GetDocuments().size(), 1u);
  child->close();
  QApplication::processEvents();
  // The template no longer lists the document, so doc must not be used after this point.
  EXPECT_TRUE(tpl->GetDocuments().empty());
}

}  // namespace

namespace {

// Keeps the arguments of each activation call, so a test can check which view was named as the
// gaining and which as the losing one.
class ActivationView : public CViewWidget {
 public:
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override {
    calls.push_back({activate, activated, deactivated});
  }
  struct Call {
    bool activate;
    CView* activated;
    CView* deactivated;
  };
  std::vector<Call> calls;
};

TEST_F(RouterTest, ViewsHearWhenTheyGainAndLoseTheActivation) {
  auto* first = new ActivationView;
  auto* second = new ActivationView;
  CBaseChildFrame* one = frame->CreateChildFrame(tpl.get(), doc, first);
  // Creating a child also activates it: the first view must hear that it lost the activation to
  // the second, and the second that it took it from the first.
  frame->CreateChildFrame(tpl.get(), doc, second);
  ASSERT_FALSE(first->calls.empty());
  EXPECT_FALSE(first->calls.back().activate);
  EXPECT_EQ(first->calls.back().activated, second);
  ASSERT_FALSE(second->calls.empty());
  EXPECT_TRUE(second->calls.back().activate);
  EXPECT_EQ(second->calls.back().deactivated, first);
  // Switching between existing windows must send the same pair of calls as creating one.
  frame->MdiArea()->setActiveSubWindow(one);
  EXPECT_TRUE(first->calls.back().activate);
  EXPECT_FALSE(second->calls.back().activate);
  EXPECT_EQ(frame->GetActiveView(), first);
}

TEST_F(RouterTest, ToolbarButtonsFollowTheIdlePass) {
  bool enabled = false;
  frame->OnCommand(32790, [] {});
  frame->OnUpdateCommand(32790, [&](CCmdUI& ui) { ui.Enable(enabled); });
  QToolBar bar;
  // A 0 in the list becomes a separator. Command 32790 is in no accelerator entry, so it is the
  // toolbar that brings it under the idle pass.
  CMenuBuilder::FillToolBar(&bar, {57600, 0, 32790}, frame->Router());
  ASSERT_EQ(bar.actions().size(), 3);
  EXPECT_TRUE(bar.actions()[1]->isSeparator());
  EXPECT_EQ(bar.actions()[0]->toolTip(), "New");
  QAction* connect = bar.actions()[2];
  frame->Router().IdleUpdate();
  EXPECT_FALSE(connect->isEnabled());
  enabled = true;
  frame->Router().IdleUpdate();
  EXPECT_TRUE(connect->isEnabled());
}

TEST(ResourceStrings, PlaceholdersAreFilledOnceAndPrintfFormatsStayTableTexts) {
  RegisterConsoleStrings();
  EXPECT_EQ(ResStringArg(62225, QString("1"), QString("65535")),
            "Please enter an integer between 1 and 65535.");
  // An argument that looks like a placeholder or a conversion is inserted as it is.
  EXPECT_EQ(ResStringArg(62209, QString("%2 %s %1")), "Save changes to %2 %s %1?");
  // Here the argument itself contains a conversion. It has to come out as plain text and not be
  // formatted a second time.
  EXPECT_EQ(ResStringPrintf(1671, "Orbis %d"), "Orbis %d Systems");
  // An id without a text gives an empty string.
  EXPECT_EQ(ResStringPrintf(4294967000u), "");
}

TEST(WindowMessages, NumbersAreDefinedOnce) {
  std::set<unsigned> seen;
  // insert reports false for a number already in the set, so a duplicate fails and is printed.
  for (unsigned number : kWindowMessageNumbers) EXPECT_TRUE(seen.insert(number).second) << number;
  // Decimal and hexadecimal spellings are mixed, but they are compared as values: 0x65D is 1629
  // and 0x65E is 1630.
  for (unsigned required : {1224u, 1468u, 1529u, 1530u, 1531u, 1532u, 1594u, 1619u, 0x65Du, 0x65Eu,
                            0x6F4u, 1925u, 0x6C1u, 0x6C2u, 0x702u, 0x365u})
    EXPECT_TRUE(seen.count(required)) << required;
}

}  // namespace

namespace {

// Two views of one document give opposite answers for the same command, so the state of the single
// shared action shows which view the last pass asked.
TEST_F(RouterTest, IdlePassFollowsTheActiveViewAndNewHandlers) {
  auto* other = new TestView;
  view->OnCommand(32798, [] {});
  view->OnUpdateCommand(32798, [](CCmdUI& ui) { ui.Enable(true); });
  other->OnCommand(32798, [] {});
  other->OnUpdateCommand(32798, [](CCmdUI& ui) { ui.Enable(false); });
  CCommandRouter& router = frame->Router();
  QAction* remove = router.FindAction(32798);
  ASSERT_NE(remove, nullptr);  // a key of the accelerator table: on the idle pass
  router.IdleUpdate();
  EXPECT_TRUE(remove->isEnabled());
  // The new child becomes the active one, so the next pass has to ask its view and disable the
  // action.
  frame->CreateChildFrame(tpl.get(), doc, other);
  router.IdleUpdate();
  EXPECT_FALSE(remove->isEnabled());
  frame->MdiArea()->setActiveSubWindow(child);
  router.IdleUpdate();
  EXPECT_TRUE(remove->isEnabled());
  // A handler added later further down the route (the application): the view still wins,
  // and one added by the view replaces its own.
  app.OnUpdateCommand(32798, [](CCmdUI& ui) { ui.Enable(false); });
  router.IdleUpdate();
  EXPECT_TRUE(remove->isEnabled());
  // Registering a second update handler for the same id on the same target replaces the first.
  view->OnUpdateCommand(32798, [](CCmdUI& ui) { ui.Enable(false); });
  router.IdleUpdate();
  EXPECT_FALSE(remove->isEnabled());
}

}  // namespace
