#include "inifile.h"

#include <QByteArrayView>
#include <QChar>
#include <array>
#include <optional>

#include "cp1251.h"

namespace sparkburn {

namespace {

// Blanks and control characters; the cut runs up to the space, so DEL and NBSP stay. In
// Windows-1251 these are the bytes up to 0x20 and nothing else.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Plain pointer loops: a file of millions of short lines spends its time here.
inline QByteArrayView Trimmed(const char* begin, const char* end) {
    while (begin < end && IsTrimmed(*begin)) ++begin;
    while (end > begin && IsTrimmed(end[-1])) --end;
    return QByteArrayView(begin, end - begin);
}

inline QByteArrayView Trimmed(QByteArrayView text) {
    return Trimmed(text.data(), text.data() + text.size());
}

struct Line {
    qsizetype at;         // offset of its first byte in the text
    QByteArrayView text;  // trimmed
};

// Every line of the text, split at CR, LF or CR LF.
template <class Visit>
void ForEachLine(QByteArrayView text, Visit&& visit) {
    const char* const data = text.data();
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
        visit(Line{pos, Trimmed(text.sliced(pos, end - pos))});
        if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') ++end;
        pos = end + 1;
    }
}

enum class Kind { Skipped, Header, Entry, Keyless };

struct Parsed {
    Kind kind = Kind::Skipped;
    QByteArrayView name;   // of a section header
    QByteArrayView key;    // of an entry
    QByteArrayView value;  // of an entry, or the whole line without a key
};

Parsed Parse(QByteArrayView line) {
    if (line.isEmpty() || line.front() == ';') return {};
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2)
        return {Kind::Header, Trimmed(line.sliced(1, line.size() - 2)), {}, {}};
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* eq = begin;
    while (eq < end && *eq != '=') ++eq;
    if (eq == end) return {Kind::Keyless, {}, {}, line};
    return {Kind::Entry, {}, Trimmed(begin, eq), Trimmed(eq + 1, end)};
}

// The line that starts at `at`, trimmed.
QByteArrayView LineAt(QByteArrayView text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    return Trimmed(text.sliced(at, end - at));
}

// Each byte's character in Unicode.
const std::array<QChar, 256>& Characters() {
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            chars[b] = DecodeCp1251(QByteArrayView(&byte, 1)).front();
        }
        return chars;
    }();
    return table;
}

// Each byte stands for the first byte whose character folds to the same one, so two names
// match byte by byte exactly when Qt's case-insensitive comparison says they are equal.
const std::array<unsigned char, 256>& FoldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> fold{};
        for (int b = 0; b < 256; ++b) {
            int first = 0;
            while (Characters()[first].toCaseFolded() != Characters()[b].toCaseFolded()) ++first;
            fold[b] = static_cast<unsigned char>(first);
        }
        return fold;
    }();
    return table;
}

// A name asked for, folded as FoldTable() folds the file's bytes; none when no Windows-1251
// text can match it.
std::optional<QByteArray> FoldedName(QStringView name) {
    QByteArray folded;
    folded.reserve(name.size());
    for (const QChar c : name) {
        int b = 0;
        while (b < 256 && Characters()[b].toCaseFolded() != c.toCaseFolded()) ++b;
        if (b == 256 || c.isSurrogate()) return std::nullopt;
        folded.append(static_cast<char>(FoldTable()[b]));
    }
    return folded;
}

bool Matches(QByteArrayView fileName, const QByteArray& folded) {
    if (fileName.size() != folded.size()) return false;
    const std::array<unsigned char, 256>& fold = FoldTable();
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (fold[static_cast<unsigned char>(fileName[i])] != static_cast<unsigned char>(folded[i]))
            return false;
    }
    return true;
}

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A line cannot hold a line break or a NUL: they would end it or the whole text when read.
QByteArray OneLine(QString text) {
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\0') c = u'?';
    }
    return EncodeCp1251(text);
}

constexpr QByteArrayView kLineEnd = "\r\n";

}  // namespace

