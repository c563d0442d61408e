#include "preffile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "inifile.h"
#include "programfolder.h"

namespace sparkburn {

namespace {

constexpr QStringView kSection = u"искрение";
constexpr QStringView kResolution = u"разрешение";
constexpr QStringView kSpot = u"пятно";
constexpr QStringView kBurn = u"подгорание";
constexpr const char* kFileName = "pref.ini";

std::string NativeName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A device, pipe or socket would block the reader or never end, and must not be replaced.
void RefuseUnlessRegular(const std::string& name, mode_t mode) {
    if (S_ISREG(mode)) return;
    if (S_ISDIR(mode)) throw CannotOpen(name, EISDIR);
    const char* kind = S_ISFIFO(mode)   ? "Is a named pipe"
                       : S_ISSOCK(mode) ? "Is a socket"
                                        : "Is a device";
    throw FileError("Cannot open file", AbsoluteName(name), kind);
}

// No real settings file comes near this; the text ends at its first NUL in any case.
constexpr qsizetype kMostTextBytes = qsizetype(1) << 20;
constexpr qsizetype kReadPiece = qsizetype(64) << 10;

// Read piece by piece until the first NUL or the end, so that a large or sparse file (which
// reads as NULs) costs no more than its text.
QByteArray ReadText(int fd, const std::string& name) {
    QByteArray bytes;
    for (;;) {
        const qsizetype used = bytes.size();
        // one byte beyond the limit tells a text of exactly 1 MiB from a longer one
        const qsizetype wanted = std::min(kReadPiece, kMostTextBytes + 1 - used);
        if (wanted == 0) {
            throw FileError("Cannot open file", AbsoluteName(name),
                            "File too large (more than 1 MiB before its first NUL byte)");
        }
        bytes.resize(used + wanted);
        const ssize_t got = read(fd, bytes.data() + used, size_t(wanted));
        if (got < 0 && errno == EINTR) {
            bytes.truncate(used);
            continue;
        }
        if (got < 0) throw CannotOpen(name, errno);
        bytes.truncate(used + got);
        const void* nul = std::memchr(bytes.constData() + used, '\0', size_t(got));
        if (nul) {
            bytes.truncate(static_cast<const char*>(nul) - bytes.constData());
            return bytes;
        }
        if (got == 0) return bytes;
    }
}

// The file's text; none when there is no file.
std::optional<QByteArray> ReadBytes(const std::string& name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw CannotOpen(name, errno);
    }
    RefuseUnlessRegular(name, info.st_mode);
    // without waiting, should a pipe take the file's place after the check
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CannotOpen(name, errno);
    const struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    if (fstat(fd, &info) != 0) throw CannotOpen(name, errno);
    RefuseUnlessRegular(name, info.st_mode);
    return ReadText(fd, name);
}

// A missing folder of the file that could not be made (~/.config with HOME unset or "/", which
// a user cannot write) fails with the reason it could not be made, not "No such file or
// directory".
void RefuseUnmadeFolder(const std::string& name) {
    const auto parentOf = [](const std::string& path) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return std::string(".");
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    };
    std::string folder = parentOf(name);
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0 || errno != ENOENT) return;
    do {
        folder = parentOf(folder);
    } while (folder != "/" && folder != "." && stat(folder.c_str(), &info) != 0 && errno == ENOENT);
    if (access(folder.c_str(), W_OK | X_OK) != 0) throw CannotCreate(name, errno);
}

IniFile ReadPrefs(const QString& path) {
    std::optional<QByteArray> bytes = ReadBytes(NativeName(path));
    return bytes ? IniFile::fromBytes(std::move(*bytes)) : IniFile();
}

bool Writable(const QString& path) {
    return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}  // namespace

QString PrefPathIn(const QString& executableFolder, const QString& userFolder) {
    const QString beside = executableFolder + u'/' + QLatin1StringView(kFileName);
    // an installed program's folder belongs to the system or a package, whoever may write there
    const bool installed = IsInstalledProgramFolder(executableFolder);
    if (!installed && (Writable(executableFolder) || Writable(beside))) return beside;
    QDir().mkpath(userFolder);  // when it cannot be made, saving says why
    return userFolder + u'/' + QLatin1StringView(kFileName);
}

QString UserPrefFolder() {
    // a relative XDG_CONFIG_HOME is to be ignored
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base =
        QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/sparkburn");
}

QString DefaultPrefPath() {
    return PrefPathIn(QCoreApplication::applicationDirPath(), UserPrefFolder());
}

PrefFields LoadPrefs(const QString& path) {
    const IniFile ini = ReadPrefs(path);
    PrefFields fields;
    fields.resolution = ini.value(kSection, kResolution, QStringLiteral("10"));
    fields.spot = ini.value(kSection, kSpot, QStringLiteral("400"));
    fields.burn = ini.value(kSection, kBurn, QStringLiteral("300"));
    return fields;
}

void SavePrefs(const QString& path, const PrefFields& fields) {
    IniFile ini = ReadPrefs(path);
    ini.setValue(kSection, kResolution, fields.resolution);
    ini.setValue(kSection, kSpot, fields.spot);
    ini.setValue(kSection, kBurn, fields.burn);
    const QByteArray bytes = ini.toBytes();
    RefuseUnmadeFolder(NativeName(path));
    FileReplacement replacement(NativeName(path),
                                {std::string_view(bytes.constData(), size_t(bytes.size()))},
                                FileReplacement::Fallback::InPlaceWhenNoTemporary);
    replacement.commit();
}

}  // namespace sparkburn
