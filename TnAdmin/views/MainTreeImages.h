#pragma once

// The pictures of the main tree: the item images and overlay 1 (not logged in) from the
// icon theme (ConsoleIcons.h), the state images (line boxes and boxes with the arrow drawn,
// the outdated disc from the theme).

#include <QColor>
#include <QPixmap>

namespace MainTreeImages {

// Item image `index` (0..45) at 16 or 32 pixels; a null pixmap for -1.
QPixmap Item(int index, int size);
// Overlay 1: an "unavailable" emblem in the lower left corner.
QPixmap Overlay(int size);
// State image 1..3 without the line colours (the delegate paints those).
QPixmap State(int image, int size);
// The colour of a line state (0..3) drawn over state images 1 and 2.
QColor LineColor(int state);

}  // namespace MainTreeImages
