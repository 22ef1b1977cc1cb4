/*
 * Turns flat lists of menu entries into nested QMenus, and key tables and button lists into
 * shortcuts and toolbars. The actions come from the router, so a shortcut, prompt or text set by
 * one builder shows wherever that action is used. The first text an action gets stays with it; a
 * menu that words the command differently gets an item of its own. Fill does the nesting by
 * recursion and hands the read position back to its caller.
 */
#include "CMenuBuilder.h"

#include "CCommandRouter.h"
#include "FrameworkStrings.h"
#include "MenuTables.h"
#include "util/StringTable.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include <vector>

namespace {

QString Text(const char* text) { return QString::fromUtf8(text ? text : ""); }

// Fills menu from entries[pos] up to the matching end; returns the position after it.
size_t Fill(QMenu* menu, const std::vector<MenuEntry>& entries, size_t pos,
            CCommandRouter& router) {
  // With Popup, Item, EndPopup, Item at positions 0 to 3, the nested call starts at 1 and returns
  // 3, so the outer loop goes on with the last item. A list that stops without an EndPopup simply
  // ends the menu.
  while (pos < entries.size()) {
    const MenuEntry& entry = entries[pos++];
    switch (entry.kind) {
      case MenuEntryKind::Item: {
        QAction* action = router.Action(entry.id);
        const QString text = Text(entry.text);
        if (action->text().isEmpty()) {
          action->setText(text);
          CMenuBuilder::ApplyPrompt(action, entry.id);
        } else if (action->text() != text) {
          // The command under a text of this menu's own (context menus name it after what
          // is selected): an item of the menu that carries the id and runs the command.
          auto* item = new QAction(text, menu);
          item->setData(entry.id);
          item->setProperty("commandId", entry.id);
          item->setStatusTip(action->statusTip());
          item->setToolTip(action->toolTip());
          item->setEnabled(action->isEnabled());
          // The router is the context object, so the connection ends with it and the captured
          // reference is not used afterwards.
          QObject::connect(item, &QAction::triggered, &router,
                           [&router, id = entry.id] { router.Execute(id); });
          action = item;
        }
        menu->addAction(action);
        break;
      }
      case MenuEntryKind::Separator:
        menu->addSeparator();
        break;
      case MenuEntryKind::Popup: {
        QMenu* sub = menu->addMenu(Text(entry.text));
        router.WatchMenu(sub);
        pos = Fill(sub, entries, pos, router);
        break;
      }
      case MenuEntryKind::EndPopup:
        return pos;
    }
  }
  return pos;
}

}  // namespace

QList<QMenu*> CMenuBuilder::BuildMenuBar(unsigned menuId, CCommandRouter& router, QWidget* parent) {
  const std::vector<MenuEntry> entries = CMenuTables::Menu(menuId);
  QList<QMenu*> menus;
  size_t pos = 0;
  while (pos < entries.size()) {
    const MenuEntry& entry = entries[pos++];
    if (entry.kind != MenuEntryKind::Popup) continue;  // the top level holds popups only
    auto* menu = new QMenu(Text(entry.text), parent);
    menu->setProperty("menuId", menuId);
    router.WatchMenu(menu);
    // Fill leaves pos just past the popup's end, which is where the next top-level entry starts.
    pos = Fill(menu, entries, pos, router);
    menus.append(menu);
  }
  return menus;
}

QMenu* CMenuBuilder::BuildPopup(unsigned menuId, int popupIndex, CCommandRouter& router,
                                QWidget* parent) {
  const std::vector<MenuEntry> entries = CMenuTables::Menu(menuId);
  int index = 0;
  size_t pos = 0;
  while (pos < entries.size()) {
    const MenuEntry& entry = entries[pos++];
    if (entry.kind != MenuEntryKind::Popup) continue;
    // Counts top-level popups from 0. An index that is negative or past the last popup matches
    // none and gives null.
    if (index++ == popupIndex) {
      // Each call builds a new menu, which lives as long as its parent unless the caller deletes
      // it sooner.
      auto* menu = new QMenu(Text(entry.text), parent);
      router.WatchMenu(menu);
      Fill(menu, entries, pos, router);
      return menu;
    }
    // Skip this popup and its nested ones.
    int depth = 1;
    // Depth is 1 for the popup already read. A nested popup raises it to 2, its end brings it back
    // to 1, and the loop stops right after the end that makes it 0.
    while (pos < entries.size() && depth > 0) {
      const MenuEntryKind kind = entries[pos++].kind;
      if (kind == MenuEntryKind::Popup) ++depth;
      if (kind == MenuEntryKind::EndPopup) --depth;
    }
  }
  return nullptr;
}

void CMenuBuilder::ApplyAccelerators(unsigned acceleratorId, CCommandRouter& router,
                                     QWidget* window) {
  // The keys are gathered per command first, because setShortcuts replaces the whole list: a
  // command with two rows in the table would otherwise keep only the second key. ids and keys run
  // in parallel, in order of first appearance.
  std::vector<unsigned> ids;
  std::vector<QList<QKeySequence>> keys;
  for (const AccelEntry& entry : CMenuTables::Accelerators(acceleratorId)) {
    size_t i = 0;
    while (i < ids.size() && ids[i] != entry.id) ++i;
    if (i == ids.size()) {
      ids.push_back(entry.id);
      keys.emplace_back();
    }
    keys[i].append(QKeySequence(QString::fromUtf8(entry.key), QKeySequence::PortableText));
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    QAction* action = router.Action(ids[i]);
    action->setShortcuts(keys[i]);
    action->setShortcutContext(Qt::WindowShortcut);
    if (action->statusTip().isEmpty()) ApplyPrompt(action, ids[i]);
    if (window && !window->actions().contains(action)) window->addAction(action);
    router.AddIdleCommand(ids[i]);
  }
}

QString CMenuBuilder::PromptText(unsigned commandId) {
  std::string text = LoadResString(commandId);
  // The command's own string wins; a standard prompt id of 0 means there is none, and the text
  // stays empty.
  if (text.empty()) {
    if (const unsigned standard = StandardCommandPrompt(commandId)) text = LoadResString(standard);
  }
  return QString::fromUtf8(text);
}

void CMenuBuilder::ApplyPrompt(QAction* action, unsigned commandId) {
  const QString prompt = PromptText(commandId);
  if (prompt.isEmpty()) return;
  // "Save the file\nSave" gives the status tip "Save the file" and the tool tip "Save". Without a
  // newline only the status tip is set, and an empty prompt leaves both as they were.
  const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
  action->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
  if (nl >= 0) action->setToolTip(prompt.mid(nl + 1));
}

void CMenuBuilder::FillToolBar(QToolBar* bar, std::initializer_list<unsigned> buttons,
                               CCommandRouter& router) {
  for (unsigned id : buttons) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* action = router.Action(id);
    if (action->statusTip().isEmpty()) ApplyPrompt(action, id);
    // An action that no menu has named yet takes its tool tip as text. A menu built later with
    // another text then gets its own item in Fill.
    if (action->text().isEmpty()) action->setText(action->toolTip());
    bar->addAction(action);
    router.AddIdleCommand(id);
  }
}
