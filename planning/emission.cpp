#include "emission.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "allocationslack.h"
#include "bandschedule.h"
#include "emissionpath.h"
#include "workers.h"

namespace sparkburn {

namespace {

EmissionPath PathOf(const RunOutputs& outputs, const RunPlan& plan) {
    return ChooseEmissionPath(plan.programFlow(), plan.parallel() != nullptr,
                              outputs.pane.lineEnd().size());
}

int JobsOf(const RunPlan& plan) {
    const Workers* workers = plan.parallel();
    return workers ? workers->jobs() : 1;
}

bool Passes(const RunPlan& plan) { return plan.programFlow() == ProgramFlow::PassedBlocks; }

// The bands of rows, written in turn or at once.
void EmitInBands(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                 const RunOutputs& outputs, const RunPlan& plan) {
    Workers* const workers = plan.parallel();
    const std::vector<std::int64_t> counts = RowSparks(grid.map, workers);
    std::int64_t sparks = 0;
    for (const std::int64_t c : counts) sparks += c;
    const std::string_view lineEnd = outputs.pane.lineEnd();
    const SparkWords words{resolution, burn, outputs.programDialect().precision()};
    const BlockWriter writer(grid, words, sparks, lineEnd, outputs.clock != nullptr);
    const std::uint64_t sparkBytes = BlockWriter::sparkBytes(grid, words, sparks, lineEnd);
    std::vector<Band> bands = FormBands(
        counts, BandCount(sparks, grid.map.height(), sparkBytes, JobsOf(plan), Passes(plan)));
    if (workers)
        EmitBandsAtOnce(writer, bands, grid, radius, outputs, plan);
    else
        EmitBandsInTurn(writer, bands, grid, radius, outputs, plan);
}

// One line at a time to the pane, a pause after every grid row, the disc of each spark drawn
// after its lines.
template <class Clock>
void EmitLineByLine(const Grid& grid, const SparkWords& words, std::int32_t radius,
                    const RunOutputs& outputs, bool drawing, Clock& clock) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    const std::int32_t columns = map.width(), rows = map.height();
    const ColumnWords columnWords(rows > 0 ? columns : 0, words.resolution, kClocked<Clock>,
                                  words.precision);
    SparkLines lines(columnWords, rows, words);
    OutputPane& pane = outputs.pane;
    const auto appendLine = [&pane](char* start, char* end) {
        pane.appendLine({start, static_cast<std::size_t>(end - start)});
        return start;  // the next line is written over this one
    };
    char line[SparkLines::kLineRoom];
    for (std::int32_t j = 0; j < rows; ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        std::int32_t k = NextSet(points, 0, columns);
        if (k < columns) {
            lines.startRow(j);
            const std::int32_t ypx = pixelOf[j];
            for (; k < columns; k = NextSet(points, k + 1, columns)) {
                lines.write(line, k, clock, appendLine);
                const std::int32_t xpx = pixelOf[k];
                if (drawing)
                    outputs.preview.ellipse(xpx - radius, ypx - radius, xpx + radius, ypx + radius);
            }
        }
        outputs.pause(RunStage::Emission, j + 1, rows);
    }
}

}  // namespace

void EmitSparks(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                const RunOutputs& outputs, const RunPlan& plan) {
    const SparkWords words{resolution, burn, outputs.programDialect().precision()};
    if (PathOf(outputs, plan) != EmissionPath::LineByLine) {
        EmitInBands(grid, resolution, burn, radius, outputs, plan);
    } else if (outputs.clock) {
        EmitLineByLine(grid, words, radius, outputs, plan.discs, *outputs.clock);
    } else {
        NoClock none;
        EmitLineByLine(grid, words, radius, outputs, plan.discs, none);
    }
}

std::uint64_t EmissionBytes(std::int32_t columns, bool clocked) {
    return ColumnWords::bytes(columns, clocked);
}

std::int64_t CountSparks(const TSparkMap& map, Workers* workers) {
    std::int64_t count = 0;
    for (const std::int64_t sparks : RowSparks(map, workers)) count += sparks;
    return count;
}

std::vector<std::int64_t> RowSparks(const TSparkMap& map, Workers* workers) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(map.height()));
    const auto countRows = [&](Range range) {
        for (std::int64_t j = range.first; j < range.last; ++j)
            counts[static_cast<std::size_t>(j)] = map.rowSparks(j);
    };
    if (!workers) {
        countRows({0, map.height()});
        return counts;
    }
    const std::int64_t parts = std::min<std::int64_t>(map.height(), 4 * workers->jobs());
    workers->forEach(parts,
                     [&](std::int64_t part) { countRows(PartOf(map.height(), parts, part)); });
    return counts;
}

