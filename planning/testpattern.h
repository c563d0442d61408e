#pragma once
// The test pattern of Button1: a fixed-grid program, a move every 0.2 mm from X30 Y30 and a dip
// where the source view is black.

#include "runports.h"

namespace sparkburn {

// viewWidth and viewHeight are the source view's sizes (not the picture's): rows come from the
// width / 10, columns from the height / 10. Appends to `output` without clearing it. A pixel
// outside `source` is never black. Reading a pixel of a non-bitmap throws; lines already
// appended stay.
void WriteTestPattern(int viewWidth, int viewHeight, const SourcePicture& source,
                      OutputPane& output);

}  // namespace sparkburn
