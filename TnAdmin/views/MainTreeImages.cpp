#include "MainTreeImages.h"

#include "ConsoleIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace MainTreeImages {

QPixmap Item(int index, int size) { return ConsoleIcons::ItemPixmap(index, size); }

QPixmap Overlay(int size) { return ConsoleIcons::OverlayPixmap(size); }

QPixmap State(int image, int size) {
  if (image == 3) return ConsoleIcons::OutdatedPixmap(size);
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  if (image < 1 || image > 3) return pixmap;
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // Three line boxes (no theme icon shows ISDN lines); the delegate fills each with its
  // line's colour.
  p.setPen(QPen(Qt::black, 1));
  const qreal w = s / 3.0;
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(i * w, s * 0.3, w - 1, s * 0.6));
  if (image == 2) {
    QPainterPath arrow;
    arrow.moveTo(s * 0.5, 0);
    arrow.lineTo(s * 0.75, s * 0.25);
    arrow.lineTo(s * 0.25, s * 0.25);
    arrow.closeSubpath();
    p.fillPath(arrow, Qt::black);
  }
  return pixmap;
}

QColor LineColor(int state) {
  switch (state) {
    case 1:
      return QColor(0xFF, 0x80, 0x80);  // light red
    case 2:
      return QColor(0x80, 0xFF, 0x80);  // light green
    case 3:
      return QColor(0x80, 0x80, 0xFF);  // light blue
    default:
      return QColor(0x60, 0x60, 0x60);  // dark grey under a grey pattern
  }
}

}  // namespace MainTreeImages
