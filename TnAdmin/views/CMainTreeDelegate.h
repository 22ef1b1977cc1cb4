#pragma once

// Draws main-tree items with the kinds' styles: state image with its line bars, the item
// image with overlay 1, the text in the style's colour (complement when selected in a
// focused view, complement background for inverse styles), bold, and greyed server items;
// with the display options' row highlight, grid lines and word wrap.

#include <QStyledItemDelegate>

class CMainTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CMainTreeDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  void SetLargeImages(bool large) { m_large = large; }
  bool LargeImages() const { return m_large; }
  int ImageSize() const { return m_large ? 32 : 16; }
  // Highlight (and an inverse background) over every cell of the row, or the first only.
  void SetRowHighlight(bool on) { m_rowHighlight = on; }
  bool RowHighlight() const { return m_rowHighlight; }
  void SetLinesBetweenColumns(bool on) { m_columnLines = on; }
  void SetLinesBetweenItems(bool on) { m_itemLines = on; }
  void SetWordWrap(bool on) { m_wordWrap = on; }

  // Where a column-0 cell draws its state image, item image and text (empty: not drawn).
  struct CellAreas {
    QRect state, image, label;
  };
  CellAreas Layout(const QRect& cell, const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool m_large = false;
  bool m_rowHighlight = true;
  bool m_columnLines = true;
  bool m_itemLines = false;
  bool m_wordWrap = false;
};