IniFile IniFile::fromBytes(QByteArray bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    IniFile file;
    file.m_text = std::move(bytes);
    return file;
}

IniFile::Place IniFile::find(QStringView section, QStringView key) const {
    Place place;
    const std::optional<QByteArray> sectionName = FoldedName(section);
    const std::optional<QByteArray> keyName = FoldedName(key);
    if (!sectionName) return place;
    bool inTarget = false;
    ForEachLine(m_text, [&](const Line& line) {
        // only headers and the lines of a matching section need parsing
        if (!inTarget && (line.text.isEmpty() || line.text.front() != '[')) return;
        const Parsed parsed = Parse(line.text);
        if (parsed.kind == Kind::Header) {
            inTarget = Matches(parsed.name, *sectionName);
            if (inTarget) place = {line.at, kNone};  // a later section of the name wins
        } else if (inTarget && parsed.kind == Kind::Entry && keyName &&
                   Matches(parsed.key, *keyName)) {
            place.lineAt = line.at;
        }
    });
    return place;
}

QString IniFile::value(QStringView section, QStringView key, const QString& defaultValue) const {
    for (const Entry& entry : m_written) {
        if (SameName(entry.section, section) && SameName(entry.key, key)) return entry.value;
    }
    const Place place = find(section, key);
    if (place.lineAt == kNone) return defaultValue;
    return DecodeCp1251(Parse(LineAt(m_text, place.lineAt)).value);
}

void IniFile::setValue(QStringView section, QStringView key, const QString& value) {
    for (Entry& entry : m_written) {
        if (SameName(entry.section, section) && SameName(entry.key, key)) {
            entry.key = key.toString();
            entry.value = value;
            return;
        }
    }
    const Place place = find(section, key);
    m_written.push_back({section.toString(), key.toString(), value, place.sectionAt, place.lineAt});
}

void IniFile::appendEntry(QByteArray& out, const Entry& entry) {
    out.append(OneLine(entry.key)).append('=').append(OneLine(entry.value)).append(kLineEnd);
}

void IniFile::closeSection(QByteArray& out, qsizetype sectionAt) const {
    for (const Entry& entry : m_written) {
        if (entry.sectionAt == sectionAt && entry.lineAt == kNone) appendEntry(out, entry);
    }
    out.append(kLineEnd);
}

QByteArray IniFile::toBytes() const {
    QByteArray out;
    out.reserve(m_text.size() + 64 * qsizetype(m_written.size()) + 64);
    qsizetype section = kNone;
    ForEachLine(m_text, [&](const Line& line) {
        const Parsed parsed = Parse(line.text);
        if (parsed.kind == Kind::Header) {
            if (section != kNone) closeSection(out, section);
            section = line.at;
            out.append('[').append(parsed.name).append(']').append(kLineEnd);
            return;
        }
        if (section == kNone || parsed.kind == Kind::Skipped) return;
        if (parsed.kind == Kind::Keyless) {
            out.append(parsed.value).append(kLineEnd);
            return;
        }
        const Entry* anew = nullptr;
        for (const Entry& entry : m_written) {
            if (entry.lineAt == line.at) anew = &entry;
        }
        if (anew)
            appendEntry(out, *anew);
        else
            out.append(parsed.key).append('=').append(parsed.value).append(kLineEnd);
    });
    if (section != kNone) closeSection(out, section);
    // New sections, each once, in the order their first entry was written.
    for (std::size_t i = 0; i < m_written.size(); ++i) {
        const Entry& first = m_written[i];
        bool seen = first.sectionAt != kNone;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = m_written[j].sectionAt == kNone && SameName(m_written[j].section, first.section);
        if (seen) continue;
        out.append('[').append(OneLine(first.section)).append(']').append(kLineEnd);
        for (std::size_t j = i; j < m_written.size(); ++j) {
            const Entry& entry = m_written[j];
            if (entry.sectionAt == kNone && SameName(entry.section, first.section))
                appendEntry(out, entry);
        }
        out.append(kLineEnd);
    }
    return out;
}

}  // namespace sparkburn
