// The module sparkburn-cli-pictures.so: the command line's pictures over Qt Gui (rasterpictures.h).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstring>
#include <new>

#include "availablememory.h"
#include "errors.h"
#include "picturename.h"
#include "rastercanvas.h"
#include "rasterpictures.h"

namespace sparkburn {

namespace {

// Takes the image by move, so bits() normally finds a single owner and hands out the pixels
// without a deep copy.
class QtPicture final : public RasterPicture {
public:
    explicit QtPicture(QImage image) : m_image(std::move(image)) {}
    PixelRows rows() override {
        // QImage aligns scan lines to 4 bytes, so a line of 32-bit pixels divides evenly into a
        // stride counted in pixels.
        return {reinterpret_cast<std::uint32_t*>(m_image.bits()),
                std::size_t(m_image.bytesPerLine()) / sizeof(std::uint32_t)};
    }
    std::unique_ptr<PreviewCanvas> canvas() override {
        return std::make_unique<RasterCanvas>(m_image);
    }
    std::string png() const override {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // in memory, only a shortage of memory stops it
        if (!m_image.save(&buffer, "PNG")) throw OutOfMemoryError();
        return bytes.toStdString();
    }

private:
    QImage m_image;  // Format_RGB32
};

class QtPictures final : public RasterPictures {
public:
    LoadedPicture load(const std::string& name, bool colours) override {
        if (!colours) return {LoadPlanePictureNamed(name), nullptr};
        Picture picture = LoadPictureNamed(name);
        PlanePicture source(picture);
        if (!source.isBitmap()) return {std::move(source), nullptr};
        // The image may be moved out only now: `source` has already taken its size and black
        // pixels from it.
        return {std::move(source), std::make_unique<QtPicture>(std::move(picture.image))};
    }
    std::unique_ptr<RasterPicture> white(int width, int height) override {
        // Widening before multiplying matters: 40000 x 30000 pixels need 4,800,000,000 bytes, more
        // than 32 bits hold. The check comes before the allocation, and a null raster still
        // reports a failure afterwards.
        CheckMemoryFor(std::uint64_t(width) * std::uint64_t(height) * 4, AvailableMemoryBytes());
        QImage raster(width, height, QImage::Format_RGB32);
        if (raster.isNull()) throw OutOfMemoryError();
        raster.fill(Qt::white);
        return std::make_unique<QtPicture>(std::move(raster));
    }
};

}  // namespace

}  // namespace sparkburn

extern "C" __attribute__((visibility("default"))) sparkburn::RasterPictures*
SparkburnRasterPictures(const char* version) {
    // The caller goes on to use C++ virtual calls and types across the module border, so both
    // sides must share one build's layout.
    if (std::strcmp(version, SPARKBURN_VERSION) != 0) return nullptr;
    // Owned by the module; callers must not delete it.
    static sparkburn::QtPictures pictures;
    return &pictures;
}
