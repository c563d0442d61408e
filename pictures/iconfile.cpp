#include "iconfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "picture.h"

namespace sparkburn {

QImage DecodeIcon(const std::uint8_t* data, std::size_t size) {
    // ICONDIR: reserved 0, type 1 (2 would be a cursor), at least one entry
    const bool header = size >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 &&
                        (data[4] != 0 || data[5] != 0);
    QImage image;
    if (header) {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                         static_cast<qsizetype>(size));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        reader.setDecideFormatFromContent(false);
        image = reader.read();
    }
    if (image.isNull()) throw PictureFileError("Icon image is not valid");
    return image;
}

}  // namespace sparkburn
