/*
 * Runs a mouse drag of the selected tree nodes as a small state machine fed by an event filter on
 * the tree and its viewport. A left press is remembered, a move past the start distance begins the
 * drag, later moves classify the window below and update cursor and target mark, and release,
 * right press or Escape ends it. Nonzero m_flags marks a running drag; CancelDrag clears it and is
 * the common ending, before a drop too. Copy and Paste of the main view share the drop by target
 * kind, with remembered item ids in place of the selection.
 */
#include "MainTreeDrag.h"

#include "CMainTreeDelegate.h"
#include "CMainTreeModel.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "WindowMessageEvent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTabBar>

using namespace maindrop;

namespace {

// As the display options set it, without writing the options: the drag's end sets it back.
void SetRowHighlight(CMainView& view, bool on) {
  view.Delegate().SetRowHighlight(on);
  view.TreeView().setAllColumnsShowFocus(on);
  view.TreeView().viewport()->update();
}

// A drop or a Paste by the target's kind; `source` null: the view's selection.
void DropByKind(CMainView& view, CTreeItem* target, const std::vector<CTreeItem*>* source) {
  // The target is dereferenced at once, so it must not be null. A target of another kind than
  // these three matches no branch and nothing is dropped.
  const ItemType type = target->Type();
  if (type == ITEM_GROUP)
    view.DropOnGroup(target, source);
  else if (type == ITEM_ZONE)
    view.CopyToZone(target, source);
  else if (type == ITEM_BANDWIDTH_GROUP)
    view.DropOnBandwidthGroup(target, source);
}

// A frame over the drop-target row; it takes no mouse.
class CDropMark : public QWidget {
 public:
  explicit CDropMark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(90);
    painter.fillRect(rect(), fill);
    painter.setPen(palette().color(QPalette::Highlight));
    // An outline drawn with a one-pixel pen covers one pixel more than its rectangle. A mark of
    // 200 by 20 thus draws at 199 by 19 and ends exactly on column 199 and row 19.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

}  // namespace

CMainTreeDrag::CMainTreeDrag(CMainView& view) : QObject(&view), m_view(view) {
  m_windowAt = [](const QPoint& global) { return QApplication::widgetAt(global); };
  m_scrollTimer.setInterval(kScrollIntervalMs);
  connect(&m_scrollTimer, &QTimer::timeout, this, [this] { AutoScroll(); });
  // Mouse and context-menu events arrive at the viewport, key presses at the tree view itself, so
  // both need the filter.
  view.TreeView().viewport()->installEventFilter(this);
  view.TreeView().installEventFilter(this);
}

CMainTreeDrag::~CMainTreeDrag() {
  // Override cursors are a stack shared by the whole application. A nonzero m_cursorId says that
  // this drag pushed the top entry; without that test another owner's cursor could be popped.
  if (QGuiApplication::overrideCursor() != nullptr && m_cursorId != 0)
    QGuiApplication::restoreOverrideCursor();
  delete m_image.data();
}

QCursor CMainTreeDrag::Cursor(int id) {
  // An arrow with a plus (a drop is possible here) or with a barred circle (it is not).
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(1, 1);
  arrow.lineTo(1, 17);
  arrow.lineTo(5, 13);
  arrow.lineTo(8, 20);
  arrow.lineTo(11, 19);
  arrow.lineTo(8, 12);
  arrow.lineTo(13, 12);
  arrow.closeSubpath();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawPath(arrow);
  if (id == IDC_DROP_ALLOWED) {
    painter.fillRect(QRect(15, 15, 14, 14), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(15, 15, 14, 14));
    painter.fillRect(QRect(18, 21, 9, 2), Qt::black);
    painter.fillRect(QRect(21, 18, 2, 9), Qt::black);
  } else {
    painter.setPen(QPen(QColor(200, 0, 0), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(16, 16, 13, 13));
    painter.drawLine(QPoint(19, 19), QPoint(26, 26));
  }
  // The painter has to finish before the pixmap it draws on is handed to the cursor. The hot spot
  // (1, 1) is the arrow's tip.
  painter.end();
  return QCursor(picture, 1, 1);
}

CTreeItem* CMainTreeDrag::DropTarget() const {
  // The target is kept by id and looked up anew on each call, so an item that leaves the tree
  // during the drag leaves no dangling pointer behind.
  return m_targetId ? m_view.Tree().ItemById(m_targetId) : nullptr;
}

QWidget* CMainTreeDrag::ImageHost() const {
  // The nearest MDI area's viewport lets the picture travel over the area's other windows; a view
  // outside any MDI area uses its own top-level window.
  for (QWidget* w = m_view.parentWidget(); w != nullptr; w = w->parentWidget())
    if (auto* area = qobject_cast<QMdiArea*>(w)) return area->viewport();
  return m_view.window();
}

void CMainTreeDrag::MoveImage(const QPoint& global) {
  if (m_image == nullptr) return;
  QWidget* host = m_image->parentWidget();
  // Keeps the grabbed point under the cursor: with a hot spot of (12, 5) and the cursor at (300,
  // 200) in the host, the image goes to (288, 195). Raising it again matters because hovering may
  // have brought another window in front.
  m_image->move(host->mapFromGlobal(global) - m_hotSpot);
  m_image->raise();
}

void CMainTreeDrag::SetCursorId(int id) {
  // At most one entry is kept on the override stack: the first id pushes, later ones replace it, 0
  // pops it. The early return also spares redrawing the picture on moves that don't change the
  // cursor.
  if (id == m_cursorId) return;
  if (m_cursorId == 0)
    QGuiApplication::setOverrideCursor(Cursor(id));
  else if (id == 0)
    QGuiApplication::restoreOverrideCursor();
  else
    QGuiApplication::changeOverrideCursor(Cursor(id));
  m_cursorId = id;
}

void CMainTreeDrag::SetDropTarget(CTreeItem* item) {
  m_targetId = item ? item->id : 0;
  QTreeView& tree = m_view.TreeView();
  if (item == nullptr) {
    // The QPointer turns null with the deletion, so the next target gets a fresh mark.
    delete m_targetMark.data();
    return;
  }
  if (m_targetMark == nullptr) m_targetMark = new CDropMark(tree.viewport());
  const QModelIndex index = m_view.Model().IndexOf(item);
  const QRect row = tree.visualRect(index);
  // visualRect covers just the index's own column, so only its top and height are used and the
  // mark spans the viewport's width.
  m_targetMark->setGeometry(0, row.top(), tree.viewport()->width(), row.height());
  m_targetMark->show();
  m_targetMark->raise();
}

bool CMainTreeDrag::OnBeginDrag(const QPoint& pos) {
  QTreeView& tree = m_view.TreeView();
  const std::vector<CTreeItem*>& selected = m_view.Tree().Selection();
  CKernelData* server = nullptr;
  // GetDragFlags is not asked about an empty selection, whose flags would permit a drop anywhere.
  // The checks down to the null picture come before any drag state changes, so a refusal leaves
  // nothing to undo, and the caller can let the tree have the event.
  const unsigned flags = selected.empty() ? 0 : m_view.GetDragFlags(&server);
  if (flags == 0) return false;
  const QModelIndex index = tree.indexAt(pos).siblingAtColumn(0);
  if (!index.isValid()) return false;

  // The dragged row's picture, held where the row was taken.
  const QRect rect = tree.visualRect(index).intersected(tree.viewport()->rect());
  if (rect.isEmpty()) return false;
  QPixmap picture = tree.viewport()->grab(rect);
  if (picture.isNull()) return false;
  m_hotSpot = pos - rect.topLeft();
  // For several rows the larger hot spot shifts the picture one indentation to the left of the row
  // it was taken from.
  if (selected.size() > 1) m_hotSpot.rx() += tree.indentation();

  m_rowHighlightWasOn = m_view.Delegate().RowHighlight();
  if (m_rowHighlightWasOn) SetRowHighlight(m_view, false);
  m_scrollTimer.start();
  // From here on Running() is true, and the event filter sends mouse events to the drag instead of
  // the tree.
  m_flags = flags;
  m_sourceServer = server;
  m_image = new QLabel(ImageHost());
  m_image->setObjectName(QStringLiteral("dragImage"));
  // The image lies under the cursor. If it took the mouse, widgetAt would find it, a child of the
  // MDI area, instead of the view below, and Classify would answer Other.
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_image->setPixmap(picture);
  // The grabbed picture is measured in device pixels: at a ratio of 2, one of 400 by 40 needs a
  // label of 200 by 20.
  m_image->resize(picture.size() / picture.devicePixelRatio());
  m_image->setWindowOpacity(0.7);
  MoveImage(tree.viewport()->mapToGlobal(pos));
  m_image->show();
  SetCursorId(IDC_DROP_REFUSED);
  // With the grab, moves and the release still reach the viewport when the cursor is outside it,
  // so later positions can be negative or beyond its size.
  tree.viewport()->grabMouse();
  m_lastPos = pos;
  return true;
}

QWidget* CMainTreeDrag::NodeStatusWindow() const {
  // A window set here takes precedence. Once it is destroyed the QPointer is null and the main
  // view's own search applies again.
  return m_nodeStatus ? m_nodeStatus.data() : m_view.NodeStatusWindow();
}

CMainTreeDrag::Under CMainTreeDrag::Classify(QWidget* window, CMainView** otherView) const {
  if (window == nullptr) return Under::Other;
  QWidget* nodeStatus = NodeStatusWindow();
  // Climbs from the widget through its parents; the first match wins. This view is tested before
  // the cast, since it is a CMainView as well and would otherwise count as another one.
  // `otherView` may be null and is written only for OtherMainView.
  for (QWidget* w = window; w != nullptr; w = w->parentWidget()) {
    if (w == m_view.TreeView().viewport() || w == &m_view) return Under::ThisView;
    if (nodeStatus && w == nodeStatus) return Under::NodeStatus;
    if (auto* main = qobject_cast<CMainView*>(w)) {
      if (main->GetDocument() != m_view.GetDocument()) return Under::Other;
      if (otherView) *otherView = main;
      return Under::OtherMainView;
    }
  }
  return Under::Other;
}

void CMainTreeDrag::OnMouseMove(const QPoint& pos) {
  if (!Running()) return;
  // Stored before the window is examined, so that auto-scrolling follows the cursor even where no
  // drop is possible.
  m_lastPos = pos;
  QTreeView& tree = m_view.TreeView();
  const QPoint global = tree.viewport()->mapToGlobal(pos);
  QWidget* window = m_windowAt ? m_windowAt(global) : nullptr;
  CMainView* other = nullptr;
  const Under under = Classify(window, &other);
  if (under == Under::Other) {
    SetDropTarget(nullptr);
    SetCursorId(IDC_DROP_REFUSED);
    return;
  }
  if (m_flags & kDragBandwidth) {
    // Hovering brings another view of the document forward, and a tab of the node-status
    // view under the cursor becomes its current tab.
    QWidget* nodeStatus = NodeStatusWindow();
    QWidget* front = under == Under::OtherMainView ? static_cast<QWidget*>(other)
                     : under == Under::NodeStatus  ? nodeStatus
                                                   : nullptr;
    // Activates the MDI window around the hovered view, unless it is active already; otherwise
    // each mouse move would activate it again.
    for (QWidget* w = front; w != nullptr; w = w->parentWidget())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
          sub->mdiArea()->setActiveSubWindow(sub);
        break;
      }
    if (under == Under::NodeStatus)
      for (QWidget* w = window; w != nullptr && w != nodeStatus; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
          const int tab = tabs->tabAt(tabs->mapFromGlobal(global));
          // tabAt gives -1 beside the tabs. The comparison stops further messages once the hovered
          // tab is current.
          if (tab >= 0 && tab != tabs->currentIndex())
            PostWindowMessage(nodeStatus, WM_ACTIVATE_TAB, uintptr_t(tab));
          break;
        }
  }
  MoveImage(global);
  CTreeItem* item = under == Under::ThisView
                        ? m_view.Model().ItemOf(tree.indexAt(pos).siblingAtColumn(0))
                        : nullptr;
  // Another main view can be brought forward by hovering, but for the feedback it counts as Other,
  // and `item` is null there.
  const maindrop::DropWindow kind = under == Under::ThisView ? maindrop::DropWindow::ThisMainView
                                    : under == Under::NodeStatus
                                        ? maindrop::DropWindow::NodeStatusViewOfDocument
                                        : maindrop::DropWindow::Other;
  const HoverResult hover = m_view.HoverFeedback(kind, item, m_flags, m_sourceServer);
  SetDropTarget(hover.target);
  SetCursorId(hover.cursor);
}

void CMainTreeDrag::CancelDrag() {
  // Takes back what OnBeginDrag set up. Flags, source server and target are gone afterwards, so a
  // caller that still needs them has to copy them first.
  if (m_rowHighlightWasOn) SetRowHighlight(m_view, true);
  m_rowHighlightWasOn = false;
  m_scrollTimer.stop();
  delete m_image.data();
  m_view.TreeView().viewport()->releaseMouse();
  SetCursorId(0);
  SetDropTarget(nullptr);
  m_flags = 0;
  m_sourceServer = nullptr;
  // Called last, with m_flags already 0, so Running() is false for whatever the callback does.
  if (m_resetTreeState) m_resetTreeState();
}

bool CMainTreeDrag::OnRButtonDown() {
  if (!Running()) return false;
  CancelDrag();
  // The same right click may still bring a context-menu event; the event filter consumes it
  // because of this flag.
  m_swallowMenu = true;
  return true;
}

void CMainTreeDrag::OnLButtonUp(const QPoint& pos) {
  if (!Running()) return;
  // Saved before CancelDrag clears them. The drag ends before the drop so that the mouse grab and
  // the override cursor are gone when a menu opens, and the image is no longer there when the
  // window is looked up.
  CTreeItem* target = DropTarget();
  const unsigned flags = m_flags;
  CKernelData* source = m_sourceServer;
  CancelDrag();
  QTreeView& tree = m_view.TreeView();
  const QPoint global = tree.viewport()->mapToGlobal(pos);
  QWidget* window = m_windowAt ? m_windowAt(global) : nullptr;
  m_dropWindow = window;
  const Under under = Classify(window, nullptr);
  if (under == Under::ThisView) {
    // The target is the one the last hover chose, not a new lookup at the release point; the drop
    // table is asked once more with the saved flags.
    if (DropAllowed(target, flags, source)) DropByKind(m_view, target, nullptr);
    return;
  }
  if (under == Under::NodeStatus && (flags & kDragBandwidth))
    m_view.TrackDragToNodeStatusMenu(global.x(), global.y());
}

void CMainTreeDrag::AutoScroll() {
  QTreeView& tree = m_view.TreeView();
  // The height of the scroll zones at both edges. With a 16-pixel font and a viewport 300 high, y
  // below 16 scrolls up and y above 284 scrolls down, by one step per timer tick; a cursor outside
  // the viewport counts too, so -40 scrolls up.
  const int step = std::max(tree.fontMetrics().height(), 8);
  QScrollBar* bar = tree.verticalScrollBar();
  if (m_lastPos.y() < step)
    bar->setValue(bar->value() - bar->singleStep());
  else if (m_lastPos.y() > tree.viewport()->height() - step)
    bar->setValue(bar->value() + bar->singleStep());
}

bool CMainTreeDrag::eventFilter(QObject* watched, QEvent* event) {
  QTreeView& tree = m_view.TreeView();
  if (watched == &tree) {
    if (event->type() == QEvent::KeyPress && Running() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      CancelDrag();
      return true;
    }
    return false;
  }
  if (watched != tree.viewport()) return false;
  switch (event->type()) {
    case QEvent::ContextMenu:
      // No menu while a drag runs, nor for the right click that cancelled one.
      if (Running() || m_swallowMenu) {
        m_swallowMenu = false;
        return true;
      }
      return false;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      if (mouse->button() == Qt::RightButton) return OnRButtonDown();
      // A press of another button ends the wait for the cancelled drag's menu, so that a later one
      // isn't swallowed.
      m_swallowMenu = false;
      if (Running()) return true;
      if (mouse->button() != Qt::LeftButton) return false;
      m_pressed = true;
      m_pressPos = pos;
      m_heldPress = false;
      // A press on one of several selected rows keeps them all, so that they can be dragged
      // together; without a drag it selects that row alone when the button comes up.
      const QModelIndex index = tree.indexAt(pos);
      if (mouse->modifiers() == Qt::NoModifier && index.isValid() &&
          tree.selectionModel()->isRowSelected(index.row(), index.parent()) &&
          tree.selectionModel()->selectedRows().size() > 1) {
        m_heldPress = true;
        // The tree doesn't get this press, so the focus it would have taken on a click is set by
        // hand.
        tree.setFocus();
        return true;
      }
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      if (Running()) {
        OnMouseMove(pos);
        return true;
      }
      if (m_pressed && (mouse->buttons() & Qt::LeftButton) &&
          (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the attempt, so a refused drag isn't tried again on every further move of
        // the same press.
        m_pressed = false;
        const bool held = m_heldPress;
        m_heldPress = false;
        // The drag starts at the press point, so the picture and hot spot belong to the row that
        // was pressed; the move to the current position follows at once. If it is refused, the
        // move goes to the tree unless the press was held back from it.
        if (OnBeginDrag(m_pressPos)) {
          OnMouseMove(pos);
          return true;
        }
        return held;
      }
      return m_heldPress;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (Running()) {
        if (mouse->button() == Qt::LeftButton) OnLButtonUp(mouse->position().toPoint());
        return true;
      }
      m_pressed = false;
      if (m_heldPress && mouse->button() == Qt::LeftButton) {
        m_heldPress = false;
        const QModelIndex index = tree.indexAt(m_pressPos);
        // The delayed click acts on the row that was pressed, wherever the button came up, and the
        // guard can refuse it. An unset guard permits it.
        if (index.isValid() && (!m_selectionGuard || m_selectionGuard()))
          tree.selectionModel()->setCurrentIndex(
              index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// --- Copy and Paste ---

bool CMainView::CanEditCopy() {
  OnSelectionChanged({}, {});
  // This test has side effects: it stores the flags and server that OnEditCopy reads right after
  // calling it.
  m_copyFlagsServer = nullptr;
  // Nothing selected copies nothing (the flags of no items would allow every drop).
  m_copyFlags = m_tree.Selection().empty() ? 0 : GetDragFlags(&m_copyFlagsServer);
  return m_copyFlags != 0;
}

void CMainView::OnEditCopy() {
  auto* doc = dynamic_cast<CAdminDoc*>(GetDocument());
  if (doc == nullptr || !CanEditCopy()) return;
  if (m_copyFlags & kDragBandwidth) {
    auto nodes = std::make_unique<CNodeSelection>();
    m_tree.BuildSelection(*nodes, true, false);
    doc->SetClipboardNodes(std::move(nodes));
  }
  // The copied items are kept for every kind of copy, by id: a Paste finds them again and
  // passes over those gone since.
  m_copiedIds.clear();
  for (const CTreeItem* item : m_tree.Selection()) m_copiedIds.push_back(item->id);
  doc->SetClipboardSelection(m_copyFlags);
  // Kept apart from m_copyFlagsServer, which CanEditCopy overwrites each time it is asked. A Paste
  // must compare with the server the nodes were copied from, not with that of the present
  // selection.
  m_copySourceServer = m_copyFlagsServer;
}

bool CMainView::CanEditPaste() {
  auto* doc = dynamic_cast<CAdminDoc*>(GetDocument());
  OnSelectionChanged({}, {});
  const std::vector<CTreeItem*>& selected = m_tree.Selection();
  // A Paste needs exactly one target and something copied in this view: the clipboard flags come
  // from the document, the item ids from the view.
  if (doc == nullptr || selected.size() != 1 || m_copiedIds.empty()) return false;
  return DropAllowed(selected.front(), doc->GetClipboardSelection(), m_copySourceServer);
}

void CMainView::OnEditPaste() {
  OnSelectionChanged({}, {});
  std::vector<CTreeItem*> copied;
  // Of three copied items of which one has been deleted, two are pasted. If none is left, nothing
  // happens. The drop table was asked in CanEditPaste and isn't asked again here.
  for (uint32_t id : m_copiedIds)
    if (CTreeItem* item = m_tree.ItemById(id)) copied.push_back(item);
  if (copied.empty() || m_tree.Selection().empty()) return;
  DropByKind(*this, m_tree.Selection().front(), &copied);
}
