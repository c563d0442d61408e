#pragma once
// The run's source picture (the port SourcePicture) over the picture the window shows or the
// command line read, held as the plane of its black pixels.

#include <QImage>
#include <cstdint>

#include "blackplane.h"
#include "picture.h"
#include "runports.h"

namespace sparkburn {

// The black pixels (RGB(0,0,0)) of a bitmap's image as a plane; a null image gives the empty
// plane. Throws std::bad_alloc.
BlackPlane BlackPixelsOf(const QImage& image);

// Holds its own copy of the picture's black pixels, made once here, so a picture opened or
// painted in the window while a run goes on does not disturb that run, and the rows can be read
// from several threads. blackRow() throws NotABitmapError for icons and metafiles.
class PlanePicture final : public SourcePicture {
public:
    explicit PlanePicture(const Picture& picture);
    // A bitmap already read as its black pixels.
    explicit PlanePicture(BlackPlane plane);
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
