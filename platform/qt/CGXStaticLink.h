#pragma once

// Link cells of a grid view: over a cell whose link role is set the cursor becomes the hand
// cursor, and a click with the left button on it is reported as the cell's button click.
// Installed on the view by InstallGridLinkCells; it lives as long as the view.

#include <QObject>
#include <QPersistentModelIndex>

#include <functional>

class QAbstractItemView;
class QModelIndex;

class CGXStaticLink : public QObject {
  Q_OBJECT

 public:
  CGXStaticLink(QAbstractItemView* view, std::function<void(const QModelIndex&)> onClicked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsLink(const QModelIndex& index) const;

  QAbstractItemView* m_view;
  // Kept apart from the view: the viewport still sends events while the view is destroyed,
  // and the view must not be asked anything then.
  QObject* m_viewport;
  std::function<void(const QModelIndex&)> m_onClicked;
  QPersistentModelIndex m_pressed;
  bool m_handShown = false;
};
