#pragma once
// Whether the running program is an installed one: its folder then belongs to the system or to
// a package, and a user's settings go to the user's own folder even where the user (root) could
// write beside the program.

#include <QString>
#include <QStringList>

namespace sparkburn {

// The folders of a system's programs (/usr/bin, /usr/local/bin, /bin, /usr/sbin, ...) and the
// bin folder of the install prefix this build was configured for.
QStringList SystemProgramFolders();

// True when `folder`, canonical or as given, is one of `systemFolders`, or is the bin folder of
// an install tree: a prefix laid out by `cmake --install` (any --prefix, a DESTDIR too), whose
// data folder holds applications/sparkburn.desktop. A build tree or a portable copy is neither.
bool IsInstalledProgramFolder(const QString& folder, const QStringList& systemFolders);

// The same against SystemProgramFolders().
bool IsInstalledProgramFolder(const QString& folder);

}  // namespace sparkburn
