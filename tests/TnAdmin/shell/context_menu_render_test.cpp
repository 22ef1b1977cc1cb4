// The context menu of a selection rendered into a QMenu: items carry their command ids,
// texts and prompts, are enabled as the route says, and the chosen id runs through the router.

#include "CCommandRouter.h"
#include "CContextMenuBuilder.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CQtContextMenu.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "PlainText.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Handles three commands and notes each one run, in order. 32811 has a handler too, so its entry
// can be disabled only by the update handler; an id missing here shows what happens when no target
// handles a command.
class Target : public CCmdTarget {
 public:
  std::vector<unsigned> ran;
  Target() {
    for (unsigned id : {32798u, 32811u, 32792u}) OnCommand(id, [this, id] { ran.push_back(id); });
    OnUpdateCommand(32811, [](CCmdUI& ui) { ui.Enable(false); });
  }
};

// Separators become 0, so one comparison covers the grouping of the menu as well as its commands.
std::vector<unsigned> ActionIds(const QMenu& menu) {
  std::vector<unsigned> ids;
  for (QAction* action : menu.actions())
    ids.push_back(action->isSeparator() ? 0 : CCommandRouter::CommandId(action));
  return ids;
}

TEST(ContextMenuRender, ZoneAndDesktopThroughTheRouter) {
  RegisterConsoleStrings();
  CKernelData server;
  CNodeSelection selection;
  selection.Add(ITEM_ZONE, "8100", &server);
  selection.Add(ITEM_DESKTOP, "2000", &server);
  CContextMenuBuilder builder;
  CMenuModel* model = builder.BuildContextMenu(selection);
  ASSERT_NE(model, nullptr);

  Target target;
  CCommandRouter router;
  // The provider refers to the local target, which is declared before the router and so outlives
  // it. Only slot 1 of the route is filled.
  router.SetRouteProvider([&] {
    CCommandRoute route;
    route.targets[1] = &target;
    return route;
  });
  QWidget owner;
  // The menu has both a parent and a unique_ptr. Declared after owner, the pointer is destroyed
  // first and the menu takes itself off its parent; in the reverse order it would be deleted
  // twice.
  std::unique_ptr<QMenu> menu(RenderContextMenu(*model, router, &owner));
  // The positions matter below, separators included: actions[3] is 32792 and actions[5] is 33074.
  const std::vector<unsigned> expected = {32798, 32811, 0, 32792, 0,     33074, 33077,
                                          33139, 33141, 0, 33125, 33082, 0,     33087};
  EXPECT_EQ(ActionIds(*menu), expected);
  const QList<QAction*> actions = menu->actions();
  // Qt shows the text after the tab in the shortcut column.
  EXPECT_EQ(actions[0]->text(), "&Delete\tDel");
  EXPECT_EQ(actions[0]->statusTip(), "Delete the selected Node(s)");
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_FALSE(actions[1]->isEnabled());  // its update handler says no
  EXPECT_TRUE(actions[3]->isEnabled());
  EXPECT_FALSE(actions[5]->isEnabled());  // nobody handles it

  // The user picks the first entry: the router runs Delete.
  QTimer::singleShot(50, [] {
    // ShowContextMenu blocks while the popup is open, so the keys have to come from a timer set
    // beforehand. Nothing is highlighted at first: Down moves to the first entry and Return
    // triggers it.
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  QTimer::singleShot(5000, [] {
    // Fallback for when the keys did not close the menu: after 5 s the popup is closed and the
    // test fails instead of hanging. The lambda captures nothing, so it may fire after the test's
    // locals are gone.
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->close();
  });
  CQtContextMenuTracker tracker(router, &owner);
  EXPECT_EQ(builder.ShowContextMenu(selection, 10, 10, tracker), 32798u);
  // Exactly one entry: the chosen id is both returned and run through the router, and it must not
  // run twice.
  EXPECT_EQ(target.ran, std::vector<unsigned>{32798});
  // The model came from the builder, which no longer holds a menu once tracking is over.
  EXPECT_FALSE(builder.HoldsMenu());
}

TEST(ContextMenuRender, SubmenusKeepTheirItems) {
  CKernelData server;
  CNodeSelection selection;
  selection.Add(ITEM_KT70, "3000", &server);
  CContextMenuBuilder builder;
  CMenuModel* model = builder.BuildContextMenu(selection);
  ASSERT_NE(model, nullptr);
  CCommandRouter router;
  // There is no parent here, so the unique_ptr is the sole owner. The submenu found below belongs
  // to this menu and must not outlive it.
  std::unique_ptr<QMenu> menu(RenderContextMenu(*model, router, nullptr));
  QMenu* utilities = nullptr;
  for (QAction* action : menu->actions())
    if (action->menu()) utilities = action->menu();
  ASSERT_NE(utilities, nullptr);
  EXPECT_EQ(utilities->title(), "&Utilities");
  // The list is exact: an entry lost, added or moved in the submenu fails the test.
  EXPECT_EQ(ActionIds(*utilities), (std::vector<unsigned>{33146, 33150, 33152, 33153}));
}

// A bandwidth group's name from the server shows as typed: its "&" makes no mnemonic and
// "<b>" stays text.
TEST(ContextMenuRender, NamesFromTheServerShowAsTyped) {
  RegisterConsoleStrings();
  const QString typed = QStringLiteral("R&D <b>Lab</b>");
  docfixture::CServerFixture f;
  f.Admin("9001", 3)
      .Node({.number = "9001", .description = "Admin", .mask = 0x1})
      .Node({.number = "2000", .description = "Desk"})
      .Node({.number = "5001", .description = typed.toStdString(), .mask = 0x0020000000000000ull});
  CKernelData server;
  ASSERT_TRUE(f.Load(server, "9001"));
  CNodeSelection selection;
  selection.Add(ITEM_DESKTOP, "2000", &server);
  CContextMenuBuilder builder;
  CMenuModel* model = builder.BuildContextMenu(selection);
  ASSERT_NE(model, nullptr);
  CCommandRouter router;
  std::unique_ptr<QMenu> menu(RenderContextMenu(*model, router, nullptr));
  QAction* entry = nullptr;
  for (QAction* action : menu->actions())
    if (action->menu())
      for (QAction* item : action->menu()->actions())
        if (CCommandRouter::CommandId(item) == 34701) entry = item;
  ASSERT_NE(entry, nullptr);
  // The comparison uses the text as the user sees it, since the raw text has to differ: "R&&D"
  // shows as "R&D", whereas a plain "R&D" would lose its "&" and make D a mnemonic.
  EXPECT_EQ(ShownMnemonicText(entry->text()), typed);
  EXPECT_TRUE(QKeySequence::mnemonic(entry->text()).isEmpty());
}

}  // namespace
