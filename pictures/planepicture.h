#pragma once
// The run's source picture (the port SourcePicture) over the picture the window shows or the
// command line read, held as the plane of its black pixels. Standard C++ only; the plane of a
// QImage is made in bitmapimage.h.

#include <cstdint>

#include "blackplane.h"
#include "bmpdecoder.h"
#include "pictureerrors.h"
#include "runports.h"

namespace sparkburn {

struct Picture;  // picture.h, over Qt Gui

// The black pixels (RGB(0,0,0)) of a picture's 32-bit rows (Rgb32Rows: `stride` pixels from one
// row to the next) as a plane. Throws std::bad_alloc.
BlackPlane BlackPixelsOf(const std::uint32_t* first, std::size_t stride, int width, int height);

// Holds its own copy of the picture's black pixels, made once here, so a picture opened or
// painted in the window while a run goes on does not disturb that run, and the rows can be read
// from several threads. blackRow() throws NotABitmapError for icons and metafiles.
class PlanePicture final : public SourcePicture {
public:
    // Defined beside Picture's QImage (bitmapimage.cpp, the pictures library).
    explicit PlanePicture(const Picture& picture);
    // A bitmap already read as its black pixels.
    explicit PlanePicture(BlackPlane plane);
    // An icon's or a metafile's size: no pixels to read.
    PlanePicture(int width, int height);
    bool isBitmap() const { return m_bitmap; }
    int width() const override;
    int height() const override;
    const std::uint64_t* blackRow(int y) const override;

private:
    bool m_bitmap = true;
    int m_width = 0;
    int m_height = 0;
    BlackPlane m_plane;
};

}  // namespace sparkburn
