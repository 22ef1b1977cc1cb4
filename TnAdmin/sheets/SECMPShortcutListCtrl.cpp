/*
 * Draws the category items itself through a delegate and holds which category is marked. The
 * delegate reads name, picture and category from the item's roles and compares the category with
 * the list's GetCurrentCategory while painting, so moving the mark needs only a repaint and no
 * change to an item. sizeHint and paint share the margin and image size, and their sums must stay
 * in step or names get clipped.
 */
#include "SECMPShortcutListCtrl.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kMargin = 4;

// Picture centred above the name; the name wraps. The current category's item gets a sunken
// frame: black top and left edges, highlight bottom and right edges.
class CShortcutDelegate : public QStyledItemDelegate {
 public:
  explicit CShortcutDelegate(SECMPShortcutListCtrl* list)
      : QStyledItemDelegate(list), m_list(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Items are as wide as the viewport, but at least 40, so that a list not yet laid out still
    // leaves a positive width for wrapping the name.
    const int width = std::max(m_list->viewport()->width(), 40);
    const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width - 2 * kMargin, 1000),
                                                       Qt::AlignHCenter | Qt::TextWordWrap,
                                                       index.data(Qt::DisplayRole).toString());
    // Margin, picture, gap of 2, text, margin: a name 16 high gives 4 + 32 + 2 + 16 + 4 = 58.
    return QSize(width, kMargin + SECMPShortcutListCtrl::kImageSize + 2 + text.height() + kMargin);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    const QRect r = option.rect;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const int size = SECMPShortcutListCtrl::kImageSize;
    const QRect image(r.left() + (r.width() - size) / 2, r.top() + kMargin, size, size);
    icon.paint(painter, image, Qt::AlignCenter,
               (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
    // QRect::bottom() is the last row inside the rectangle, so +3 leaves the gap of 2 that
    // sizeHint counts: in an item starting at 0 the picture covers rows 4 to 35 and the text
    // starts at 38.
    const QRect text(r.left() + kMargin, image.bottom() + 3, r.width() - 2 * kMargin,
                     r.bottom() - image.bottom() - 3);
    painter->setPen(option.palette.color(QPalette::BrightText));
    painter->setFont(option.font);
    // The name is shown as it stands: no mnemonic, no markup.
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                      index.data(Qt::DisplayRole).toString());
    if (index.data(Qt::UserRole).toInt() == m_list->GetCurrentCategory()) {
      // Kept inside the item's own rectangle so that the lines do not run into the neighbouring
      // items.
      const QRect frame = r.adjusted(1, 1, -2, -2);
      painter->setPen(Qt::black);
      painter->drawLine(frame.topLeft(), frame.topRight());
      painter->drawLine(frame.topLeft(), frame.bottomLeft());
      painter->setPen(option.palette.color(QPalette::Light));
      painter->drawLine(frame.bottomLeft(), frame.bottomRight());
      painter->drawLine(frame.topRight(), frame.bottomRight());
    }
    painter->restore();
  }

 private:
  SECMPShortcutListCtrl* m_list;
};

}  // namespace

SECMPShortcutListCtrl::SECMPShortcutListCtrl(QWidget* parent) : QListWidget(parent) {
  // The view does not take ownership of a delegate; the list as its parent deletes it.
  setItemDelegate(new CShortcutDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setIconSize(QSize(kImageSize, kImageSize));
  setWordWrap(true);
  // Items take the list's width: lay them out again when it changes.
  setResizeMode(QListView::Adjust);
  // The shortcut bar's dark face with light names.
  QPalette colours = palette();
  // Base fills the list's background and BrightText is the colour the delegate picks for names, so
  // both must be set together to stay readable.
  colours.setColor(QPalette::Base, colours.color(QPalette::Dark));
  colours.setColor(QPalette::BrightText, Qt::white);
  setPalette(colours);
}

void SECMPShortcutListCtrl::SetCurrentCategory(int category, SECMPShortcutBar* bar) {
  m_currentCategory = category;
  m_bar = bar;
  // Items are painted on the viewport, so that is the widget to repaint; this clears the old frame
  // and draws the new one.
  viewport()->update();
}

int SECMPShortcutListCtrl::ItemCategory(const QListWidgetItem* item) {
  return item ? item->data(Qt::UserRole).toInt() : -1;
}
