/*
 * Sends a context-menu event to the edit, then looks for the visible popup among the application's
 * top-level widgets, since sending the event hands back no pointer to the menu.
 */
#pragma once

// Opens a line edit's context menu and triggers its Paste, as the user would.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

inline void PasteFromMenu(QLineEdit* edit) {
  QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(edit, &open);
  QMenu* menu = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;
  const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction* action : menu->actions())
    if (action->text().endsWith(shortcut)) paste = action;
  ASSERT_NE(paste, nullptr);
  // A disabled QAction ignores trigger(), so a greyed-out Paste would otherwise leave the edit
  // untouched.
  paste->setEnabled(true);
  paste->trigger();
  menu->close();
}
