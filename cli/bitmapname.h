#pragma once
// The picture named on the command line when it is a Windows bitmap, read without Qt.

#include <string>

#include "planepicture.h"

namespace sparkburn {

// Whether the name's own extension (after the last '/' and then the last '.') is "bmp" in any
// case of ASCII: the pictures the command line reads itself. Any other name, an icon or a
// metafile, another spelling or none, goes through the pictures module (rasterpictures.h).
bool IsBitmapName(const std::string& name);

// The bitmap `name` (bytes as given) as its black pixels, as the window reads it; messages name
// the file as AbsoluteName gives it. Throws PictureFileError, OutOfMemoryError.
PlanePicture LoadBitmapNamed(const std::string& name);

}  // namespace sparkburn
