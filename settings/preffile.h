#pragma once
// pref.ini beside the executable: resolution, spot and burn survive from one start to the next.

#include <QString>
#include <stdexcept>

namespace sparkburn {

// Field texts as typed (not validated here).
struct PrefFields {
    QString resolution;
    QString spot;
    QString burn;
};

class PrefFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The executable's folder followed by "pref.ini".
QString DefaultPrefPath();

// A missing file gives the defaults "10", "400", "300". A file that exists but cannot be read
// throws "Cannot open file \"<path>\". <reason>".
PrefFields LoadPrefs(const QString& path);

// Reads what the file holds, replaces the three entries and writes it back atomically, so a
// failed save leaves the old file whole. Throws "Cannot open file ..." when the existing file
// cannot be read, "Cannot create file ..." when it cannot be written.
void SavePrefs(const QString& path, const PrefFields& fields);

}  // namespace sparkburn
