#include "coverage.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <utility>

#include "ellipsespan.h"
#include "errors.h"
#include "rgb32.h"

namespace sparkburn {

namespace {

// Boxes up to this height keep their row spans in a table; taller ones (an absurd spot) work
// each span out when it is needed.
constexpr std::int64_t kMaxTabledHeight = 1 << 16;

// The discs grouped by the left edge of their box, each group's top edges in increasing order.
// In one row of the picture, the disc of a group whose middle row lies nearest to that row
// covers all that the group covers there: spans nearer an ellipse's middle contain the others.
class DiscColumns {
public:
    explicit DiscColumns(const std::vector<DiscRecorder::Corner>& corners) {
        if (corners.empty()) return;
        const auto [least, most] =
            std::minmax_element(corners.begin(), corners.end(),
                                [](const auto& a, const auto& b) { return a.left < b.left; });
        m_firstLeft = least->left;
        const std::size_t columns = static_cast<std::size_t>(most->left - m_firstLeft) + 1;
        m_start.assign(columns + 1, 0);
        for (const auto& corner : corners) ++m_start[column(corner) + 1];
        for (std::size_t c = 0; c < columns; ++c) {
            if (m_start[c + 1] > 0) m_used.push_back(static_cast<std::int32_t>(c));
            m_start[c + 1] += m_start[c];
        }
        m_tops.resize(corners.size());
        std::vector<std::int32_t> fill(m_start.begin(), m_start.end() - 1);
        for (const auto& corner : corners) m_tops[fill[column(corner)]++] = corner.top;
        // emission draws row by row, so the tops come sorted; any other order is sorted here
        for (const std::int32_t c : m_used) {
            const auto from = m_tops.begin() + m_start[c];
            const auto to = m_tops.begin() + m_start[c + 1];
            if (!std::is_sorted(from, to)) std::sort(from, to);
        }
    }

    const std::vector<std::int32_t>& used() const { return m_used; }
    // The first disc of column c whose box reaches row `row` or below.
    std::int32_t firstReaching(std::int32_t c, std::int64_t row, std::int64_t boxHeight) const {
        const auto tops = m_tops.begin();
        const auto found = std::partition_point(
            tops + m_start[c], tops + m_start[c + 1],
            [&](std::int32_t top) { return std::int64_t{top} + boxHeight <= row; });
        return static_cast<std::int32_t>(found - tops);
    }
    std::int64_t left(std::int32_t c) const { return std::int64_t{m_firstLeft} + c; }
    std::int32_t begin(std::int32_t c) const { return m_start[c]; }
    std::int32_t end(std::int32_t c) const { return m_start[c + 1]; }
    std::int32_t top(std::int32_t index) const { return m_tops[index]; }

private:
    std::size_t column(const DiscRecorder::Corner& corner) const {
        return static_cast<std::size_t>(corner.left - m_firstLeft);
    }
    std::int32_t m_firstLeft = 0;
    std::vector<std::int32_t> m_start;  // per column, its first top; one more at the end
    std::vector<std::int32_t> m_used;   // the columns that have discs
    std::vector<std::int32_t> m_tops;
};

class RowSpans {
public:
    RowSpans(std::int64_t width, std::int64_t height) : m_width(width), m_height(height) {
        if (height > kMaxTabledHeight) return;
        m_table.resize(static_cast<std::size_t>(height));
        for (std::int64_t v = 0; v < height; ++v) m_table[v] = EllipseRowSpan(width, height, v);
    }
    EllipseSpan operator()(std::int64_t v) const {
        return m_table.empty() ? EllipseRowSpan(m_width, m_height, v) : m_table[v];
    }

private:
    std::int64_t m_width;
    std::int64_t m_height;
    std::vector<EllipseSpan> m_table;
};

using Word = std::uint64_t;  // 64 pixels of a row, pixel x in bit x % 64 of word x / 64
constexpr int kWordBits = 64;
constexpr Word kAllBits = ~Word{0};

std::size_t WordsOf(std::int64_t width) {
    return (static_cast<std::size_t>(width) + kWordBits - 1) / kWordBits;
}

// The covered pixels of a few consecutive picture rows, as bits. Each row also keeps how far
// from its left end it is known to be covered without a gap: the discs come in increasing
// order of their left edges, so a disc far wider than the gaps between them mostly extends that
// stretch, and costs its new pixels only, not its whole width again.
class CoveredRows {
public:
    CoveredRows(int width, int rows)
        : m_width(width),
          m_words(WordsOf(width)),
          m_bits(m_words * static_cast<std::size_t>(rows)),
          m_solid(static_cast<std::size_t>(rows)) {}

