#pragma once

// The widget side of the context menu: renders a built menu into a QMenu whose items carry
// their command ids, tracks it at a point and hands the chosen id to the command router.

#include "CContextMenuBuilder.h"

#include <QPoint>

class CCommandRouter;
class QMenu;
class QWidget;

// Every command item is enabled as the router's route says, with the command's prompt.
QMenu* RenderContextMenu(const CMenuModel& menu, CCommandRouter& router, QWidget* parent);

class CQtContextMenuTracker : public IContextMenuTracker {
 public:
  CQtContextMenuTracker(CCommandRouter& router, QWidget* parent)
      : m_router(router), m_parent(parent) {}

  // Runs the menu modally at the screen point; the chosen command goes to the router.
  unsigned TrackPopupMenu(const CMenuModel& menu, int x, int y) override;

 private:
  CCommandRouter& m_router;
  QWidget* m_parent;
};
