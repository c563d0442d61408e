#pragma once
// The pictures of a command-line run that need Qt Gui: a picture file other than a Windows
// bitmap (an icon or a metafile, read through Qt's image readers, or a name whose extension is
// not .bmp in plain ASCII), a bitmap's colours for --uncovered, the --preview raster, and PNG
// files. They live in a module of their own, sparkburn-cli-pictures.so, which links Qt Gui and is
// loaded the first time one of them is needed: the common run (a bitmap read straight into its
// black pixels, the program, the summary) starts without Qt's libraries.
//
// Everything here is called from the calling thread, except a raster's canvas, which is drawn on
// as the run's PreviewCanvas is (runports.h).

#include <memory>
#include <string>

#include "coverage.h"
#include "planepicture.h"
#include "runports.h"

namespace sparkburn {

// A 32-bit picture (0xFFRRGGBB) that the module holds: the --uncovered picture's colours or the
// preview's raster.
class RasterPicture {
public:
    virtual ~RasterPicture() = default;
    // Its pixels, to paint on (MarkUncovered); valid while it lives.
    virtual PixelRows rows() = 0;
    // A canvas that draws on it (RasterCanvas), valid while it lives.
    virtual std::unique_ptr<PreviewCanvas> canvas() = 0;
    // The picture as a PNG file's bytes. Throws OutOfMemoryError.
    virtual std::string png() const = 0;
};

struct LoadedPicture {
    PlanePicture source;
    std::unique_ptr<RasterPicture> colours;  // only when asked for, and only of a bitmap
};

class RasterPictures {
public:
    virtual ~RasterPictures() = default;
    // The picture file `name` (bytes as given, not necessarily UTF-8) of any kind, exactly as the
    // window loads it, with its failures; with `colours`, a bitmap's pixels too.
    virtual LoadedPicture load(const std::string& name, bool colours) = 0;
    // A white picture of that size, at least one pixel each way, checked against the memory the
    // process may still have first (OutOfMemoryError).
    virtual std::unique_ptr<RasterPicture> white(int width, int height) = 0;
};

// The module, loaded on the first call from beside the executable (the folder the build or the
// install puts it in, relative to the executable's own); throws std::runtime_error naming the
// module's file where it cannot be loaded or is of another version.
RasterPictures& LoadRasterPictures();

// The module's one entry, "SparkburnRasterPictures": its pictures, or null when `version` (the
// program's SPARKBURN_VERSION) is not its own.
using RasterPicturesEntry = RasterPictures* (*)(const char* version);

}  // namespace sparkburn
