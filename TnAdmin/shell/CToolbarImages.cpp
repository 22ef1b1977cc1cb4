#include "CToolbarImages.h"

#include "CMenuBuilder.h"
#include "MainFrameTables.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QPainterPath>

namespace {

QColor ColorFor(unsigned index) {
  return QColor::fromHsv(static_cast<int>((index * 47u) % 360u), 150, 190);
}

// Two letters from the command's tool tip: its initials.
QString Initials(unsigned commandId) {
  const QString prompt = CMenuBuilder::PromptText(commandId);
  const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
  const QString tip = nl >= 0 ? prompt.mid(nl + 1) : prompt;
  QString out;
  for (const QString& word : tip.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word[0].isLetterOrNumber()) out += word[0].toUpper();
    if (out.size() == 2) break;
  }
  return out.isEmpty() ? QStringLiteral("?") : out;
}

}  // namespace

QPixmap CToolbarImages::Button(unsigned commandId, bool large) {
  const QSize size = large ? QSize(32, 30) : QSize(16, 16);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1, 1, size.width() - 2, size.height() - 2);
  p.setPen(ColorFor(commandId).darker(160));
  p.setBrush(ColorFor(commandId));
  p.drawRoundedRect(box, 3, 3);
  QFont font = p.font();
  font.setPixelSize(large ? 13 : 7);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, Initials(commandId));
  return pixmap;
}

namespace {

// Draws a button only when a size of it is first asked for: start-up pays only for the
// buttons that are shown.
class CButtonIconEngine : public QIconEngine {
 public:
  explicit CButtonIconEngine(unsigned id) : m_id(id) {}
  QIconEngine* clone() const override { return new CButtonIconEngine(m_id); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const bool large = size.height() > 20;
    const QString key = QStringLiteral("zlm-button-%1-%2-%3").arg(m_id).arg(large).arg(int(mode));
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = CToolbarImages::Button(m_id, large);
    if (mode == QIcon::Disabled) {
      QStyleOption option;
      pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &option);
    }
    QPixmapCache::insert(key, pm);
    return pm;
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return size.height() > 20 ? QSize(32, 30) : QSize(16, 16);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(32, 30)};
  }

 private:
  unsigned m_id;
};

}  // namespace

QIcon CToolbarImages::Icon(unsigned commandId) { return QIcon(new CButtonIconEngine(commandId)); }

QPixmap CToolbarImages::Strip(bool large) {
  const std::vector<unsigned>& ids = ToolbarButtonCatalogue();
  const QSize one = large ? QSize(32, 30) : QSize(16, 16);
  QPixmap strip(one.width() * static_cast<int>(ids.size()), one.height());
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (size_t i = 0; i < ids.size(); ++i)
    p.drawPixmap(static_cast<int>(i) * one.width(), 0, Button(ids[i], large));
  return strip;
}

bool CDisplayItemBitmap::Load(int bitmapId) {
  m_size = bitmapId == kLargeBitmap ? 32 : 16;
  m_images.clear();
  const qreal s = m_size;
  for (int i = 0; i < kItemImages; ++i) {
    QPixmap pixmap(m_size, m_size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = ColorFor(static_cast<unsigned>(i) + 7);
    p.setPen(QPen(color.darker(170), s / 16));
    p.setBrush(color);
    const QRectF r(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    switch (i % 4) {
      case 0:
        p.drawEllipse(r);
        break;
      case 1:
        p.drawRoundedRect(r, s / 8, s / 8);
        break;
      case 2: {
        QPainterPath path;
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
      }
      default: {
        QPainterPath path;
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.center().x(), r.bottom());
        path.lineTo(r.left(), r.center().y());
        path.closeSubpath();
        p.drawPath(path);
        break;
      }
    }
    // A mark per family so that neighbours differ at a glance.
    p.setPen(QPen(Qt::white, s / 12));
    const int marks = 1 + (i / 4) % 3;
    for (int m = 0; m < marks; ++m) {
      const qreal x = r.left() + r.width() * (m + 1) / (marks + 1);
      p.drawPoint(QPointF(x, r.center().y()));
    }
    m_images.push_back(pixmap);
  }
  // Overlay image 1: a small red cross in the lower left corner.
  QPixmap overlay(m_size, m_size);
  overlay.fill(Qt::transparent);
  {
    QPainter p(&overlay);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), s / 8));
    p.drawLine(QPointF(s * 0.05, s * 0.6), QPointF(s * 0.4, s * 0.95));
    p.drawLine(QPointF(s * 0.4, s * 0.6), QPointF(s * 0.05, s * 0.95));
  }
  m_images.push_back(overlay);
  m_overlay = static_cast<int>(m_images.size()) - 1;
  return true;
}

QPixmap CDisplayItemBitmap::WithOverlay(int index) const {
  QPixmap out = Image(index);
  QPainter p(&out);
  p.drawPixmap(0, 0, Image(m_overlay));
  return out;
}
