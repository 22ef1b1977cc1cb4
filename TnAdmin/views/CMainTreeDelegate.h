#pragma once

// Draws main-tree items with the built-in styles: state image with its line bars, the item
// image with overlay 1, the text in the style's colour (complement when selected in a
// focused view, complement background for inverse styles), bold, and greyed server items.

#include <QStyledItemDelegate>

class CMainTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CMainTreeDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  void SetLargeImages(bool large) { m_large = large; }
  bool LargeImages() const { return m_large; }
  int ImageSize() const { return m_large ? 32 : 16; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool m_large = false;
};
