#pragma once
// The --uncovered picture: the picture's own colours, kUncovered (coverage.h) over every black
// pixel that no spark's disc reaches.

#include <QImage>

#include "blackplane.h"
#include "runports.h"

namespace sparkburn {

// Paints kUncovered over every black pixel of `source` that neither plane has burned;
// `picture` is Format_RGB32 of the source's size.
void PaintUncovered(QImage& picture, const SourcePicture& source, const BlackPlane& burned,
                    const BlackPlane* also = nullptr);

}  // namespace sparkburn
