#include "MainTreeImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace MainTreeImages {

namespace {

QColor Hue(int index) { return QColor::fromHsv((index * 47) % 360, 150, 200); }

}  // namespace

QPixmap Item(int index, int size) {
  if (index < 0) return {};
  static QHash<quint64, QPixmap> cache;
  const quint64 key = (quint64(size) << 32) | quint32(index);
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QColor fill = Hue(index);
  p.setPen(QPen(fill.darker(160), s / 16.0));
  p.setBrush(fill);
  switch (index % 4) {
    case 0:  // a screen on a foot
      p.drawRoundedRect(QRectF(s * 0.1, s * 0.12, s * 0.8, s * 0.56), s * 0.08, s * 0.08);
      p.drawRect(QRectF(s * 0.38, s * 0.7, s * 0.24, s * 0.18));
      break;
    case 1:  // a box
      p.drawRect(QRectF(s * 0.12, s * 0.22, s * 0.76, s * 0.6));
      break;
    case 2:  // a disc
      p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
      break;
    default:  // a folder
      p.drawRoundedRect(QRectF(s * 0.08, s * 0.25, s * 0.84, s * 0.6), s * 0.06, s * 0.06);
      p.drawRect(QRectF(s * 0.08, s * 0.16, s * 0.36, s * 0.12));
      break;
  }
  // The index in small print keeps the pictures apart.
  QFont font;
  font.setPixelSize(int(s * 0.42));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString::number(index));
  p.end();
  cache.insert(key, pixmap);
  return pixmap;
}

QPixmap Overlay(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(QPen(QColor(200, 0, 0), s / 8.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.55, s * 0.55), QPointF(s * 0.92, s * 0.92));
  p.drawLine(QPointF(s * 0.92, s * 0.55), QPointF(s * 0.55, s * 0.92));
  return pixmap;
}

QPixmap State(int image, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  if (image < 1 || image > 3) return pixmap;
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  if (image == 3) {
    p.setBrush(QColor(230, 170, 0));
    p.setPen(QPen(QColor(120, 80, 0), s / 16.0));
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    QFont font;
    font.setPixelSize(int(s * 0.7));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("!"));
    return pixmap;
  }
  // Three numbered boxes; the delegate fills each with its line's colour.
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
