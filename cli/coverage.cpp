#include "coverage.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdlib>
#include <new>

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

// The columns that have a disc over each picture row, for the rows in increasing order. A
// column is active over the rows its discs' boxes span, a few runs of rows, each begun and ended
// by an event at its first row and past its last; so a row costs only its own columns.
class ActiveColumns {
public:
    ActiveColumns(const DiscColumns& discs, std::int64_t boxHeight, int rows)
        : m_startFirst(static_cast<std::size_t>(rows) + 3, 0),
          m_endFirst(static_cast<std::size_t>(rows) + 3, 0),
          m_slot(discs.used().size(), -1) {
        // twice over the runs: count the events of every row, then place them
        for (const bool place : {false, true}) {
            for (std::size_t i = 0; i < discs.used().size(); ++i) {
                forEachRun(discs, discs.used()[i], boxHeight, rows,
                           [&](std::int64_t first, std::int64_t end) {
                               event(m_startFirst, m_starts, first, i, place);
                               event(m_endFirst, m_ends, end, i, place);
                           });
            }
            if (!place) {
                prefix(m_startFirst, m_starts);
                prefix(m_endFirst, m_ends);
            }
        }
    }

    // Indices into DiscColumns::used() of the columns active at row y.
    const std::vector<std::int32_t>& at(int y) {
        for (std::int32_t e = m_endFirst[y]; e < m_endFirst[y + 1]; ++e) remove(m_ends[e]);
        for (std::int32_t e = m_startFirst[y]; e < m_startFirst[y + 1]; ++e) add(m_starts[e]);
        return m_active;
    }

private:
    // The runs of rows [first, end) of column c, cut to the picture.
    template <class Run>
    static void forEachRun(const DiscColumns& discs, std::int32_t c, std::int64_t boxHeight,
                           int rows, const Run& run) {
        const auto keep = [&](std::int64_t first, std::int64_t end) {
            first = std::max<std::int64_t>(first, 0);
            end = std::min<std::int64_t>(end, rows);
            if (first < end) run(first, end);
        };
        std::int64_t first = discs.top(discs.begin(c));
        std::int64_t end = first + boxHeight;
        for (std::int32_t d = discs.begin(c) + 1; d < discs.end(c); ++d) {
            const std::int64_t top = discs.top(d);
            if (top > end) {
                keep(first, end);
                first = top;
            }
            end = std::max(end, top + boxHeight);
        }
        keep(first, end);
    }
    // Counting: one more event at `row` (kept one row on, for the prefix sums). Placing: the
    // event goes to its row's next free place, which leaves each row's first place where the
    // counting pass put the next row's.
    static void event(std::vector<std::int32_t>& firsts, std::vector<std::int32_t>& events,
                      std::int64_t row, std::size_t column, bool place) {
        const auto r = static_cast<std::size_t>(row);
        if (place) {
            events[firsts[r + 1]++] = static_cast<std::int32_t>(column);
        } else {
            ++firsts[r + 2];
        }
    }
    static void prefix(std::vector<std::int32_t>& firsts, std::vector<std::int32_t>& events) {
        for (std::size_t row = 1; row < firsts.size(); ++row) firsts[row] += firsts[row - 1];
        events.resize(static_cast<std::size_t>(firsts.back()));
    }
    void add(std::int32_t column) {
        m_slot[column] = static_cast<std::int32_t>(m_active.size());
        m_active.push_back(column);
    }
    void remove(std::int32_t column) {
        const std::int32_t slot = m_slot[column];
        m_slot[m_active.back()] = slot;
        m_active[slot] = m_active.back();
        m_active.pop_back();
        m_slot[column] = -1;
    }

    // Per row, where its events begin in m_starts and m_ends. End events reach the row past
    // the picture, and the counting pass keeps its counts one row further on: rows + 3.
    std::vector<std::int32_t> m_startFirst;
    std::vector<std::int32_t> m_starts;
    std::vector<std::int32_t> m_endFirst;
    std::vector<std::int32_t> m_ends;
    std::vector<std::int32_t> m_active;
    std::vector<std::int32_t> m_slot;  // per column, its place in m_active, or -1
};