    void clear(int rows) {
        std::fill(m_bits.begin(), m_bits.begin() + static_cast<std::ptrdiff_t>(m_words) * rows, 0);
        std::fill(m_solid.begin(), m_solid.begin() + rows, 0);
    }
    const Word* row(int r) const { return m_bits.data() + m_words * static_cast<std::size_t>(r); }

    // Pixels [from, to) of row r are covered; any part of them may lie outside the picture.
    void cover(int r, std::int64_t from, std::int64_t to) {
        from = std::max<std::int64_t>(from, 0);
        to = std::min<std::int64_t>(to, m_width);
        std::int64_t& solid = m_solid[static_cast<std::size_t>(r)];
        if (from <= solid) {
            if (to <= solid) return;
            from = solid;
            solid = to;
        }
        if (from >= to) return;
        Word* bits = m_bits.data() + m_words * static_cast<std::size_t>(r);
        const std::int64_t first = from / kWordBits;
        const std::int64_t last = (to - 1) / kWordBits;
        const Word head = kAllBits << (from % kWordBits);
        const Word tail = kAllBits >> (kWordBits - 1 - (to - 1) % kWordBits);
        if (first == last) {
            bits[first] |= head & tail;
            return;
        }
        bits[first] |= head;
        std::fill(bits + first + 1, bits + last, kAllBits);
        bits[last] |= tail;
    }

private:
    int m_width;
    std::size_t m_words;
    std::vector<Word> m_bits;
    std::vector<std::int64_t> m_solid;  // per row: [0, solid) is covered
};

// In a column of discs (one left edge, tops in increasing order) each picture row takes the
// disc whose middle row lies nearest to it, since that one covers all the others cover there.
// So disc k of a column has the rows from its box's top, or from halfway to the middle of the
// disc above, to its box's end, or to halfway to the middle of the disc below.
class ColumnRows {
public:
    ColumnRows(const DiscColumns& discs, std::int64_t boxHeight)
        : m_discs(discs), m_boxHeight(boxHeight) {}

