#include "outputfiles.h"

#include <QFileInfo>
#include <QSaveFile>

namespace sparkburn {
namespace {

QSaveFile& openOrThrow(QSaveFile& file)
{
    // A folder where no temporary can be made fails here: never fall back to writing the
    // target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw WriteError::forFile(file.fileName(), file.errorString());
    }
    return file;
}

void commitOrThrow(QSaveFile& file)
{
    if (!file.commit()) {
        throw WriteError::forFile(file.fileName(), file.errorString());
    }
}

}  // namespace

WriteError WriteError::forFile(const QString& path, const QString& reason)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    return WriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(full, reason).toStdString());
}

void WriteFileAtomically(const QString& path, const Pieces& pieces)
{
    QSaveFile file(path);
    openOrThrow(file);
    for (const std::string_view piece : pieces) {
        const auto size = static_cast<qint64>(piece.size());
        if (file.write(piece.data(), size) != size) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw WriteError::forFile(path, reason);
        }
    }
    commitOrThrow(file);
}

void WritePngAtomically(const QString& path, const QImage& image)
{
    QSaveFile file(path);
    openOrThrow(file);
    if (!image.save(&file, "PNG")) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw WriteError::forFile(path, reason.isEmpty() ? QStringLiteral("PNG encoding failed")
                                                         : reason);
    }
    commitOrThrow(file);
}

void WriteStream(std::ostream& out, const Pieces& pieces)
{
    for (const std::string_view piece : pieces) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    out.flush();
    if (!out) {
        throw WriteError("Cannot write to standard output");
    }
}

}  // namespace sparkburn
