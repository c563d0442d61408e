#pragma once
// Loading a picture file by the kind its extension names.

#include <QString>

#include "picture.h"

namespace sparkburn {

// Throws PictureFileError with the operator's message; nothing else changes on failure.
Picture LoadPictureFile(const QString& path);

}  // namespace sparkburn