    std::int64_t first(std::int32_t c, std::int32_t k) const {
        const std::int64_t top = m_discs.top(k);
        return k == m_discs.begin(c) ? top : std::max(top, halfway(k - 1));
    }
    std::int64_t end(std::int32_t c, std::int32_t k) const {
        const std::int64_t boxEnd = std::int64_t{m_discs.top(k)} + m_boxHeight;
        return k + 1 == m_discs.end(c) ? boxEnd : std::min(boxEnd, halfway(k));
    }

private:
    // The first row nearer the middle of disc k + 1 than of disc k (ties go to k + 1, whose
    // row there has the same span): the least y with 2y >= top(k) + top(k + 1) + boxHeight - 1.
    std::int64_t halfway(std::int32_t k) const {
        return (std::int64_t{m_discs.top(k)} + m_discs.top(k + 1) + m_boxHeight) >> 1;
    }
    const DiscColumns& m_discs;
    std::int64_t m_boxHeight;
};

// What a row's count reads and writes.
struct Counting {
    const SourcePicture& source;
    std::uint32_t* uncovered;  // the first line of the --uncovered picture, or null
    std::ptrdiff_t stride;     // its pixels per line
};

// Rows of the picture whose covered bits are built at once.
constexpr int kRowsAtOnce = 64;

// The black bits of a row and those also covered, added to `coverage`. Built twice, with the
// processor's population count where it has one (nearly every x86-64 does, but the baseline
// architecture does not promise it) and without; the loader picks one. Not under the
// sanitizers, whose runtime is not yet set up when the loader makes that choice.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("popcnt", "default")))
#endif
void countBits(const Word* black, const Word* covered, std::size_t words, Word lastWord,
               Coverage& coverage) {
    std::int64_t blackCount = 0;
    std::int64_t coveredCount = 0;
    for (std::size_t w = 0; w < words; ++w) {
        const Word b = w + 1 == words ? black[w] & lastWord : black[w];
        blackCount += std::popcount(b);
        coveredCount += std::popcount(b & covered[w]);
    }
    coverage.black += blackCount;
    coverage.covered += coveredCount;
}

// Counts one row: its black pixels and those under a disc; writes its line of the --uncovered
// picture when there is one.
void countRow(const Counting& counting, int y, const Word* covered, Coverage& coverage) {
    const int width = counting.source.width();
    const Word* black = counting.source.blackRow(y);
    const std::size_t words = WordsOf(width);
    const Word lastWord = width % kWordBits == 0 ? kAllBits : ~(kAllBits << (width % kWordBits));
    countBits(black, covered, words, lastWord, coverage);
    if (!counting.uncovered) return;
    std::uint32_t* out = counting.uncovered + counting.stride * y;
    for (std::size_t w = 0; w < words; ++w) {
        Word left = (w + 1 == words ? black[w] & lastWord : black[w]) & ~covered[w];
        for (; left != 0; left &= left - 1)
            out[w * kWordBits + static_cast<std::size_t>(std::countr_zero(left))] =
                Rgb32(kUncovered);
    }
}

// Measures picture rows [first, last) a column of discs at a time. `next` holds, per column, the
// first disc whose rows may still come; it only moves down.
void measureByColumns(const Counting& counting, const DiscColumns& columns, const RowSpans& spans,
                      std::int64_t boxHeight, std::int64_t first, std::int64_t last,
                      Coverage& coverage) {
    const std::vector<std::int32_t>& used = columns.used();
    const ColumnRows rows(columns, boxHeight);
    std::vector<std::int32_t> next(used.size());
    for (std::size_t i = 0; i < used.size(); ++i)
        next[i] = columns.firstReaching(used[i], first, boxHeight);
    CoveredRows covered(counting.source.width(), kRowsAtOnce);
    for (std::int64_t top = first; top < last; top += kRowsAtOnce) {
        const std::int64_t bottom = std::min<std::int64_t>(top + kRowsAtOnce, last);
        covered.clear(static_cast<int>(bottom - top));
        for (std::size_t i = 0; i < used.size(); ++i) {
            const std::int32_t c = used[i];
            std::int32_t k = next[i];
            while (k < columns.end(c) && rows.end(c, k) <= top) ++k;
            next[i] = k;
            const std::int64_t left = columns.left(c);
            for (; k < columns.end(c); ++k) {
                const std::int64_t from = rows.first(c, k);
                if (from >= bottom) break;
                const std::int64_t to = std::min(rows.end(c, k), bottom);
                for (std::int64_t y = std::max(from, top); y < to; ++y) {
                    const EllipseSpan span = spans(y - columns.top(k));
                    if (span.first < span.second)
                        covered.cover(static_cast<int>(y - top), left + span.first,
                                      left + span.second);
                }
            }
        }
        for (std::int64_t y = top; y < bottom; ++y)
            countRow(counting, static_cast<int>(y), covered.row(static_cast<int>(y - top)),
                     coverage);
    }
}

// Spots up to this side are measured from rows of disc marks grown into the discs' spans, which
// costs a picture row the box's height in passes over a row of words, whatever the number of
// discs; larger ones a column of discs at a time, which costs each disc its own rows.
constexpr std::int64_t kMaxGrownSide = 128;

// One mark a disc, in the row of its box's top, at its box's left edge. Both are moved on by the
// box's side, so that boxes reaching in from above or from the left still have a place.
class DiscMarks {
public:
    // Over `workers` (or none) when there are any: the corners in ranges, each thread marking
    // atomically, since two ranges may mark in one word.
    DiscMarks(const std::vector<DiscRecorder::Corner>& corners, std::int64_t boxWidth,
              std::int64_t boxHeight, int width, int height, Workers* workers)
        : m_boxWidth(boxWidth),
          m_boxHeight(boxHeight),
          m_words(WordsOf(width + 2 * boxWidth)),
          m_rows(static_cast<std::size_t>(height + boxHeight)),
          m_bits(m_words * m_rows),
          m_any(m_rows) {
        const auto n = static_cast<std::int64_t>(corners.size());
        const auto mark = [&](Range range, auto put) {
            for (std::int64_t i = range.first; i < range.last; ++i) {
                const DiscRecorder::Corner corner = corners[static_cast<std::size_t>(i)];
                if (corner.left <= -boxWidth || corner.left >= width) continue;
                if (corner.top <= -boxHeight || corner.top >= height) continue;
                const auto row = static_cast<std::size_t>(corner.top + boxHeight);
                const auto bit = static_cast<std::size_t>(corner.left + boxWidth);
                put(m_bits[row * m_words + bit / kWordBits], Word{1} << (bit % kWordBits));
            }
        };
        const auto anyIn = [&](Range rows) {
            for (auto r = static_cast<std::size_t>(rows.first);
                 r < static_cast<std::size_t>(rows.last); ++r) {
                const auto from = m_bits.begin() + static_cast<std::ptrdiff_t>(r * m_words);
                m_any[r] = std::any_of(from, from + static_cast<std::ptrdiff_t>(m_words),
                                       [](Word w) { return w != 0; });
            }
        };
        const auto rows = static_cast<std::int64_t>(m_rows);
        if (!workers || workers->jobs() == 1) {
            mark({0, n}, [](Word& word, Word bit) { word |= bit; });
            anyIn({0, rows});
            return;
        }
        const std::int64_t parts = 4 * std::int64_t{workers->jobs()};
        workers->forEach(parts, [&](std::int64_t part) {
            mark(PartOf(n, parts, part), [](Word& word, Word bit) {
                std::atomic_ref<Word>(word).fetch_or(bit, std::memory_order_relaxed);
            });
        });
        workers->forEach(parts, [&](std::int64_t part) { anyIn(PartOf(rows, parts, part)); });
    }

