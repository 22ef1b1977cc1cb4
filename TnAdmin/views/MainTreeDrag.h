#pragma once

// Dragging nodes of the main tree with the mouse, done by the view itself rather than by a
// platform drag: the tree's viewport keeps the mouse while the drag runs, the dragged row's
// picture moves over the main window's MDI area, and the view draws its own cursors. So the
// view sees every move: it can switch views and tabs under the cursor, cancel on the right
// button or Escape, and drop by the drop table when the left button comes up.

#include "CMainView.h"

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>

class CMainTreeDrag : public QObject {
  Q_OBJECT

 public:
  static constexpr int kScrollIntervalMs = 300;
  explicit CMainTreeDrag(CMainView& view);
  ~CMainTreeDrag() override;

  // The widget under a screen point (null: none of ours). Tests inject it, so that no
  // window manager is needed.
  using WindowAt = std::function<QWidget*(const QPoint& global)>;
  void SetWindowAt(WindowAt windowAt) { m_windowAt = std::move(windowAt); }
  // The node-status view's window that takes dragged nodes; without one set here, the
  // document's open node-status window (the main view finds it).
  void SetNodeStatusWindow(QWidget* window) { m_nodeStatus = window; }
  QWidget* NodeStatusWindow() const;
  // Puts the tree's own mouse state back after a drag took its button.
  void SetTreeStateReset(std::function<void()> reset) { m_resetTreeState = std::move(reset); }
  // Asked before a held-back click changes the selection; false keeps it.
  void SetSelectionGuard(std::function<bool()> guard) { m_selectionGuard = std::move(guard); }

  bool Running() const { return m_flags != 0; }
  unsigned Flags() const { return m_flags; }
  CKernelData* SourceServer() const { return m_sourceServer; }
  // The cursor shown (851, 852, 0 when no drag runs).
  int CursorId() const { return m_cursorId; }
  // The drag image over the MDI area (null when no drag runs), and the drop target.
  QLabel* Image() const { return m_image.data(); }
  CTreeItem* DropTarget() const;
  // The window under the last drop.
  QWidget* DropWindow() const { return m_dropWindow; }
  static QCursor Cursor(int id);

  // The handlers, in the tree viewport's coordinates.
  bool OnBeginDrag(const QPoint& pos);
  void OnMouseMove(const QPoint& pos);
  void CancelDrag();
  // True: the button was taken (a drag was cancelled).
  bool OnRButtonDown();
  void OnLButtonUp(const QPoint& pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Under { ThisView, OtherMainView, NodeStatus, Other };
  Under Classify(QWidget* window, CMainView** otherView) const;
  void SetCursorId(int id);
  void SetDropTarget(CTreeItem* item);
  void AutoScroll();
  QWidget* ImageHost() const;
  void MoveImage(const QPoint& global);

  CMainView& m_view;
  WindowAt m_windowAt;
  QPointer<QWidget> m_nodeStatus;
  std::function<void()> m_resetTreeState;
  std::function<bool()> m_selectionGuard;
  // Drag state.
  unsigned m_flags = 0;
  CKernelData* m_sourceServer = nullptr;
  // Owned by the MDI area, which may go first.
  QPointer<QLabel> m_image;
  QPoint m_hotSpot;
  bool m_rowHighlightWasOn = false;
  QPointer<QWidget> m_dropWindow;
  uint32_t m_targetId = 0;
  QPointer<QWidget> m_targetMark;
  int m_cursorId = 0;
  QTimer m_scrollTimer;
  QPoint m_lastPos;
  // Mouse state before a drag: the press point, and a press on one of several selected rows
  // held back until the button comes up without a drag.
  bool m_pressed = false;
  QPoint m_pressPos;
  bool m_heldPress = false;
  bool m_swallowMenu = false;
};
