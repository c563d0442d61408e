#include "picturefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "availablememory.h"
#include "bmpdecoder.h"
#include "errors.h"
#include "fileerror.h"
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
    throw PictureFileError(FileErrorText("Cannot open file",
                                         QFileInfo(path).absoluteFilePath().toStdString(),
                                         reason.toStdString()));
}

const std::uint8_t* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

using BytesNeeded = std::uint64_t (*)(const std::uint8_t*, std::size_t);

// An open file descriptor, closed on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void cannotOpen(const QString& path, int error) {
    cannotOpen(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Appends to `bytes` until it holds `want` bytes or the file ends; false at the end.
bool readUpTo(int fd, QByteArray& bytes, std::uint64_t want, const QString& path) {
    while (std::uint64_t(bytes.size()) < want) {
        const std::uint64_t chunk = std::min<std::uint64_t>(want - bytes.size(), 1 << 20);
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(chunk));
        const ssize_t got = ::read(fd, bytes.data() + at, chunk);
        bytes.resize(at + std::max<qsizetype>(got, 0));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) cannotOpen(path, errno);
        if (got == 0) return false;
    }
    return true;
}

// The file as far as its headers say its picture needs, and no further: a file that is no
// picture of its kind is refused after its first bytes, however long it is. Only a regular
// file is read: a FIFO or a device (a pipe that never ends, /dev/zero) is refused at once,
// opened without blocking, with the reason "Invalid argument" (EINVAL); a folder with its own.
QByteArray readPicture(const QString& path, BytesNeeded needed) {
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) cannotOpen(path, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) cannotOpen(path, errno);
    if (S_ISDIR(status.st_mode)) cannotOpen(path, EISDIR);
    if (!S_ISREG(status.st_mode)) cannotOpen(path, EINVAL);
    QByteArray bytes;
    std::uint64_t want = kPictureHeadBytes;
    for (;;) {
        // never more than the file holds; what the buffer will hold is checked before it grows
        CheckMemoryFor(std::min<std::uint64_t>(want, std::uint64_t(status.st_size)),
                       AvailableMemoryBytes());
        if (!readUpTo(file.get(), bytes, want, path)) break;
        const std::uint64_t next = needed(bytesOf(bytes), std::size_t(bytes.size()));
        if (next <= want) {
            bytes.truncate(qsizetype(std::min<std::uint64_t>(next, bytes.size())));
            break;
        }
        want = next;
    }
    return bytes;
}

// "bmp", "ico", "emf" or "wmf", whatever the case of the extension; throws for any other.
QString kindOf(const QString& path) {
    const QString extension = extensionOf(path);
    const QString kind = extension.toLower();
    if (kind != u"bmp" && kind != u"ico" && kind != u"emf" && kind != u"wmf") {
        throw PictureFileError(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension).toStdString());
    }
    return kind;
}

}  // namespace

Picture LoadPictureFile(const QString& path) {
    const QString kind = kindOf(path);
    if (kind == u"bmp") {
        const QByteArray bytes = readPicture(path, BitmapBytesNeeded);
        return Picture{PictureKind::Bitmap,
                       DecodeBitmap(bytesOf(bytes), std::size_t(bytes.size()))};
    }
    if (kind == u"ico") {
        const QByteArray bytes = readPicture(path, IconBytesNeeded);
        return Picture{PictureKind::Icon, DecodeIcon(bytesOf(bytes), std::size_t(bytes.size()))};
    }
    const QByteArray bytes = readPicture(path, MetafileBytesNeeded);
    return Picture{PictureKind::Metafile,
                   DecodeMetafile(bytesOf(bytes), std::size_t(bytes.size()))};
}

PlanePicture LoadPlanePictureFile(const QString& path) {
    if (kindOf(path) != u"bmp") return PlanePicture(LoadPictureFile(path));
    const QByteArray bytes = readPicture(path, BitmapBytesNeeded);
    return PlanePicture(DecodeBitmapBlack(bytesOf(bytes), std::size_t(bytes.size())));
}

}  // namespace sparkburn