    std::size_t words() const { return m_words; }
    std::int64_t boxWidth() const { return m_boxWidth; }
    // The marks of the discs whose box's top is row `top`, or null when there are none.
    const Word* at(std::int64_t top) const {
        const std::int64_t row = top + m_boxHeight;
        if (row < 0 || row >= static_cast<std::int64_t>(m_rows)) return nullptr;
        if (!m_any[static_cast<std::size_t>(row)]) return nullptr;
        return m_bits.data() + static_cast<std::size_t>(row) * m_words;
    }

private:
    std::int64_t m_boxWidth;
    std::int64_t m_boxHeight;
    std::size_t m_words;
    std::size_t m_rows;
    std::vector<Word> m_bits;
    std::vector<std::uint8_t> m_any;
};

// bits |= bits moved `shift` places right (up), or left (down), in a row of `words` words
void orMovedUp(Word* bits, std::size_t words, std::int64_t shift) {
    const auto whole = static_cast<std::size_t>(shift / kWordBits);
    const int part = static_cast<int>(shift % kWordBits);
    for (std::size_t w = words; w-- > whole;) {
        Word moved = bits[w - whole] << part;
        if (part != 0 && w > whole) moved |= bits[w - whole - 1] >> (kWordBits - part);
        bits[w] |= moved;
    }
}
void orMovedDown(Word* bits, std::size_t words, std::int64_t shift) {
    const auto whole = static_cast<std::size_t>(shift / kWordBits);
    const int part = static_cast<int>(shift % kWordBits);
    for (std::size_t w = 0; w + whole < words; ++w) {
        Word moved = bits[w + whole] >> part;
        if (part != 0 && w + whole + 1 < words) moved |= bits[w + whole + 1] << (kWordBits - part);
        bits[w] |= moved;
    }
}

// Widens every run of set bits by `by` on both sides. Each pass may reach as far again as the
// runs have already been widened, plus one, and still leave no gap.
void widen(Word* bits, std::size_t words, std::int64_t by) {
    for (std::int64_t done = 0; done < by;) {
        const std::int64_t step = std::min(2 * done + 1, by - done);
        orMovedUp(bits, words, step);
        orMovedDown(bits, words, step);
        done += step;
    }
}

// Each set bit becomes a run of `length` bits starting at it.
void stretch(Word* bits, std::size_t words, std::int64_t length) {
    for (std::int64_t done = 1; done < length;) {
        const std::int64_t step = std::min(done, length - done);
        orMovedUp(bits, words, step);
        done += step;
    }
}

// A disc covers row v of its box over [first, boxWidth - first), the span being symmetric;
// the rows with a span, widest first.
std::vector<std::pair<std::int64_t, std::int64_t>> WidestFirst(const RowSpans& spans,
                                                               std::int64_t boxHeight) {
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // first, v
    for (std::int64_t v = 0; v < boxHeight; ++v) {
        const EllipseSpan span = spans(v);
        if (span.first < span.second) rows.emplace_back(span.first, v);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Measures picture rows [first, last) from the marks. A row's covered pixels are the marks of
// the discs over it, each grown into the span of its box's row there. Spans nest, so the marks
// are taken widest span first, and everything taken so far is widened by the difference each
// time the span narrows; at the end the whole stretches into the narrowest span.
void measureByMarks(const Counting& counting, const DiscMarks& marks,
                    const std::vector<std::pair<std::int64_t, std::int64_t>>& widestFirst,
                    std::int64_t first, std::int64_t last, Coverage& coverage) {
    const int width = counting.source.width();
    const std::size_t words = marks.words();
    std::vector<Word> grown(words);
    std::vector<Word> covered(WordsOf(width));
    for (std::int64_t y = first; y < last; ++y) {
        std::fill(grown.begin(), grown.end(), 0);
        bool any = false;
        std::int64_t narrowest = 0;  // the span's first column for all taken so far
        for (const auto& [spanFirst, v] : widestFirst) {
            const Word* row = marks.at(y - v);
            if (!row) continue;
            if (any && spanFirst > narrowest) widen(grown.data(), words, spanFirst - narrowest);
            narrowest = spanFirst;
            for (std::size_t w = 0; w < words; ++w) grown[w] |= row[w];
            any = true;
        }
        std::fill(covered.begin(), covered.end(), 0);
        if (any) {
            stretch(grown.data(), words, marks.boxWidth() - 2 * narrowest);
            // a mark sits at left + boxWidth, its span starts at left + narrowest
            const std::int64_t offset = marks.boxWidth() - narrowest;
            const auto whole = static_cast<std::size_t>(offset / kWordBits);
            const int part = static_cast<int>(offset % kWordBits);
            for (std::size_t w = 0; w < covered.size() && w + whole < words; ++w) {
                covered[w] = grown[w + whole] >> part;
                if (part != 0 && w + whole + 1 < words)
                    covered[w] |= grown[w + whole + 1] << (kWordBits - part);
            }
        }
        countRow(counting, static_cast<int>(y), covered.data(), coverage);
    }
}

}  // namespace

void DiscRecorder::ellipse(int left, int top, int right, int bottom) {
    const std::int64_t width = std::int64_t{right} - left;
    const std::int64_t height = std::int64_t{bottom} - top;
    assert(m_corners.empty() || (width == m_boxWidth && height == m_boxHeight));
    m_boxWidth = width;
    m_boxHeight = height;
    m_corners.push_back({left, top});
    m_shown.ellipse(left, top, right, bottom);
}

Coverage MeasureCoverage(const SourcePicture& source, const DiscRecorder& discs, QImage* uncovered,
                         Workers* workers) {
    const int width = source.width();
    const int height = source.height();
    std::uint32_t* lines = nullptr;
    std::ptrdiff_t stride = 0;
    if (uncovered) {
        // once here: scanLine() from the threads would race on the image's detach count
        lines = reinterpret_cast<std::uint32_t*>(uncovered->bits());
        stride = uncovered->bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t));
    }
    const Counting counting{source, lines, stride};
    const std::int64_t boxWidth = discs.boxWidth(), boxHeight = discs.boxHeight();
    const bool drawn = boxWidth > 0 && boxHeight > 0;
    const RowSpans spans(boxWidth, boxHeight);
    std::function<void(std::int64_t, std::int64_t, Coverage&)> measureRows;
    std::optional<DiscMarks> marks;
    std::vector<std::pair<std::int64_t, std::int64_t>> widestFirst;
    std::optional<DiscColumns> columns;
    if (drawn && boxWidth <= kMaxGrownSide && boxHeight <= kMaxGrownSide) {
        marks.emplace(discs.corners(), boxWidth, boxHeight, width, height, workers);
        widestFirst = WidestFirst(spans, boxHeight);
        measureRows = [&](std::int64_t first, std::int64_t last, Coverage& part) {
            measureByMarks(counting, *marks, widestFirst, first, last, part);
        };
    } else {
        columns.emplace(drawn ? discs.corners() : std::vector<DiscRecorder::Corner>{});
        measureRows = [&](std::int64_t first, std::int64_t last, Coverage& part) {
            measureByColumns(counting, *columns, spans, boxHeight, first, last, part);
        };
    }

