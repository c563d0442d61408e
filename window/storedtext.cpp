#include "storedtext.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>

namespace sparkburn {
namespace {

constexpr std::size_t kNoUtf8 = std::size_t(-1);

// A line of at most this many UTF-16 units takes at most kMaxLineBytes in UTF-8 (3 bytes a
// unit: a surrogate pair is 2 units and 4 bytes), so it goes into the store in one piece.
constexpr qsizetype kUnitsAtOnce = qsizetype(LineStore::kMaxLineBytes / 3);

bool IsLineBreak(char16_t c) {
    return c <= u'\r' ? (c == u'\n' || c == u'\r') : (c == 0x2028 || c == 0x2029);
}

const char16_t* NextBreak(const char16_t* at, const char16_t* end) {
    while (at != end && !IsLineBreak(*at)) ++at;
    return at;
}

// Past the line break at `at`; CR LF is one break.
const char16_t* AfterBreak(const char16_t* at, const char16_t* end) {
    return *at == u'\r' && at + 1 != end && at[1] == u'\n' ? at + 2 : at + 1;
}

// UTF-8 of `text` into `out` (room for 3 bytes a unit); the bytes written, or kNoUtf8 for a
// lone surrogate, which QString::toUtf8 then writes its own way.
std::size_t EncodeUtf8(QStringView text, char* out) {
    char* const start = out;
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at != end) {
        const char32_t c = *at++;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c >= 0xE000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            if (c >= 0xDC00 || at == end || *at < 0xDC00 || *at >= 0xE000) return kNoUtf8;
            const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (*at++ - 0xDC00);
            *out++ = static_cast<char>(0xF0 | (u >> 18));
            *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return static_cast<std::size_t>(out - start);
}

// A line too long for one store line, in pieces of at most kMaxLineBytes, each ending at the
// end of a UTF-8 sequence; `units`, when given, gets the UTF-16 units of each piece.
void StoreLongLine(LineStore& store, QStringView line, std::vector<LineStore::Entry>& lines,
                   std::vector<qsizetype>* units) {
    const QByteArray bytes = line.toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    for (std::size_t at = 0; at < size;) {
        std::size_t piece = std::min(LineStore::kMaxLineBytes, size - at);
        while (at + piece < size && (static_cast<unsigned char>(bytes[at + piece]) & 0xC0) == 0x80)
            --piece;
        lines.push_back(store.store({bytes.constData() + at, piece}));
        if (units)
            units->push_back(QString::fromUtf8(bytes.constData() + at, qsizetype(piece)).size());
        at += piece;
    }
}

// One line (no line break) into the store. `units`, when given, gets the UTF-16 units of each
// store line it became.
void StoreLine(LineStore& store, QStringView line, std::vector<LineStore::Entry>& lines,
               std::vector<qsizetype>* units = nullptr) {
    if (line.size() > kUnitsAtOnce) return StoreLongLine(store, line, lines, units);
    char* const room = store.reserve(std::size_t(line.size()) * 3);
    std::size_t bytes = EncodeUtf8(line, room);
    if (bytes == kNoUtf8) {
        const QByteArray utf8 = line.toUtf8();  // at most 3 bytes a unit too
        bytes = static_cast<std::size_t>(utf8.size());
        std::memcpy(room, utf8.constData(), bytes);
    }
    lines.push_back(store.commit(bytes));
    if (units) units->push_back(line.size());
}

}  // namespace

TextLines::TextLines(QString text) : m_text(std::move(text)) {
    const char16_t* const begin = QStringView(m_text).utf16();
    const char16_t* const end = begin + m_text.size();
    m_firstBreak = NextBreak(begin, end);
    m_lastLine = end;
    while (m_lastLine != begin && !IsLineBreak(m_lastLine[-1])) --m_lastLine;
    m_next = middle();
}

const char16_t* TextLines::middle() const {
    const char16_t* const end = QStringView(m_text).utf16() + m_text.size();
    return m_firstBreak == end ? m_lastLine : AfterBreak(m_firstBreak, end);
}

bool TextLines::step(LineStore& store, qsizetype units) {
    const char16_t* const stop = m_next + std::min<qsizetype>(units, m_lastLine - m_next);
    if (!m_counted) {
        // Counted first, so that the entries take exactly their room.
        const char16_t* at = m_next;
        for (; at != stop; ++at)
            m_middleLines += IsLineBreak(*at) && !(*at == u'\n' && at[-1] == u'\r');
        m_next = at;
        if (m_next != m_lastLine) return false;
        m_counted = true;
        m_lines.reserve(m_middleLines + 2);
        m_lines.push_back(0);
        m_next = middle();
        return m_next == m_lastLine;
    }
    while (m_next < stop) {
        const char16_t* const lineEnd = NextBreak(m_next, m_lastLine);
        StoreLine(store, QStringView(m_next, lineEnd), m_lines);
        m_next = AfterBreak(lineEnd, m_lastLine);
    }
    return m_next >= m_lastLine;
}

std::vector<LineStore::Entry> TextLines::finish(LineStore& store, QStringView head,
                                                QStringView tail, StoredEnd& end) {
    const char16_t* const textEnd = QStringView(m_text).utf16() + m_text.size();
    if (m_lines.empty()) m_lines.push_back(0);
    QString last = head.toString();  // the line that ends with the tail
    if (m_firstBreak != textEnd) {
        last.append(QStringView(QStringView(m_text).utf16(), m_firstBreak));
        std::vector<LineStore::Entry> first;
        StoreLine(store, last, first);
        // A first line cut into several takes their places at the front.
        m_lines[0] = first[0];
        m_lines.insert(m_lines.begin() + 1, first.begin() + 1, first.end());
        last.clear();
    } else {
        m_lines.clear();
    }
    last.append(QStringView(m_lastLine, textEnd));
    qsizetype column = last.size();
    last.append(tail);
    std::vector<qsizetype> units;
    const std::size_t lastFirst = m_lines.size();
    StoreLine(store, last, m_lines, &units);
    // The end of the text in the last line's pieces: in the first that reaches it.
    std::size_t piece = 0;
    while (piece + 1 < units.size() && column > units[piece]) column -= units[piece++];
    end = {lastFirst + piece, static_cast<int>(column)};
    return std::move(m_lines);
}

StoredEnd StoreText(LineStore& store, QStringView head, const QString& text, QStringView tail,
                    std::vector<LineStore::Entry>& lines) {
    TextLines parts(text);
    while (!parts.step(store, std::numeric_limits<qsizetype>::max())) {
    }
    StoredEnd end;
    std::vector<LineStore::Entry> stored = parts.finish(store, head, tail, end);
    lines.insert(lines.end(), stored.begin(), stored.end());
    return end;
}

}  // namespace sparkburn
