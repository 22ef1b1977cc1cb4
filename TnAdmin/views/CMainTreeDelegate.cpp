/*
 * Paints each cell in layers: background, grid lines, then in the first column the state and item
 * images, and finally the label. Colours, image numbers and flags come from the model's roles,
 * while the members choose row highlight, lines and wrapping. Layout divides a first-column cell
 * into the areas that paint draws into, and sizeHint reserves matching room, so a changed gap or
 * margin has to be carried through all three.
 */
#include "CMainTreeDelegate.h"

#include "CMainTreeModel.h"
#include "MainTreeImages.h"

#include <QApplication>
#include <QPainter>
#include <QTreeView>

namespace {

// Mirrors each channel, so black becomes white and red (255, 0, 0) becomes cyan (0, 255, 255).
// Alpha is not carried over; the result is opaque.
QColor Complement(const QColor& c) {
  return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

}  // namespace

void CMainTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // Pen, font and opacity change below; saving them here keeps them from leaking into the next
  // cell.
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  const bool focused = option.widget != nullptr && option.widget->hasFocus();
  const bool greyed = index.data(CMainTreeModel::GreyedRole).toBool();
  QColor text = index.data(CMainTreeModel::StyleColorRole).value<QColor>();
  const bool inverse = index.data(CMainTreeModel::InverseRole).toBool();
  QRect rect = option.rect;

  // Without row highlight only the first cell shows the selection and the inverse background.
  const bool styledCell = m_rowHighlight || index.column() == 0;
  // Selection wins over the inverse style. A focused selection complements the text over the
  // highlight colour, an unfocused one keeps the text colour, and the inverse style keeps it too
  // but fills the background with its complement.
  if (selected && focused && styledCell) {
    painter->fillRect(rect, option.palette.highlight());
    text = Complement(text);
  } else if (selected && styledCell) {
    painter->fillRect(rect, option.palette.window());
  } else if (inverse && styledCell) {
    painter->fillRect(rect, Complement(text));
  }
  if (m_columnLines || m_itemLines) {
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    if (m_columnLines) painter->drawLine(rect.topRight(), rect.bottomRight());
    if (m_itemLines) painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
  }
  // Set after the background branches so that greyed text also replaces a complemented colour.
  if (greyed) text = option.palette.color(QPalette::Disabled, QPalette::Text);

  const int size = ImageSize();
  if (index.column() == 0) {
    const CellAreas parts = Layout(rect, index);
    const int stateImage = index.data(CMainTreeModel::StateImageRole).toInt();
    const QRect box = parts.state;
    if (stateImage > 0) {
      // These two states show three bars, drawn first so that the state pixmap lies over them.
      if (stateImage == 1 || stateImage == 2) {
        const int lines = index.data(CMainTreeModel::LineStatesRole).toInt();
        const int w = size / 3;
        for (int line = 0; line < 3; ++line) {
          // Each line takes two bits, the lowest pair first: 36 is binary 10 01 00, which gives
          // states 0, 1 and 2 from left to right.
          const int state = (lines >> (2 * line)) & 3;
          // With a size of 16, w is 5: the bars start at 0, 5 and 10, are 4 wide with a gap of 1,
          // and run 9 high from an offset of 4.
          const QRect bar(box.left() + line * w, box.top() + int(size * 0.3), w - 1,
                          int(size * 0.6));
          painter->fillRect(bar, MainTreeImages::LineColor(state));
          if (state == 0)
            painter->fillRect(bar, QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::Dense4Pattern));
        }
      }
      painter->drawPixmap(box, MainTreeImages::State(stateImage, size));
    }
    const int image = index.data(CMainTreeModel::ImageRole).toInt();
    // Image 0 is a real image, so a row without one must return a negative number; a missing value
    // would read as 0.
    if (image >= 0) {
      const QRect imageBox = parts.image;
      QPixmap pixmap = MainTreeImages::Item(image, size);
      if (greyed) {
        QImage grey = pixmap.toImage().convertToFormat(QImage::Format_Grayscale8);
        pixmap = QPixmap::fromImage(grey);
        painter->setOpacity(0.5);
      }
      painter->drawPixmap(imageBox, pixmap);
      // Full opacity is restored before the overlay, so the overlay is not faded along with a
      // greyed image.
      painter->setOpacity(1.0);
      if (index.data(CMainTreeModel::OverlayRole).toInt() == 1)
        painter->drawPixmap(imageBox, MainTreeImages::Overlay(size));
    }
    rect = parts.label;
  }
  QFont font = option.font;
  const QVariant styleFont = index.data(Qt::FontRole);
  // Only boldness is taken from the model's font; family and size stay those of the view.
  if (styleFont.isValid()) font.setBold(styleFont.value<QFont>().bold());
  painter->setFont(font);
  painter->setPen(text);
  const int align = index.data(Qt::TextAlignmentRole).toInt();
  const QString label = index.data().toString();
  // Both branches inset the text by 2 pixels on each side, hence the 4 taken off the width for
  // eliding.
  if (m_wordWrap)
    painter->drawText(rect.adjusted(2, 0, -2, 0), align | Qt::TextWordWrap, label);
  else
    painter->drawText(rect.adjusted(2, 0, -2, 0), align,
                      QFontMetrics(font).elidedText(label, Qt::ElideRight, rect.width() - 4));
  painter->restore();
}

// Each image present pushes the label to the right. In a cell starting at 0 with size 16, the
// state covers 1 to 16, the image 20 to 35, and the label starts at 39; without a state, the image
// covers 1 to 16 and the label starts at 20.
CMainTreeDelegate::CellAreas CMainTreeDelegate::Layout(const QRect& cell,
                                                       const QModelIndex& index) const {
  CellAreas parts;
  QRect rect = cell;
  const int size = ImageSize();
  if (index.data(CMainTreeModel::StateImageRole).toInt() > 0) {
    parts.state = QRect(rect.left() + 1, rect.top() + (rect.height() - size) / 2, size, size);
    rect.setLeft(parts.state.right() + 3);
  }
  if (index.data(CMainTreeModel::ImageRole).toInt() >= 0) {
    parts.image = QRect(rect.left() + 1, rect.top() + (rect.height() - size) / 2, size, size);
    rect.setLeft(parts.image.right() + 4);
  }
  parts.label = rect;
  return parts;
}

QSize CMainTreeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QSize hint = QStyledItemDelegate::sizeHint(option, index);
  hint.setHeight(qMax(hint.height(), ImageSize() + 2));
  if (m_wordWrap && option.widget != nullptr) {
    // The text wraps within its column.
    const auto* view = qobject_cast<const QTreeView*>(option.widget);
    // The 4 pixels are the text inset used in paint. If the view is no QTreeView or the column is
    // too narrow, the width is not positive and the unwrapped height stays.
    const int width = view ? view->columnWidth(index.column()) - 4 : 0;
    if (width > 0) {
      const QRect bound = option.fontMetrics.boundingRect(
          QRect(0, 0, width, 100000), Qt::TextWordWrap, index.data().toString());
      hint.setHeight(qMax(hint.height(), bound.height() + 4));
    }
  }
  // Room for both images is added whether or not the row has them: at size 16 this is 40, enough
  // for the label offset of 39 in Layout.
  if (index.column() == 0) hint.setWidth(hint.width() + 2 * ImageSize() + 8);
  return hint;
}
