#include "programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace sparkburn {

namespace {

// The path with links resolved where it exists (/bin is /usr/bin on a merged /usr), else cleaned.
QString Canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

bool IsOneOf(const QString& folder, const QStringList& folders) {
    const QString given = QDir::cleanPath(folder);
    const QString resolved = Canonical(folder);
    for (const QString& candidate : folders) {
        const QString cleaned = QDir::cleanPath(candidate);
        if (cleaned == given || cleaned == resolved || Canonical(candidate) == resolved)
            return true;
    }
    return false;
}

// PREFIX/<bin> whose PREFIX/<data>/applications holds our menu entry, with <bin> and <data> the
// relative folders the build was configured with (bin and share unless told otherwise).
bool IsInstallTreeBin(const QString& folder) {
    const QString bin = QStringLiteral(SPARKBURN_INSTALL_BINDIR);
    const QString data = QStringLiteral(SPARKBURN_INSTALL_DATADIR);
    if (QDir::isAbsolutePath(bin) || QDir::isAbsolutePath(data)) return false;
    const QString given = QDir::cleanPath(folder);
    const QString tail = u'/' + QDir::cleanPath(bin);
    if (!given.endsWith(tail)) return false;
    const QString prefix = given.chopped(tail.size());
    return QFileInfo(prefix + u'/' + data + QStringLiteral("/applications/sparkburn.desktop"))
        .isFile();
}

}  // namespace

QStringList SystemProgramFolders() {
    return {QStringLiteral("/bin"),
            QStringLiteral("/sbin"),
            QStringLiteral("/usr/bin"),
            QStringLiteral("/usr/sbin"),
            QStringLiteral("/usr/games"),
            QStringLiteral("/usr/local/bin"),
            QStringLiteral("/usr/local/sbin"),
            QStringLiteral("/usr/local/games"),
            QStringLiteral(SPARKBURN_INSTALL_FULL_BINDIR)};
}

bool IsInstalledProgramFolder(const QString& folder, const QStringList& systemFolders) {
    return IsOneOf(folder, systemFolders) || IsInstallTreeBin(folder) ||
           IsInstallTreeBin(Canonical(folder));
}

bool IsInstalledProgramFolder(const QString& folder) {
    return IsInstalledProgramFolder(folder, SystemProgramFolders());
}

}  // namespace sparkburn
