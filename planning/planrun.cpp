/*
 * Turns a picture into a program of freely placed sparks, either for the whole picture or for the
 * black an earlier program left. Both entry points clear the pane, write the header and start the
 * clock if there is one, then let PlanCover choose the sparks and OrderSparks settle their order
 * before WritePlanProgram writes them. That order matters: the returned vector is the program's
 * own sequence. Memory is checked for the plan and again for the text, and a failed allocation
 * surfaces as OutOfMemoryError.
 */
#include "planrun.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "allocationslack.h"
#include "colours.h"
#include "emission.h"
#include "errors.h"
#include "formatfixed.h"
#include "jobparameters.h"
#include "machinetime.h"
#include "programdialect.h"
#include "sparkorder.h"

namespace sparkburn {

namespace {

// A move line at its longest: "G1 X" and "Y" words of `word` characters, " F4800"; a Z line
// "G1 Z" with `word` and " F100". A word has at most 12 characters in the window's form, 25 in
// the full one.
constexpr std::uint64_t SparkCharactersOf(std::uint64_t word) {
    // With words of 12 characters this is 36 for the move and 2 * 21 for the Z lines, 78 a spark;
    // with 25 it is 62 + 68 = 130.
    return (4 + word + 2 + word + 6) + 2 * (4 + word + 5);
}

// The header and the closing lines at their longest, the operator's lines included.
std::uint64_t FrameCharacters(const ProgramDialect& dialect) {
    // Line ends are left out, because programBytes is given the number of lines separately.
    std::uint64_t characters =
        3 + 3 + 13 + dialect.headerLift().size() + dialect.countLine(0).size() + 19;
    for (const std::string& line : dialect.startLines()) characters += line.size();
    for (const std::string& line : dialect.endLines()) characters += line.size();
    for (const std::string_view line : dialect.closingLines()) characters += line.size();
    return characters;
}

// The pixel a position lies in, along one axis.
std::int64_t PixelOfUnits(std::int64_t units, std::int64_t pixel) {
    // Division truncates towards zero, so a negative position with a remainder needs one less to
    // round down: with 254 units a pixel, -1 lies in pixel -1, not 0, while -254 divides evenly
    // and stays at -1.
    const std::int64_t q = units / pixel;
    return (units % pixel != 0 && units < 0) ? q - 1 : q;
}

// Builds the move in the caller's buffer, which the next spark overwrites, so the pane gets a view
// valid only during the call. Coordinates are hundredths: 1234 is written as 12.34.
void WriteMove(char* line, WrittenSpark spark, int precision, OutputPane& pane,
               MachineTimeEstimator* clock) {
    std::memcpy(line, "G1 X", 4);
    const std::size_t x =
        FormatFixed(line + 4, static_cast<long double>(spark.x) / 100, precision, 2);
    char* y = line + 4 + x;
    std::memcpy(y, " Y", 2);
    const std::size_t yLength =
        FormatFixed(y + 2, static_cast<long double>(spark.y) / 100, precision, 2);
    std::memcpy(y + 2 + yLength, " F4800", 6);
    pane.appendLine({line, 4 + x + 2 + yLength + 6});
    if (clock) {
        // The clock gets the values read back from the written words, not the spark's own, so it
        // times the move as the program states it.
        clock->setFeed(4800);
        clock->moveXYTo(WordValue(line + 4, x), WordValue(y + 2, yLength));
    }
}

// The bytes writing the program holds: its text as the pane keeps it (as far as the plan says
// what that costs), and the sparks.
std::uint64_t CheckProgram(std::uint64_t sparks, const RunOutputs& outputs, const RunPlan& plan) {
    const ProgramDialect& dialect = outputs.programDialect();
    const std::uint64_t word = dialect.precision() == kWindowPrecision ? 12 : 25;
    // Three lines a spark: the move, the plunge and the lift.
    const std::uint64_t lines =
        3 * sparks + 8 + dialect.startLines().size() + dialect.endLines().size();
    // Without programBytes the text costs nothing here and only the sparks count. The last
    // argument is 0 because the lines go to the pane singly, not in blocks.
    const std::uint64_t bytes =
        plan.programBytes
            ? plan.programBytes(lines, sparks * SparkCharactersOf(word) + FrameCharacters(dialect),
                                0)
            : 0;
    const std::uint64_t held =
        bytes + sizeof(WrittenSpark) * sparks + AllocationSlack(sizeof(WrittenSpark) * sparks);
    // Needing exactly the limit still passes.
    if (held > plan.memoryLimit) throw OutOfMemoryError();
    return held;
}

// Leaves the black brush selected, which the discs rely on: WritePlanProgram sets none.
void PreparePreview(PreviewCanvas& preview, const SourcePicture& source) {
    preview.setBrush(kGreen);
    preview.fillRect(0, 0, source.width(), source.height());
    preview.setBrush(kBlack);
}

}  // namespace

// Expects the header to be in the pane already and `sparks` to be in their final order. The memory
// check comes first, so a program that does not fit stops before its first move is written.
std::uint64_t WritePlanProgram(const std::vector<WrittenSpark>& sparks, const SparkDisc& disc,
                               std::int32_t burn, std::int32_t radius, const RunOutputs& outputs,
                               const RunPlan& plan) {
    const std::uint64_t held = CheckProgram(sparks.size(), outputs, plan);
    const bool drawing = plan.preview;
    const bool pausing = plan.pausing(outputs);
    const std::int64_t pixel = 254 * disc.frame().scale;
    const ProgramDialect& dialect = outputs.programDialect();
    PlungeWriter plunges(burn, dialect.precision());
    char line[4 + kFormatFixedMax + 2 + kFormatFixedMax + 6];
    const auto total = static_cast<std::int64_t>(sparks.size());
    for (std::int64_t i = 0; i < total; ++i) {
        const WrittenSpark spark = sparks[static_cast<std::size_t>(i)];
        WriteMove(line, spark, dialect.precision(), outputs.pane, outputs.clock);
        plunges.write(outputs.pane, outputs.clock);
        if (drawing) {
            const auto x = static_cast<int>(PixelOfUnits(disc.unitX(spark), pixel));
            const auto y = static_cast<int>(PixelOfUnits(disc.unitY(spark), pixel));
            outputs.preview.ellipse(x - radius, y - radius, x + radius, y + radius);
        }
        // Pauses after every 1024th spark, so 2500 sparks pause at 1024 and 2048, and a shorter
        // program than 1024 not at all.
        if (pausing && (i + 1) % 1024 == 0) outputs.pause(RunStage::Emission, i + 1, total);
    }
    // The centres get a pass of their own after all discs, since a later disc overlapping an
    // earlier centre would paint over it.
    if (drawing)
        for (const WrittenSpark spark : sparks)
            outputs.preview.setPixel(static_cast<int>(PixelOfUnits(disc.unitX(spark), pixel)),
                                     static_cast<int>(PixelOfUnits(disc.unitY(spark), pixel)),
                                     kRed);
    WriteClosingLines(outputs.pane, total, dialect);
    return held;
}

// The fields are read before the tab and the pane change, so parameters that cannot be read leave
// the previous program in place.
PlanRun RunCoverPlan(const RunPorts& ports, const PlanLimits& limits, const RunPlan& plan) try {
    const RunOutputs& outputs = ports.outputs;
    PlanRun run;
    run.summary.parameters = ReadParameters(ports.fields);
    const TJobParameters& parameters = run.summary.parameters;
    ports.tabs.setSelectedIndex(ports.tabs.indexOfTab("G-код"));
    ports.tabs.showSelectedTab();
    outputs.pane.clear();
    WriteHeader(outputs.pane, outputs.programDialect());
    if (outputs.clock) ClockHeader(*outputs.clock, outputs.programDialect());
    run.frame = SparkFrame::picture(ports.source.height());
    PreparePreview(outputs.preview, ports.source);
    const CoverSettings settings{
        parameters.Spot, limits.maxSparks,
        limits.minGain > 0 ? limits.minGain : DefaultMinGain(parameters.Spot)};
    // The null plane means no earlier program has burned anything; RunRestPass hands over its
    // plane here instead.
    CoverPlan cover = PlanCover(ports.source, run.frame, settings, nullptr,
                                {plan.memoryLimit, plan.parallel(), outputs.progress});
    run.sparks = std::move(cover.sparks);
    OrderSparks(run.sparks, OrderLane(parameters.Spot));
    const auto radius = static_cast<std::int32_t>(SpotRadiusPx(parameters.Spot));
    const std::uint64_t program = WritePlanProgram(
        run.sparks, SparkDisc(run.frame, parameters.Spot), parameters.Burn, radius, outputs, plan);
    // The plan and the program are counted by separate checks, so the summary keeps the larger
    // figure, not their sum.
    run.summary.countedBytes = std::max(cover.countedBytes, program);
    run.summary.sparks = static_cast<std::int64_t>(run.sparks.size());
    return run;
} catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
}

// Reads no fields and selects no tab: spot, burn and frame come from the job. It does not prepare
// the preview either, so with drawing on, the discs land on what the canvas already shows.
std::vector<WrittenSpark> RunRestPass(const SourcePicture& source, const BlackPlane& burned,
                                      const RestJob& job, const RunOutputs& outputs,
                                      const RunPlan& plan) try {
    const SparkFrame frame = job.frame;
    const std::int32_t spot = job.spot;
    const PlanLimits& limits = job.limits;
    outputs.pane.clear();
    WriteHeader(outputs.pane, outputs.programDialect());
    if (outputs.clock) ClockHeader(*outputs.clock, outputs.programDialect());
    const CoverSettings settings{spot, limits.maxSparks,
                                 limits.minGain > 0 ? limits.minGain : DefaultMinGain(spot)};
    std::vector<WrittenSpark> sparks =
        PlanCover(source, frame, settings, &burned, {plan.memoryLimit, plan.parallel()}).sparks;
    OrderSparks(sparks, OrderLane(spot));
    WritePlanProgram(sparks, SparkDisc(frame, spot), job.burn,
                     static_cast<std::int32_t>(SpotRadiusPx(spot)), outputs, plan);
    return sparks;
} catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
}

}  // namespace sparkburn
