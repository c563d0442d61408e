#pragma once
// Painting on the source picture with the mouse, and the picture a first click creates.

#include "picture.h"

namespace sparkburn {

// Fills the 10 x 10 square [x - 5, x + 5) x [y - 5, y + 5) black, clipped to the picture; the
// empty 0 x 0 bitmap takes nothing. Throws NotABitmapError for an icon or a metafile.
void PaintSquare(Picture& picture, int x, int y);

// A white bitmap of the given size; the empty bitmap when either side is not positive.
Picture WhitePicture(int width, int height);

}  // namespace sparkburn
