// libFuzzer entry: any bytes either decode to an RGB32 image or are refused with one of the
// decoder's messages; nothing else may escape, crash, hang or read outside the input. Decoded
// as black bits alone, the same bytes give the black of that image or the same refusal.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bitmapimage.h"
#include "bmpdecoder.h"
#include "errors.h"
#include "picture.h"
#include "planepicture.h"

namespace {

// The black pixels of a file decoded both ways, or the message of its refusal.
struct Outcome {
    sparkburn::BlackPlane black;
    std::string message;
    bool outOfMemory = false;
};

template <typename Decode>
Outcome OutcomeOf(std::size_t size, Decode decode) {
    Outcome outcome;
    try {
        outcome.black = decode();
    } catch (const sparkburn::PictureFileError& e) {
        outcome.message = e.what();
        const bool expected = size < 14 ? outcome.message == "Stream read error"
                                        : outcome.message == "Bitmap image is not valid";
        if (!expected) std::abort();
    } catch (const sparkburn::OutOfMemoryError&) {
        outcome.outOfMemory = true;  // a whole picture too large to hold
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome picture = OutcomeOf(size, [&] {
        const QImage image = sparkburn::DecodeBitmap(data, size);
        if (size == 0 ? !image.isNull() : image.format() != QImage::Format_RGB32) std::abort();
        return sparkburn::BlackPixelsOf(image);
    });
    const Outcome black = OutcomeOf(size, [&] { return sparkburn::DecodeBitmapBlack(data, size); });
    // The plane alone needs less memory than the 32-bit picture, so only it may fit.
    if (picture.outOfMemory && !black.outOfMemory) return 0;
    if (!(black.black == picture.black) || black.message != picture.message ||
        black.outOfMemory != picture.outOfMemory)
        std::abort();
    return 0;
}
