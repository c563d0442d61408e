#pragma once
// Loading a picture file by the kind its extension names.

#include <QString>
#include <cstdint>

#include "picture.h"
#include "picturebytes.h"
#include "planepicture.h"

namespace sparkburn {

// Throws PictureFileError with the operator's message (OutOfMemoryError for a picture too large
// to hold); nothing else changes on failure. Reads the file only as far as its headers say its
// picture needs, after the first kPictureHeadBytes.
Picture LoadPictureFile(const QString& path);

// The same file as a run's source, where no colour of the picture is wanted: a bitmap is kept as
// its black pixels alone, with the same failures.
PlanePicture LoadPlanePictureFile(const QString& path);

}  // namespace sparkburn
