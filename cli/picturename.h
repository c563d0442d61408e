#pragma once
// The picture named on the command line, by the bytes given.

#include <string>

#include "picture.h"
#include "planepicture.h"

namespace sparkburn {

// As LoadPictureFile, for a name that need not be UTF-8; messages name the file as given.
Picture LoadPictureNamed(const std::string& name);
// As LoadPlanePictureFile, likewise.
PlanePicture LoadPlanePictureNamed(const std::string& name);

}  // namespace sparkburn