    // a few bands a thread, so one with more discs than the others holds no one up for long
    const std::int64_t chunks = (std::int64_t{height} + kRowsAtOnce - 1) / kRowsAtOnce;
    const std::int64_t bands =
        workers ? std::clamp<std::int64_t>(chunks, 1, 4 * std::int64_t{workers->jobs()}) : 1;
    std::vector<Coverage> parts(static_cast<std::size_t>(bands));
    const auto measureBand = [&](std::int64_t band) {
        const Range rows = PartOf(height, bands, band);
        measureRows(rows.first, rows.last, parts[static_cast<std::size_t>(band)]);
    };
    if (bands > 1) {
        workers->forEach(bands, measureBand);
    } else {
        measureBand(0);
    }
    Coverage coverage;
    for (const Coverage& part : parts) {
        coverage.black += part.black;
        coverage.covered += part.covered;
    }
    return coverage;
}

std::string CoverageText(const Coverage& coverage) {
    if (coverage.black == 0) return "Covered nothing: the picture has no black area";
    const long double share =
        static_cast<long double>(coverage.covered) * 100 / static_cast<long double>(coverage.black);
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, share, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    // never rounded up to all or down to nothing
    if (coverage.covered < coverage.black && text == "100.0") text = "99.9";
    if (coverage.covered > 0 && text == "0.0") text = "0.1";
    return "Covered " + text + " % of the black area (" + std::to_string(coverage.covered) +
           " of " + std::to_string(coverage.black) + " pixels)";
}

}  // namespace sparkburn
