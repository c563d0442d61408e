#include "picturefile.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "bitmapimage.h"
#include "bmpdecoder.h"
#include "iconfile.h"
#include "metafile.h"

namespace sparkburn {

namespace {

// The text after the last dot of the file's own name (not of a directory), as typed; empty
// when the name has no dot.
QString ExtensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The file as far as its headers say its picture needs (ReadPictureBytes), its messages naming
// the file as Qt makes a name absolute.
std::vector<std::uint8_t> ReadPicture(const QString& path, BytesNeeded needed) {
    return ReadPictureBytes(QFile::encodeName(path).toStdString(),
                            QFileInfo(path).absoluteFilePath().toStdString(), needed);
}

// "bmp", "ico", "emf" or "wmf", whatever the case of the extension; throws for any other.
QString KindOf(const QString& path) {
    const QString extension = ExtensionOf(path);
    const QString kind = extension.toLower();
    if (kind != u"bmp" && kind != u"ico" && kind != u"emf" && kind != u"wmf") {
        throw PictureFileError(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension).toStdString());
    }
    return kind;
}

}  // namespace

Picture LoadPictureFile(const QString& path) {
    const QString kind = KindOf(path);
    if (kind == u"bmp") {
        const std::vector<std::uint8_t> bytes = ReadPicture(path, BitmapBytesNeeded);
        return Picture{PictureKind::Bitmap, DecodeBitmap(bytes.data(), bytes.size())};
    }
    if (kind == u"ico") {
        const std::vector<std::uint8_t> bytes = ReadPicture(path, IconBytesNeeded);
        return Picture{PictureKind::Icon, DecodeIcon(bytes.data(), bytes.size())};
    }
    const std::vector<std::uint8_t> bytes = ReadPicture(path, MetafileBytesNeeded);
    return Picture{PictureKind::Metafile, DecodeMetafile(bytes.data(), bytes.size())};
}

PlanePicture LoadPlanePictureFile(const QString& path) {
    if (KindOf(path) != u"bmp") return PlanePicture(LoadPictureFile(path));
    const std::vector<std::uint8_t> bytes = ReadPicture(path, BitmapBytesNeeded);
    return PlanePicture(DecodeBitmapBlack(bytes.data(), bytes.size()));
}

}  // namespace sparkburn
