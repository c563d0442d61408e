#include "preffile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "inifile.h"

namespace sparkburn {

namespace {

constexpr QStringView kSection = u"искрение";
constexpr QStringView kResolution = u"разрешение";
constexpr QStringView kSpot = u"пятно";
constexpr QStringView kBurn = u"подгорание";

[[noreturn]] void fail(const char* what, const QString& path, const QString& reason) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    throw PrefFileError(
        QStringLiteral("%1 \"%2\". %3").arg(QLatin1StringView(what), shown, reason).toStdString());
}

// A missing file reads as an empty one; one that exists must be read whole.
IniFile readPrefs(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) fail("Cannot open file", path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail("Cannot open file", path, file.errorString());
    return IniFile::fromBytes(bytes);
}

// The text goes to a temporary beside the file and is renamed over it only once it is whole
// on disk, so an interrupted or failed save leaves the old file as it was.
void writePrefs(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail("Cannot create file", path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail("Cannot create file", path, file.errorString());
}

}  // namespace

QString DefaultPrefPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pref.ini");
}

PrefFields LoadPrefs(const QString& path) {
    const IniFile ini = readPrefs(path);
    PrefFields fields;
    fields.resolution = ini.value(kSection, kResolution, QStringLiteral("10"));
    fields.spot = ini.value(kSection, kSpot, QStringLiteral("400"));
    fields.burn = ini.value(kSection, kBurn, QStringLiteral("300"));
    return fields;
}

void SavePrefs(const QString& path, const PrefFields& fields) {
    IniFile ini = readPrefs(path);
    ini.setValue(kSection, kResolution, fields.resolution);
    ini.setValue(kSection, kSpot, fields.spot);
    ini.setValue(kSection, kBurn, fields.burn);
    writePrefs(path, ini.toBytes());
}

}  // namespace sparkburn
