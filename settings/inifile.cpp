#include "inifile.h"

#include <QChar>

#include "cp1251.h"

namespace sparkburn {

namespace {

// Blanks and control characters; the cut runs up to the space, so DEL and NBSP stay.
bool isTrimmed(QChar c) { return c.unicode() <= u' '; }

QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A line cannot hold a line break or a NUL: they would end it or the whole text when read.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\0') c = u'?';
    }
    return text;
}

}  // namespace

IniFile IniFile::fromBytes(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = decodeCp1251(nul < 0 ? bytes : bytes.first(nul));
    IniFile file;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        file.addLine(trimmed(QStringView(text).sliced(pos, end - pos)).toString());
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ++end;
        pos = end + 1;
    }
    return file;
}

void IniFile::addLine(const QString& line) {
    if (line.isEmpty() || line.startsWith(u';')) return;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
        m_sections.push_back(
            {trimmed(QStringView(line).sliced(1, line.size() - 2)).toString(), {}});
        return;
    }
    if (m_sections.empty()) return;
    Line entry;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        entry.value = line;
    } else {
        entry.hasKey = true;
        entry.key = trimmed(QStringView(line).first(eq)).toString();
        entry.value = trimmed(QStringView(line).sliced(eq + 1)).toString();
    }
    m_sections.back().lines.push_back(std::move(entry));
}

QByteArray IniFile::toBytes() const {
    constexpr QStringView kLineEnd = u"\r\n";
    QString text;
    for (const Section& section : m_sections) {
        text.append(u'[').append(oneLine(section.name)).append(u']').append(kLineEnd);
        for (const Line& line : section.lines) {
            if (line.hasKey) text.append(oneLine(line.key)).append(u'=');
            text.append(oneLine(line.value)).append(kLineEnd);
        }
        text.append(kLineEnd);
    }
    return encodeCp1251(text);
}

qsizetype IniFile::findSection(QStringView name) const {
    for (auto i = qsizetype(m_sections.size()) - 1; i >= 0; --i) {
        if (sameName(m_sections[i].name, name)) return i;
    }
    return -1;
}

qsizetype IniFile::findLine(const Section& section, QStringView key) {
    for (auto i = qsizetype(section.lines.size()) - 1; i >= 0; --i) {
        const Line& line = section.lines[i];
        if (line.hasKey && sameName(line.key, key)) return i;
    }
    return -1;
}

QString IniFile::value(QStringView section, QStringView key, const QString& defaultValue) const {
    const qsizetype s = findSection(section);
    if (s < 0) return defaultValue;
    const qsizetype l = findLine(m_sections[s], key);
    return l < 0 ? defaultValue : m_sections[s].lines[l].value;
}

void IniFile::setValue(QStringView section, QStringView key, const QString& value) {
    qsizetype s = findSection(section);
    if (s < 0) {
        m_sections.push_back({section.toString(), {}});
        s = qsizetype(m_sections.size()) - 1;
    }
    Section& target = m_sections[s];
    Line entry{true, key.toString(), value};
    const qsizetype l = findLine(target, key);
    if (l < 0)
        target.lines.push_back(std::move(entry));
    else
        target.lines[l] = std::move(entry);
}

}  // namespace sparkburn
