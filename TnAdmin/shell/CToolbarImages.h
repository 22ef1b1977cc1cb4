#pragma once

// The toolbar buttons of the 82-entry catalogue at 16x16 and 32x30, and the item image
// lists of the tree, all from the console's icon table (ConsoleIcons.h).

#include <QIcon>
#include <QPixmap>

#include <vector>

class CToolbarImages {
 public:
  // The button image of a command at 16x16 (small) or 32x30 (large).
  static QPixmap Button(unsigned commandId, bool large);
  // The command's icon.
  static QIcon Icon(unsigned commandId);
  // The catalogue strip: 82 images side by side (bitmap 401 small, 506 large).
  static QPixmap Strip(bool large);
};

// The item images of the tree: 46 images (bitmap 951 at 32x32, 952 at 16x16) followed by
// the overlay (icon 902), which is overlay image 1. Images are made when first asked for.
class CDisplayItemBitmap {
 public:
  static constexpr int kItemImages = 46;
  static constexpr int kLargeBitmap = 951;
  static constexpr int kSmallBitmap = 952;
  static constexpr int kOverlayIcon = 902;

  // Sets the list up for bitmap 951 or 952; true.
  bool Load(int bitmapId);
  int ImageSize() const { return m_size; }
  int Count() const { return m_size > 0 ? kItemImages + 1 : 0; }
  QPixmap Image(int index) const;
  // The index of overlay image 1.
  int OverlayIndex() const { return m_size > 0 ? kItemImages : -1; }
  // The image with the overlay drawn over it.
  QPixmap WithOverlay(int index) const;

 private:
  int m_size = 0;
};
