#include "picturefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "bmpdecoder.h"
#include "iconfile.h"
#include "metafile.h"

namespace sparkburn {

namespace {

// The text after the last dot of the file's own name (not of a directory), as typed; empty
// when the name has no dot.
QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

[[noreturn]] void cannotOpen(const QString& path, const QString& reason) {
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    throw PictureFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(absolute, reason).toStdString());
}

// The whole file at once. A directory opens on some systems and fails on the first read, so it
// is refused with the system's own words before that.
QByteArray readWholeFile(const QString& path) {
    if (QFileInfo(path).isDir()) cannotOpen(path, QString::fromLocal8Bit(std::strerror(EISDIR)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) cannotOpen(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) cannotOpen(path, file.errorString());
    return bytes;
}

const std::uint8_t* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

}  // namespace

Picture LoadPictureFile(const QString& path) {
    const QString extension = extensionOf(path);
    const QString kind = extension.toLower();
    if (kind != u"bmp" && kind != u"ico" && kind != u"emf" && kind != u"wmf") {
        throw PictureFileError(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension).toStdString());
    }
    const QByteArray bytes = readWholeFile(path);
    const auto size = static_cast<std::size_t>(bytes.size());
    if (kind == u"bmp") return Picture{PictureKind::Bitmap, DecodeBitmap(bytesOf(bytes), size)};
    if (kind == u"ico") return Picture{PictureKind::Icon, DecodeIcon(bytesOf(bytes), size)};
    return Picture{PictureKind::Metafile, DecodeMetafile(bytesOf(bytes), size)};
}

}  // namespace sparkburn
