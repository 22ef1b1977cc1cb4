/*
 * Draws toolbar buttons and tree item images on request from ConsoleIcons, keeping no pixmaps here
 * between calls. Strip pastes Button results side by side in catalogue order. CDisplayItemBitmap
 * needs Load first, because its pixel size is 0 until then.
 */
#include "CToolbarImages.h"

#include "ConsoleIcons.h"
#include "MainFrameTables.h"

#include <QPainter>

QPixmap CToolbarImages::Button(unsigned commandId, bool large) {
  const QSize size = large ? QSize(32, 30) : QSize(16, 16);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // The icon stays square and centred: a 32x30 button gets a 30x30 icon at x = 1, y = 0.
  const int side = std::min(size.width(), size.height());
  Icon(commandId).paint(&p,
                        QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
  return pixmap;
}

QIcon CToolbarImages::Icon(unsigned commandId) { return ConsoleIcons::CommandIcon(commandId); }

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
  // An id other than kLargeBitmap selects 16 pixels.
  m_size = bitmapId == kLargeBitmap ? 32 : 16;
  return true;
}

QPixmap CDisplayItemBitmap::Image(int index) const {
  if (index == OverlayIndex()) return ConsoleIcons::OverlayPixmap(m_size);
  return ConsoleIcons::ItemPixmap(index, m_size);
}

QPixmap CDisplayItemBitmap::WithOverlay(int index) const {
  QPixmap out = Image(index);
  QPainter p(&out);
  p.drawPixmap(QRect(0, 0, m_size, m_size), Image(OverlayIndex()));
  return out;
}
