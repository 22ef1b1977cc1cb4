/*
 * Turns a menu model into a QMenu, shows it and runs the picked command. Fill walks the model
 * recursively, and RenderContextMenu gives it the top-level menu to fill. TrackPopupMenu blocks
 * while the menu is open, then passes the chosen id to the router and returns it.
 */
#include "CQtContextMenu.h"

#include "CCommandRouter.h"
#include "CMenuBuilder.h"
#include "ConsoleIcons.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

void Fill(QMenu* target, const CMenuModel& menu, CCommandRouter& router) {
  for (const CMenuModel& item : menu.items) {
    switch (item.kind) {
      case CMenuModel::Kind::Separator:
        target->addSeparator();
        break;
      case CMenuModel::Kind::Popup: {
        QMenu* sub = target->addMenu(QString::fromStdString(item.text));
        Fill(sub, item, router);
        break;
      }
      case CMenuModel::Kind::Command: {
        auto* action = new QAction(QString::fromStdString(item.text), target);
        action->setData(item.id);
        action->setProperty("commandId", item.id);
        CMenuBuilder::ApplyPrompt(action, item.id);
        if (ConsoleIcons::CommandEntry(item.id))
          action->setIcon(ConsoleIcons::CommandIcon(item.id));
        // The router updates the command before its shared action is read, so the check flags
        // copied below are those after the update.
        const bool enabled = router.UpdateCommand(item.id);
        QAction* shared = router.Action(item.id);
        action->setEnabled(enabled);
        action->setCheckable(shared->isCheckable());
        action->setChecked(shared->isChecked());
        target->addAction(action);
        break;
      }
    }
  }
}

}  // namespace

QMenu* RenderContextMenu(const CMenuModel& menu, CCommandRouter& router, QWidget* parent) {
  auto* out = new QMenu(QString::fromStdString(menu.text), parent);
  Fill(out, menu, router);
  return out;
}

unsigned CQtContextMenuTracker::TrackPopupMenu(const CMenuModel& menu, int x, int y) {
  // The menu is destroyed on return although it has a parent, so repeated menus don't pile up
  // under the parent widget.
  std::unique_ptr<QMenu> shown(RenderContextMenu(menu, m_router, m_parent));
  QAction* chosen = shown->exec(QPoint(x, y));
  const unsigned id = CCommandRouter::CommandId(chosen);
  // Id 0 stands for no command: nothing is executed and the caller gets 0.
  if (id != 0) m_router.Execute(id);
  return id;
}
