#pragma once
// pref.ini: resolution, spot and burn survive from one start to the next.

#include <QString>

#include "filesave.h"

namespace sparkburn {

// Field texts as typed (not validated here).
struct PrefFields {
    QString resolution;
    QString spot;
    QString burn;
};

// "Cannot open file ..." and "Cannot create file ..." with the full path and the reason.
using PrefFileError = FileError;

// pref.ini in `executableFolder` when that folder takes new files or the pref.ini there takes
// writing (a build tree, a portable copy); otherwise, and always for an installed program's
// folder (IsInstalledProgramFolder: /usr/bin and the like, an install tree's bin), whoever runs
// it, root included, pref.ini in `userFolder`, which is made when missing.
QString PrefPathIn(const QString& executableFolder, const QString& userFolder);

// The user's own settings folder for this program: $XDG_CONFIG_HOME/sparkburn, by default
// ~/.config/sparkburn.
QString UserPrefFolder();

// PrefPathIn the running executable's folder and UserPrefFolder().
QString DefaultPrefPath();

// A missing file gives the defaults "10", "400", "300". The text ends at the first NUL, and is
// read only that far. A file that exists but cannot be read, is not a regular file (a device
// or a pipe would block or never end), or holds more than 1 MiB before its first NUL, throws
// "Cannot open file \"<path>\". <reason>", and is left as it is.
PrefFields LoadPrefs(const QString& path);

// Reads what the file holds, replaces the three entries and writes it back through a temporary
// renamed over it, so a failed save leaves the old file whole; where the folder takes no new
// file, a writable file is rewritten in place once the space for the whole text is reserved. A
// symbolic link is written through to its file, which is made when missing (but not its folder).
// Throws "Cannot open file ..." when the existing file cannot be read, "Cannot create file ..."
// when it cannot be written.
void SavePrefs(const QString& path, const PrefFields& fields);

}  // namespace sparkburn
