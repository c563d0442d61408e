#pragma once
// The run's source picture over the picture the window shows or the command line read.

#include <cstdint>

#include "picture.h"
#include "runports.h"

namespace sparkburn {

// Holds its own (implicitly shared) copy of the picture, so a picture opened or painted in the
// window while a run goes on does not disturb that run. row() throws NotABitmapError for icons
// and metafiles.
class PictureSource final : public SourcePicture {
public:
    explicit PictureSource(Picture picture);
    int width() const override;
    int height() const override;
    const std::uint32_t* row(int y) const override;

private:
    Picture m_picture;
};

}  // namespace sparkburn