// Marks the covered runs of picture row y as +1 at their start and -1 past their end in
// `edges` (width + 1 entries), taking each active column's disc whose middle row lies nearest
// to the row. `next` holds, per column, the first disc whose middle is not above the row; it
// only moves down. Returns whether any disc reaches the row.
bool markRow(std::int64_t y, std::int64_t width, std::int64_t boxHeight, const DiscColumns& discs,
             const std::vector<std::int32_t>& active, const RowSpans& spans,
             std::vector<std::int32_t>& next, std::vector<std::int32_t>& edges) {
    // a disc with top t has its middle at t + (h - 1) / 2; doubled, to stay whole
    const std::int64_t middle2 = 2 * y + 1 - boxHeight;
    bool any = false;
    for (const std::int32_t i : active) {
        const std::int32_t c = discs.used()[i];
        std::int32_t& at = next[i];
        while (at < discs.end(c) && 2 * std::int64_t{discs.top(at)} < middle2) ++at;
        std::int32_t best = at;
        if (at == discs.end(c) ||
            (at > discs.begin(c) && middle2 - 2 * std::int64_t{discs.top(at - 1)} <
                                        2 * std::int64_t{discs.top(at)} - middle2)) {
            best = at - 1;
        }
        const std::int64_t v = y - discs.top(best);
        if (v < 0 || v >= boxHeight) continue;
        const EllipseSpan span = spans(v);
        const std::int64_t from = std::max<std::int64_t>(discs.left(c) + span.first, 0);
        const std::int64_t to = std::min<std::int64_t>(discs.left(c) + span.second, width);
        if (from >= to) continue;
        ++edges[from];
        --edges[to];
        any = true;
    }
    return any;
}

// The row's covered pixels as 1 in `covered`, from the run edges, which are cleared.
void flagCovered(std::vector<std::int32_t>& edges, int width, std::vector<std::uint8_t>& covered) {
    std::int32_t depth = 0;  // discs over pixel x
    for (int x = 0; x < width; ++x) {
        depth += edges[x];
        edges[x] = 0;
        covered[x] = depth > 0;
    }
    edges[width] = 0;
}

// Counts a row's black pixels and those of them covered; two plain loops that vectorise.
void countCovered(const std::uint32_t* row, const std::uint8_t* covered, int width,
                  std::uint32_t* out, Coverage& coverage) {
    std::int32_t black = 0;
    std::int32_t blackCovered = 0;
    for (int x = 0; x < width; ++x) {
        const std::int32_t isBlack = ColourOf(row[x]) == kBlack;
        black += isBlack;
        blackCovered += isBlack & covered[x];
    }
    coverage.black += black;
    coverage.covered += blackCovered;
    if (!out) return;
    for (int x = 0; x < width; ++x) {
        const bool uncovered = ColourOf(row[x]) == kBlack && !covered[x];
        out[x] = Rgb32(uncovered ? kUncovered : ColourOf(row[x]));
    }
}

// A row no disc reaches: all its black is uncovered.
void countUnreached(const std::uint32_t* row, int width, std::uint32_t* out, Coverage& coverage) {
    std::int64_t black = 0;
    for (int x = 0; x < width; ++x) black += ColourOf(row[x]) == kBlack;
    coverage.black += black;
    if (!out) return;
    for (int x = 0; x < width; ++x) {
        const bool isBlack = ColourOf(row[x]) == kBlack;
        out[x] = Rgb32(isBlack ? kUncovered : ColourOf(row[x]));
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

Coverage MeasureCoverage(const SourcePicture& source, const DiscRecorder& discs,
                         QImage* uncovered) {
    const int width = source.width();
    const int height = source.height();
    if (uncovered) {
        *uncovered = QImage(width, height, QImage::Format_RGB32);
        if (uncovered->isNull() && width > 0 && height > 0) throw OutOfMemoryError();
    }
    const bool drawn = discs.boxWidth() > 0 && discs.boxHeight() > 0;
    const DiscColumns columns(drawn ? discs.corners() : std::vector<DiscRecorder::Corner>{});
    const RowSpans spans(discs.boxWidth(), discs.boxHeight());
    ActiveColumns active(columns, discs.boxHeight(), height);
    std::vector<std::int32_t> next;
    for (const std::int32_t c : columns.used()) next.push_back(columns.begin(c));
    std::vector<std::int32_t> edges(static_cast<std::size_t>(width) + 1, 0);
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(width));

    Coverage coverage;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = source.row(y);
        auto* out = uncovered ? reinterpret_cast<std::uint32_t*>(uncovered->scanLine(y)) : nullptr;
        const bool reached =
            markRow(y, width, discs.boxHeight(), columns, active.at(y), spans, next, edges);
        if (!reached) {
            countUnreached(row, width, out, coverage);
            continue;
        }
        flagCovered(edges, width, covered);
        countCovered(row, covered.data(), width, out, coverage);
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
