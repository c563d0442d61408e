#pragma once
// An in-memory settings file of sections and "key=value" lines, read from and written as
// Windows-1251 text with CR LF line ends. Names match without regard to letter case.
//
// The file's bytes are kept as read and walked line by line for every question, with the
// entries written anew kept aside: memory stays about the file's size and time linear in it,
// however many short lines the file holds.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace sparkburn {

class IniFile {
public:
    IniFile() = default;

    // Never fails: lines before the first section, comments and empty lines are dropped.
    static IniFile fromBytes(QByteArray bytes);

    // Sections in the order read or added, each followed by one empty line.
    QByteArray toBytes() const;

    // From the last section of that name, the last entry of that key.
    QString value(QStringView section, QStringView key, const QString& defaultValue) const;

    // Replaces the line of the entry read by value() in place, or adds one at the end of the
    // last section of that name, or adds the section at the end.
    void setValue(QStringView section, QStringView key, const QString& value);

private:
    static constexpr qsizetype kNone = -1;
    struct Entry {  // an entry written anew
        QString section;
        QString key;
        QString value;
        qsizetype sectionAt = kNone;  // offset of the section's header line; kNone: new section
        qsizetype lineAt = kNone;     // offset of the line it replaces; kNone: added at the end
    };
    struct Place {
        qsizetype sectionAt = kNone;
        qsizetype lineAt = kNone;
    };

    // Where the file holds the last section of that name and, in it, the last entry of the key.
    Place find(QStringView section, QStringView key) const;
    // The entries added at the end of the section, then its closing empty line.
    void closeSection(QByteArray& out, qsizetype sectionAt) const;
    static void appendEntry(QByteArray& out, const Entry& entry);

    QByteArray m_text;  // as read, up to the first NUL
    std::vector<Entry> m_written;
};

}  // namespace sparkburn