ProgramSize ProgramSizeFor(const std::vector<std::int64_t>& rowSparks, std::int32_t columns,
                           std::int32_t resolution, std::int32_t burn, const RunOutputs& outputs,
                           const RunPlan& plan) {
    const auto rows = static_cast<std::int32_t>(rowSparks.size());
    std::int64_t sparks = 0;
    for (const std::int64_t c : rowSparks) sparks += c;
    const auto count = static_cast<std::uint64_t>(sparks);
    const ProgramDialect& dialect = outputs.programDialect();
    // The count line with a count of 20 digits at most, the closing lines, the end lines.
    std::uint64_t closing = dialect.countLine(0).size() + 19;
    const std::vector<std::string_view> closingTexts = dialect.closingLines();
    const std::uint64_t closingLines = 1 + dialect.endLines().size() + closingTexts.size();
    for (const std::string& line : dialect.endLines()) closing += line.size();
    for (const std::string_view line : closingTexts) closing += line.size();
    const std::uint64_t characters =
        SparkCharacters(columns, rows, resolution, sparks, burn, dialect.precision());
    ProgramSize size{sparks, 3 * count + closingLines, count * characters + closing};
    if (PathOf(outputs, plan) == EmissionPath::LineByLine) return size;
    const std::uint64_t lineEnd = outputs.pane.lineEnd().size();
    const std::uint64_t sparkBytes = characters + 3 * lineEnd;
    // The bands as emission forms them, and the largest block among them.
    const std::vector<Band> bands =
        FormBands(rowSparks, BandCount(sparks, rows, sparkBytes, JobsOf(plan), Passes(plan)));
    std::int64_t most = 0;
    for (const Band& band : bands) most = std::max(most, band.sparks);
    size.blocks = bands.size();
    size.characters += size.blocks * BlockWriter::kSlack;
    size.largestBlock = BlockWriter::blockBytes(most, sparkBytes);
    Workers* const workers = plan.parallel();
    const bool passes = Passes(plan);
    size.blocksAtOnce =
        !passes ? size.blocks
                : std::min<std::uint64_t>(size.blocks, workers ? workers->jobs() + 1 : 1);
    // The sparks of every row and the bands; each block's cost beyond its bytes while it lives,
    // and the bytes of the blocks in emission's hands: those in flight for a pane that passes
    // them on, every block until the pane copies it on threads; with threads, each move's time
    // until the clock takes it (MoveRecorder::bytes), for the bands in flight.
    size.workBytes = sizeof(std::int64_t) * static_cast<std::uint64_t>(rows) +
                     size.blocks * (sizeof(Band) + sizeof(LineBlock) + sizeof(MoveRecorder)) +
                     size.blocksAtOnce * AllocationSlack(size.largestBlock);
    // Blocks let go may stay with the allocator, which trims its top only past twice the largest
    // chunk it gave back: two blocks more, all of the largest size (see EmitBandsAtOnce).
    if (passes) size.workBytes += (size.blocksAtOnce + 2) * size.largestBlock;
    if (workers) {
        const std::uint64_t moves =
            3 * (passes ? size.blocksAtOnce * static_cast<std::uint64_t>(most) : count);
        if (outputs.clock) size.workBytes += MoveRecorder::bytes(moves);
        if (plan.programFlow() == ProgramFlow::CopiedBlocks)
            size.workBytes += size.characters + size.lines * lineEnd;
    }
    return size;
}

std::int64_t MarkSparks(const Grid& grid, const RunOutputs& outputs, const RunPlan& plan) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    std::int64_t count = 0;
    const std::int32_t columns = map.width();
    if (!plan.preview) {
        count = CountSparks(map, plan.parallel());
        WriteClosingLines(outputs.pane, count, outputs.programDialect());
        return count;
    }
    for (std::int32_t j = 0; j < map.height(); ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        for (std::int32_t k = NextSet(points, 0, columns); k < columns;
             k = NextSet(points, k + 1, columns)) {
            outputs.preview.setPixel(pixelOf[k], pixelOf[j], kRed);
            ++count;
        }
    }
    WriteClosingLines(outputs.pane, count, outputs.programDialect());
    return count;
}

}  // namespace sparkburn
