#pragma once

// Pictures drawn by the program itself (no artwork files): the toolbar buttons of the
// 82-entry catalogue at 16x16 and 32x30, and the item images of the tree.

#include <QIcon>
#include <QPixmap>

#include <vector>

class CToolbarImages {
 public:
  // The button image of a command at 16x16 (small) or 32x30 (large).
  static QPixmap Button(unsigned commandId, bool large);
  // Both sizes in one icon.
  static QIcon Icon(unsigned commandId);
  // The catalogue strip: 82 images side by side (bitmap 401 small, 506 large).
  static QPixmap Strip(bool large);
};

// The item images of the tree: 46 images (bitmap 951 at 32x32, 952 at 16x16) followed by
// the overlay (icon 902), which is overlay image 1.
class CDisplayItemBitmap {
 public:
  static constexpr int kItemImages = 46;
  static constexpr int kLargeBitmap = 951;
  static constexpr int kSmallBitmap = 952;
  static constexpr int kOverlayIcon = 902;

  // Fills the list for bitmap 951 or 952; true.
  bool Load(int bitmapId);
  int ImageSize() const { return m_size; }
  int Count() const { return static_cast<int>(m_images.size()); }
  const QPixmap& Image(int index) const { return m_images.at(static_cast<size_t>(index)); }
  // The index of overlay image 1.
  int OverlayIndex() const { return m_overlay; }
  // The image with the overlay drawn over it.
  QPixmap WithOverlay(int index) const;

 private:
  int m_size = 0;
  int m_overlay = -1;
  std::vector<QPixmap> m_images;
};
