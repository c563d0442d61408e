#pragma once
// Text of the operator (typed, pasted, set) into the pane's line store: split at every kind of
// line break and converted to UTF-8 straight into the store's blocks, a line at a time, with
// no copy of the whole text, so a paste of tens of megabytes costs about one pass over it.

#include <QStringView>
#include <cstddef>
#include <vector>

#include "linestore.h"

namespace sparkburn {

// Stores `head` + `text` + `tail` as lines (`text` may hold line breaks: CR LF, CR, LF, U+2028,
// U+2029; `head` and `tail` hold none) and appends their entries to `lines`. A line longer
// than the store takes becomes several, cut between characters. Returns where the text ends:
// the index among the new lines, and the UTF-16 column in that line.
struct StoredEnd {
    std::size_t line = 0;
    int column = 0;
};
StoredEnd StoreText(LineStore& store, QStringView head, QStringView text, QStringView tail,
                    std::vector<LineStore::Entry>& lines);

}  // namespace sparkburn
