#pragma once

// Builds QMenus from the menu tables (MenuTables.h). Every item is the router's action of
// its command id, so one command has one action whatever menus show it (a menu that names
// the command differently gets its own item carrying the id, updated and run through the
// router just the same); the item's text
// is the table's text ("&" mnemonic, "\t" shortcut text), its status tip and tool tip the
// two halves of the command's prompt "prompt\ntooltip" from the string table.

#include <QList>
#include <QString>

#include <initializer_list>

class CCommandRouter;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

class CMenuBuilder {
 public:
  // The top-level popups of a menu resource, each watched by the router.
  static QList<QMenu*> BuildMenuBar(unsigned menuId, CCommandRouter& router, QWidget* parent);
  // The popup at the index of the menu resource's top level, as a context menu.
  static QMenu* BuildPopup(unsigned menuId, int popupIndex, CCommandRouter& router,
                           QWidget* parent);
  // Sets the shortcuts of the accelerator table on the router's actions, adds the actions
  // to the window (so their shortcuts work there) and to the router's idle updates.
  static void ApplyAccelerators(unsigned acceleratorId, CCommandRouter& router, QWidget* window);
  // Adds the buttons of a toolbar (0 = separator) as the router's actions; the idle pass
  // keeps their enabling current.
  static void FillToolBar(QToolBar* bar, std::initializer_list<unsigned> buttons,
                          CCommandRouter& router);
  // Sets status tip and tool tip from the command's prompt (its own string, or the
  // framework's for a standard command).
  static void ApplyPrompt(QAction* action, unsigned commandId);
  // The command's prompt text, "prompt\ntooltip", or empty.
  static QString PromptText(unsigned commandId);
};
