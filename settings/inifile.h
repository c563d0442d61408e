#pragma once
// An in-memory settings file of sections and "key=value" lines, read from and written as
// Windows-1251 text with CR LF line ends. Names match without regard to letter case.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

namespace sparkburn {

class IniFile {
public:
    IniFile() = default;

    // Never fails: lines before the first section, comments and empty lines are dropped.
    static IniFile fromBytes(QByteArrayView bytes);

    // Sections in the order read or added, each followed by one empty line.
    QByteArray toBytes() const;

    // From the last section of that name, the last entry of that key.
    QString value(QStringView section, QStringView key, const QString& defaultValue) const;

    // Replaces the line of the entry read by value() in place, or adds one at the end of the
    // last section of that name, or adds the section at the end.
    void setValue(QStringView section, QStringView key, const QString& value);

private:
    struct Line {
        bool hasKey = false;
        QString key;
        QString value;  // the whole line when it holds no key
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    // Index of the last match, or -1.
    qsizetype findSection(QStringView name) const;
    static qsizetype findLine(const Section& section, QStringView key);
    void addLine(const QString& line);

    std::vector<Section> m_sections;
};

}  // namespace sparkburn
