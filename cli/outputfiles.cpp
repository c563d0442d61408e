#include "outputfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sparkburn {
namespace {

QSaveFile& openOrThrow(QSaveFile& file) {
    // A folder where no temporary can be made fails here: never fall back to writing the
    // target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw WriteError::forFile(file.fileName(), file.errorString());
    }
    return file;
}

void commitOrThrow(QSaveFile& file) {
    if (!file.commit()) {
        throw WriteError::forFile(file.fileName(), file.errorString());
    }
}

// An existing device, pipe or socket (/dev/null, /dev/stdout, a FIFO): a rename would put a
// plain file in its place, so it is written in place, as a shell redirection would. Symbolic
// links are followed, here as by QSaveFile.
bool isSpecialFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

QString reasonOf(const QIODevice& file, const char* fallback) {
    const QString reason = file.errorString();
    return reason.isEmpty() || reason == QLatin1String("Unknown error") ? QString(fallback)
                                                                        : reason;
}

// `write` puts the whole content into the device and says whether it could.
template <class Write>
void writeOrThrow(const QString& path, const Write& write) {
    if (isSpecialFile(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.flush()) {
            throw WriteError::forFile(path, reasonOf(file, "Write failed"));
        }
        return;
    }
    QSaveFile file(path);
    openOrThrow(file);
    if (!write(file)) {
        const QString reason = reasonOf(file, "Write failed");
        file.cancelWriting();
        throw WriteError::forFile(path, reason);
    }
    commitOrThrow(file);
}

}  // namespace

WriteError WriteError::forFile(const QString& path, const QString& reason) {
    const QString full = QFileInfo(path).absoluteFilePath();
    return WriteError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(full, reason).toStdString());
}

void WriteFileAtomically(const QString& path, const Pieces& pieces) {
    writeOrThrow(path, [&pieces](QIODevice& file) {
        for (const std::string_view piece : pieces) {
            const auto size = static_cast<qint64>(piece.size());
            if (file.write(piece.data(), size) != size) {
                return false;
            }
        }
        return true;
    });
}

void WritePngAtomically(const QString& path, const QImage& image) {
    writeOrThrow(path, [&image](QIODevice& file) { return image.save(&file, "PNG"); });
}

void WriteStream(std::ostream& out, const Pieces& pieces) {
    for (const std::string_view piece : pieces) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    out.flush();
    if (!out) {
        throw WriteError("Cannot write to standard output");
    }
}

}  // namespace sparkburn
