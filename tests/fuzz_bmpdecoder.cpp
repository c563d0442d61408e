// libFuzzer entry: any bytes either decode to an RGB32 image or are refused with one of the
// decoder's messages; nothing else may escape, crash, hang or read outside the input.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bmpdecoder.h"
#include "errors.h"
#include "picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const QImage image = sparkburn::DecodeBitmap(data, size);
        if (size == 0 ? !image.isNull() : image.format() != QImage::Format_RGB32) std::abort();
    } catch (const sparkburn::PictureFileError& e) {
        const std::string_view message = e.what();
        const bool expected =
            size < 14 ? message == "Stream read error" : message == "Bitmap image is not valid";
        if (!expected) std::abort();
    } catch (const sparkburn::OutOfMemoryError&) {
        // a whole picture too large to hold
    }
    return 0;
}
