#pragma once
// Text of the operator (typed, pasted, set) into the pane's line store: split at every kind of
// line break and converted to UTF-8 straight into the store's blocks, a line at a time, with
// no copy of the whole text, so a paste of tens of megabytes costs about one pass over it.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <vector>

#include "linestore.h"

namespace sparkburn {

// Where a stored text ends: the index among its new lines, and the UTF-16 column in that line.
struct StoredEnd {
    std::size_t line = 0;
    int column = 0;
};

// The lines of `text` (breaks: CR LF, CR, LF, U+2028, U+2029) into the store, a part at a time
// if need be, so that a paste of any size leaves the window answering between the parts: the
// lines between the first and the last line break are counted, then stored, by step(); then
// finish() adds the first line after the head of the place the text goes, and the last before
// its tail. A line longer than the store takes becomes several, cut between characters.
class TextLines {
public:
    explicit TextLines(QString text);

    // Counts or stores about `units` more UTF-16 units of the middle lines; true when all are.
    bool step(LineStore& store, qsizetype units);
    // Once step() is done: every line, `head` + first, the middle, last + `tail` (neither holds
    // a line break), and in `end` where the text ends.
    std::vector<LineStore::Entry> finish(LineStore& store, QStringView head, QStringView tail,
                                         StoredEnd& end);

private:
    const char16_t* middle() const;  // the start of the middle lines

    QString m_text;
    const char16_t* m_firstBreak;  // end of the first line
    const char16_t* m_lastLine;    // start of the last line
    const char16_t* m_next;        // the next middle line to count or store
    bool m_counted = false;
    std::size_t m_middleLines = 0;
    std::vector<LineStore::Entry> m_lines;  // [0] is kept for the first line
};

// The whole text at once; `end` counts among the lines it appends to `lines`.
StoredEnd StoreText(LineStore& store, QStringView head, const QString& text, QStringView tail,
                    std::vector<LineStore::Entry>& lines);

}  // namespace sparkburn
