#pragma once

// The pictures of the main tree, drawn by the program: one per item image index in two
// sizes, overlay 1 (not logged in) and the state images (line boxes, boxes with the
// arrow, the outdated disc).

#include <QColor>
#include <QPixmap>

namespace MainTreeImages {

// Item image `index` (0..45) at 16 or 32 pixels; a null pixmap for -1.
QPixmap Item(int index, int size);
// Overlay 1: a red bar across the lower right corner.
QPixmap Overlay(int size);
// State image 1..3 without the line colours (the delegate paints those).
QPixmap State(int image, int size);
// The colour of a line state (0..3) drawn over state images 1 and 2.
QColor LineColor(int state);

}  // namespace MainTreeImages
