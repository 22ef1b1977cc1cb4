/*
 * Gives link cells their hand cursor and click by filtering the events of the view's viewport. The
 * filter returns false throughout, so the view still handles selection and everything else itself.
 * A click needs a left press and a left release on the same link cell, with m_pressed carrying the
 * cell from one event to the other.
 */
#include "CGXStaticLink.h"

#include "GridCellControls.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QWidget>

CGXStaticLink::CGXStaticLink(QAbstractItemView* view,
                             std::function<void(const QModelIndex&)> onClicked)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_onClicked(std::move(onClicked)) {
  // Without tracking, move events arrive only while a button is held, and hovering would not
  // change the cursor.
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
}

bool CGXStaticLink::IsLink(const QModelIndex& index) const {
  return index.isValid() && index.data(kGridLinkRole).toBool();
}

bool CGXStaticLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_viewport) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const bool link = IsLink(m_view->indexAt(mouse->position().toPoint()));
      // The cursor is touched only when the pointer crosses between link and other cells, not on
      // every move.
      if (link != m_handShown) {
        m_handShown = link;
        if (link)
          m_view->viewport()->setCursor(Qt::PointingHandCursor);
        else
          m_view->viewport()->unsetCursor();
      }
      break;
    }
    case QEvent::Leave:
      if (m_handShown) static_cast<QWidget*>(watched)->unsetCursor();
      m_handShown = false;
      break;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
      // Kept as a persistent index, it follows its cell when rows move before the release and
      // turns invalid when the cell is removed, which cancels the click.
      m_pressed = mouse->button() == Qt::LeftButton && IsLink(index) ? index : QModelIndex();
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
      const bool click = mouse->button() == Qt::LeftButton && m_pressed.isValid() &&
                         index == QModelIndex(m_pressed);
      // Cleared before the callback runs, so no old press remains whatever the callback does.
      m_pressed = QPersistentModelIndex();
      if (click && m_onClicked) m_onClicked(index);
      break;
    }
    default:
      break;
  }
  return false;
}
