#include "clirun.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "acceleratedtime.h"
#include "availablememory.h"
#include "bitmapname.h"
#include "bitmapresolution.h"
#include "blackplane.h"
#include "boardsize.h"
#include "commandline.h"
#include "coverage.h"
#include "errors.h"
#include "gcodefile.h"
#include "headlesstabs.h"
#include "jobcount.h"
#include "jobparameters.h"
#include "machinetime.h"
#include "nullports.h"
#include "outputfiles.h"
#include "planepicture.h"
#include "planrun.h"
#include "processingrun.h"
#include "programbuffer.h"
#include "programdialect.h"
#include "rasterpictures.h"
#include "rgb32.h"
#include "terminalprogress.h"
#include "textfields.h"
#include "workers.h"
#include "ztravel.h"

namespace sparkburn {
namespace {

constexpr const char* kProgram = "sparkburn-cli";

constexpr const char* kHelp =
    R"(Usage: sparkburn-cli [OPTION]... PICTURE
Turn a 600-dpi black and white board picture into the G-code program of the
Process command ("Обработать") and write it to standard output exactly as it
would be copied from the window's output pane: UTF-8, every line ending in
CR LF, the last one included; or, with --controller, the same moves in the
form a LinuxCNC or Grbl controller runs as it is.

The four texts are read as the window reads its fields: blanks before the
number are skipped; a text that is not a whole number (decimal, or hexadecimal
after $, x or 0x), a trailing blank included, gives the field's own default;
resolution and spot are at least 1.
      --resolution TEXT  grid points per millimetre (default 10)
      --burn TEXT        Z feed per spark, millionths of a mm (default 300)
      --spot TEXT        spot diameter, micrometres (default 400; a text
                           that is not a number gives 600)
      --density TEXT     thinning spacing, grid steps (default 3)
      --output FILE      write the program to FILE, not standard output
      --preview FILE     write the preview of the "G-код" tab to FILE as a
                           PNG picture of the picture's size
      --uncovered FILE   write the picture to FILE as a PNG picture with the
                           black pixels that no spark's disc covers in magenta
      --controller NAME  write the program for NAME: window (the window's own
                           program, the default), linuxcnc or grbl: the same
                           moves with a feed on the header's lift, the count
                           as an ASCII comment, G92.1 and M2 at the end, LF
                           line ends and every number in full fixed form
                           (grbl: printable ASCII, lines of 80 at most)
      --start-gcode FILE put the lines of FILE after the header (the spark
                           generator or the pump on: M3, M8, ...)
      --end-gcode FILE   put the lines of FILE before the count (M5, M9, ...)
      --acceleration MM_PER_S2  estimate the machine time a second time with
                           every move accelerating from rest and braking to
                           rest at this rate (mm/s^2, above 0)
      --max-feed MM_PER_MIN  with --acceleration: no move faster than this
      --lf               end the lines in LF instead of CR LF
      --jobs N           run on N threads, 1 to 1024 (default: as many as the
                           cores this process may use, fewer where the memory
                           does not take the buffers of all); the output is the
                           same for every N
      --plan PLAN        grid (the default): the program of the Process
                           command; cover: sparks anywhere on the 0.01 mm steps
                           of the words, chosen to burn the most black with the
                           fewest sparks, none reaching a white pixel
      --max-sparks N     a cover plan of at most N sparks, those that burn most
      --min-gain PIXELS  a cover or rest spark burns at least PIXELS black
                           pixels not burned before (default: Spot^2 / 32000,
                           from 1 to 10; 5 at spot 400)
      --rest-spot MICROMETRES  with --rest-output: a second, complete program
                           for a smaller spot, of the black the first leaves
      --rest-output FILE write the rest pass's program to FILE
      --rest-burn TEXT   the rest pass's Z feed per spark (default: the burn)
      --help             display this help and exit
      --version          output version information and exit

Only a Windows bitmap (.bmp) can be processed; an icon or a metafile is
refused before anything is written. Nothing is written unless the run
succeeds: each FILE is first written whole to a temporary file in its folder
and flushed to disk, and only then are they all put in place, so any failure
leaves the earlier files as they were (a device or a pipe, such as /dev/null,
is written in place). An output that is the picture itself or a --start-gcode
or --end-gcode file, or one file named for two outputs, is refused.

Standard error shows the values used, the grid size, the number of sparks, the
board's size (the picture at 600 dpi), the share of the black pixels that the
sparks burn (every pixel whose centre lies within the spot's radius, Spot / 2
micrometres, of the position the X and Y words write), how many sparks reach a
white pixel and how many white pixels they burn when any do, the Z travel (the
first and the last plunge, the deepest or, for a negative burn, the highest,
and the electrode feed in mm), an estimate of the machine time, with a rest
pass its sparks and time and the share of the black the two programs burn
together, and the progress of the run when it is a terminal. The estimate
assumes that every G1 move of the sparks runs straight at the last F word seen
(mm/min), with no acceleration; the header's G1 Z11 counts only where it has
its F100, and the lines of --start-gcode and --end-gcode are not counted.
With --acceleration a second line gives the time with every move from rest to
rest, as each move, plunge and lift of this program turns or reverses: a
trapezoid of speed (a triangle where a move is too short to reach its feed),
read from the program as it is written, the G1 moves of those lines included.
A picture whose file records a resolution more than 1 % off 600 dpi gets a
warning line that says what size the board will be; the program stays the
same. Where a Z word reaches 100 mm or an X or Y word 1000 mm, the window
program keeps fewer decimals (and from 100000 mm on turns scientific): a
warning line says so; linuxcnc and grbl write them in full.

Exit status:
  0   the program was written
  64  the command line cannot be used, or an output would overwrite the
      picture, a G-code file or another output
  65  the picture is an icon or a metafile, not a bitmap, or a line of
      --start-gcode or --end-gcode that the controller cannot take
  66  the picture file, or a --start-gcode or --end-gcode file, cannot be read
  70  out of memory, a grid too large for the resolution, or a failure
      of the program itself (reported as an unexpected failure)
  73  the program or a picture cannot be written (a full disk or a closed
      pipe included)
)";

constexpr const char* kVersion = "sparkburn-cli " SPARKBURN_VERSION
                                 "\n"
                                 "Copyright (C) 2026 Sparkburn developers.\n"
                                 "License GPLv3+: GNU GPL version 3 or later "
                                 "<https://gnu.org/licenses/gpl.html>.\n"
                                 "This is free software: you are free to change and redistribute "
                                 "it.\nThere is NO WARRANTY, to the extent permitted by law.\n";

void ReportError(std::ostream& err, const char* message) {
    err << kProgram << ": " << message << '\n';
}

// "h:mm:ss" of whole seconds.
std::string ClockText(double seconds) {
    const auto total = static_cast<long long>(std::llround(seconds));
    const long long minutes = total / 60 % 60;
    const long long secs = total % 60;
    return std::to_string(total / 3600) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes) +
           (secs < 10 ? ":0" : ":") + std::to_string(secs);
}

std::string Fixed1(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// "Machine time with acceleration A mm/s^2[, feed at most F mm/min] about h:mm:ss (s.s s)".
std::string AcceleratedText(const CliOptions& options, AcceleratedClock& clock) {
    const MachineTimeEstimate time = clock.estimate();
    std::string text = "Machine time with acceleration " + options.accelerationText + " mm/s^2";
    if (options.maxFeed > 0) text += ", feed at most " + options.maxFeedText + " mm/min,";
    return text + " about " + ClockText(time.seconds) + " (" + Fixed1(time.seconds) + " s)";
}

// What one program did: its sparks, its machine time, and the area it burned.
struct ProgramFigures {
    std::int64_t sparks = 0;
    MachineTimeEstimate time;
    BurnCount burned;
    std::int64_t sparksOnWhite = 0;
    std::string accelerated;  // the line of the estimate with acceleration, if asked for
};

std::string TimeText(const MachineTimeEstimate& time) {
    return "about " + ClockText(time.seconds) + " (" + Fixed1(time.seconds) + " s)";
}

void WriteWhite(std::ostream& err, std::string_view start, const ProgramFigures& program) {
    const std::string white = WhiteText(program.sparksOnWhite, program.burned);
    if (!white.empty()) err << start << white << '\n';
}

// The rest pass's figures, and the two programs' coverage together.
struct RestFigures {
    std::int32_t spot = 0;
    std::int32_t burn = 0;
    ProgramFigures program;
    BurnCount together;
};

// The program's words as the dialect writes them: where they lose digits, and its Z travel.
struct ProgramWords {
    const ProgramDialect& dialect;
    MoveSpan first;
    const std::vector<WrittenSpark>& firstSparks;
    std::vector<std::string> restWarnings;
};

// The run the summary tells of: the fields as the run rewrote them, the picture, and what the
// run of `plan` left.
struct SummaryRun {
    const TextFields& fields;
    const SourcePicture& source;
    const RunSummary& summary;
    PlanKind plan;
};

void WriteSummary(std::ostream& err, const SummaryRun& run, const ProgramFigures& first,
                  const std::optional<RestFigures>& rest, const ProgramWords& words) {
    const TextFields& fields = run.fields;
    const RunSummary& summary = run.summary;
    for (const std::string& warning :
         PrecisionWarnings(words.dialect, summary.parameters.Burn, words.first, words.firstSparks))
        err << kProgram << ": warning: " << warning << '\n';
    for (const std::string& warning : words.restWarnings)
        err << kProgram << ": warning: rest pass: " << warning << '\n';
    err << "Resolution " << fields.text(ParameterField::Resolution) << ", Burn "
        << fields.text(ParameterField::Burn) << ", Spot " << fields.text(ParameterField::Spot)
        << ", Density " << fields.text(ParameterField::Density) << '\n';
    if (run.plan == PlanKind::Grid)
        err << "Grid " << summary.gridWidth << " x " << summary.gridHeight << " points, "
            << summary.sparks << " sparks\n";
    else
        err << "Plan cover, " << summary.sparks << " sparks\n";
    err << "Board " << BoardSizeText(run.source.width(), run.source.height()) << '\n'
        << CoverageText(first.burned) << '\n';
    WriteWhite(err, "", first);
    err << ZTravelText(words.dialect, summary.parameters.Burn, summary.sparks, words.first) << '\n'
        << "Machine time " << TimeText(first.time) << '\n';
    if (!first.accelerated.empty()) err << first.accelerated << '\n';
    if (!rest) return;
    err << "Rest spot " << rest->spot << ", Burn " << rest->burn << ": " << rest->program.sparks
        << " sparks, machine time " << TimeText(rest->program.time) << '\n';
    if (!rest->program.accelerated.empty()) err << "Rest: " << rest->program.accelerated << '\n';
    WriteWhite(err, "Rest: ", rest->program);
    err << CoverageText(rest->together, "Covered together") << '\n';
}

// The clock with acceleration reads the program as it leaves; with none asked for, nothing.
struct ProgramReader {
    std::optional<AcceleratedClock> accelerated;
    bool closed = false;  // the whole program read
    void read(std::string_view text) {
        if (accelerated && !closed) accelerated->read(text);
    }
};

// A picture file of the source's size cannot be made of an empty picture; found before the run.
void CheckNotEmpty(const std::string& name, const SourcePicture& source) {
    if (source.width() == 0 || source.height() == 0) {
        throw WriteError("Cannot create file", AbsoluteName(name), "The picture is empty (0 x 0).");
    }
}

// A white raster of the picture's size for --preview; the run paints it all.
std::unique_ptr<RasterPicture> PreviewRaster(const CliOptions& options,
                                             const SourcePicture& source) {
    CheckNotEmpty(options.preview, source);
    return LoadRasterPictures().white(source.width(), source.height());
}

// One line when the file records a resolution other than the 600 dpi every picture is taken at.
void WarnOfResolution(std::ostream& err, const std::string& name, const SourcePicture& source) {
    const auto warning =
        ResolutionWarning(ReadBitmapResolution(name), source.width(), source.height());
    if (warning) err << kProgram << ": warning: " << *warning << '\n';
}

// The program's output when it is written while the run makes it, and why it could not be
// opened, which is told only after the pictures' files have been tried.
struct StreamedProgram {
    OutputFiles* files = nullptr;
    bool on = false;
    std::exception_ptr unopened;
};

// Whether the program goes out while it is made: only to a file's temporary, which is put in
// place with the rest or removed. What reaches a device, a pipe or standard output cannot be
// taken back, and any failure after its first byte (an allocation among them) would leave a cut
// program there; so their program is kept until the run has done everything that can fail.
bool StreamsProgram(const CliOptions& options) {
    return !options.output.empty() && !WrittenInPlace(options.output);
}

// Every output is prepared before any is committed, so a failure keeps every old file. The
// pictures' failures come first, as when the program was written after them.
// The pictures a run writes; null where they are not asked for.
struct OutputPictures {
    const RasterPicture* preview = nullptr;
    const RasterPicture* uncovered = nullptr;
};

void WriteOutputs(const CliOptions& options, OutputPictures pictures, ProgramBuffer& program,
                  const ProgramBuffer* restProgram, const StreamedProgram& streamed,
                  std::ostream& out) {
    const RasterPicture* const preview = pictures.preview;
    const RasterPicture* const uncovered = pictures.uncovered;
    OutputFiles& files = *streamed.files;
    std::string previewPng;
    std::string uncoveredPng;
    if (preview) {
        previewPng = preview->png();
        files.addFile(options.preview, {previewPng});
    }
    if (uncovered) {
        uncoveredPng = uncovered->png();
        files.addFile(options.uncovered, {uncoveredPng});
    }
    if (restProgram) files.addFile(options.restOutput, restProgram->pieces());
    if (streamed.unopened) std::rethrow_exception(streamed.unopened);
    if (streamed.on) {
        program.finish();
    } else if (options.output.empty()) {
        files.addStream(out, program.pieces());
    } else {
        files.addFile(options.output, program.pieces());
    }
    files.commit();
}

// The picture as the run reads it: its black pixels. With `colours`, the picture's own pixels
// too, which only the uncovered picture needs. A bitmap named so is read here; any other
// picture, and the colours, through the pictures module, which the window's loading does.
LoadedPicture LoadSource(const std::string& name, bool colours) {
    if (!colours && IsBitmapName(name)) return {LoadBitmapNamed(name), nullptr};
    return LoadRasterPictures().load(name, colours);
}

constexpr std::size_t kProgramBlockBytes = 4 << 20;  // blocks of the lines given one by one

// The controller's dialect with the operator's lines, read and checked before anything else.
ProgramDialect DialectFor(const CliOptions& options) {
    ProgramDialect dialect(options.controller);
    const auto what = [](const char* option, const std::string& name) {
        return std::string("The ") + option + " file \"" + AbsoluteName(name) + "\"";
    };
    if (!options.startGcode.empty())
        dialect.setStartLines(ReadGcodeLines(options.startGcode),
                              what("--start-gcode", options.startGcode));
    if (!options.endGcode.empty())
        dialect.setEndLines(ReadGcodeLines(options.endGcode),
                            what("--end-gcode", options.endGcode));
    return dialect;
}

// The limits of a cover plan or a rest pass from the options.
PlanLimits PlanLimitsOf(const CliOptions& options, std::optional<std::int64_t> maxSparks) {
    PlanLimits limits;
    if (maxSparks) limits.maxSparks = *maxSparks;
    limits.minGain = options.minGain.value_or(0);
    return limits;
}

static_assert(kMaxJobs == 1024, "the help names the largest --jobs");

// The sparks of the first program as written, and the frame of its words.
struct FirstProgram {
    RunSummary summary;
    SparkFrame frame;
    std::vector<WrittenSpark> sparks;
    BurnedArea area;  // of the sparks, made once the run is done
};

// How a command-line run goes: no window, the preview drawn only where it is written, the
// program given to `program` as it takes it, on the workers, within the memory left now.
RunPlan HeadlessPlan(const ProgramBuffer& program, Workers& workers, bool preview) {
    RunPlan plan;
    plan.window = false;
    plan.preview = preview;
    plan.discs = preview;
    plan.paneBlocks = program.blocks();
    plan.workers = &workers;
    plan.memoryLimit = AvailableMemoryBytes();
    plan.programBytes = [&program](std::uint64_t lines, std::uint64_t characters,
                                   std::uint64_t blocks) {
        return program.bytesToHold(lines, characters, blocks);
    };
    return plan;
}

FirstProgram RunFirst(const CliOptions& options, const RunPorts& ports, const RunPlan& plan) {
    FirstProgram first;
    if (options.plan == PlanKind::Grid) {
        first.summary = RunProcessing(ports, plan, &first.sparks);
        first.frame =
            SparkFrame::grid(first.summary.gridHeight, first.summary.parameters.Resolution);
        return first;
    }
    PlanRun run = RunCoverPlan(ports, PlanLimitsOf(options, options.maxSparks), plan);
    first.summary = run.summary;
    first.frame = run.frame;
    first.sparks = std::move(run.sparks);
    return first;
}

// What a program burns, its plane checked against memory first.
BurnedArea BurnedBy(const SourcePicture& source, SparkFrame frame, std::int32_t spot,
                    const std::vector<WrittenSpark>& sparks, Workers& workers) {
    const SparkDisc disc(frame, spot);
    CheckMemoryFor(BurnedAreaBytes(source.width(), source.height(), disc, sparks.size()),
                   AvailableMemoryBytes());
    return BurnSparks(source, disc, sparks, &workers);
}

// The rest pass into its own program, after the first program's burned area.
struct RestPass {
    RestPass(std::string_view lineEnd, std::size_t blockBytes) : program(lineEnd, blockBytes) {}
    ProgramBuffer program;
    RestFigures figures;
    BurnedArea area;
    std::vector<std::string> warnings;  // of its words' precision
};

void RunRest(const CliOptions& options, const SourcePicture& source, const FirstProgram& first,
             Workers& workers, const ProgramDialect& dialect, RestPass& rest) {
    const BurnedArea& firstArea = first.area;
    rest.figures.spot = *options.restSpot;
    rest.figures.burn = ParseInteger(options.restBurn.value_or(options.burn)).value_or(300);
    NullCanvas canvas;
    NoEvents events;
    MachineTimeEstimator clock;
    const RunOutputs outputs{canvas, rest.program, events, nullptr, &clock, &dialect};
    const std::vector<WrittenSpark> sparks = RunRestPass(
        source, firstArea.burned,
        {first.frame, rest.figures.spot, rest.figures.burn, PlanLimitsOf(options, std::nullopt)},
        outputs, HeadlessPlan(rest.program, workers, /*preview=*/false));
    rest.area = BurnedBy(source, first.frame, rest.figures.spot, sparks, workers);
    rest.figures.program = {static_cast<std::int64_t>(sparks.size()), clock.estimate(),
                            CountBurned(source, rest.area.burned), rest.area.sparksOnWhite, ""};
    rest.figures.together = CountBurned(source, firstArea.burned, &rest.area.burned);
    rest.warnings = PrecisionWarnings(dialect, rest.figures.burn, clock.span(), sparks);
}

// One line when the system would not start every thread asked for: the run goes on with those
// it did, down to one job.
void WarnOfThreads(std::ostream& err, const Workers& workers, int asked) {
    if (!workers.unstarted()) return;
    err << kProgram << ": warning: cannot start more threads (" << workers.unstarted().message()
        << "): running " << workers.jobs() << " of " << asked << " jobs\n";
}

int RunJob(const CliOptions& options, std::ostream& out, std::ostream& err,
           std::uint64_t* countedBytes) {
    const ProgramDialect dialect = DialectFor(options);
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    Workers workers(jobs, /*exactly=*/options.jobs > 0);
    WarnOfThreads(err, workers, jobs);
    const bool wantUncovered = !options.uncovered.empty();
    // the picture, and its colours, which the uncovered black is painted over
    LoadedPicture picture = LoadSource(options.picture, wantUncovered);
    const PlanePicture& source = picture.source;
    if (!source.isBitmap()) {
        throw NotABitmapError();  // the window finds this only at its first pixel read
    }
    WarnOfResolution(err, options.picture, source);
    if (wantUncovered) CheckNotEmpty(options.uncovered, source);
    const bool wantPreview = !options.preview.empty();
    const std::unique_ptr<RasterPicture> raster =
        wantPreview ? PreviewRaster(options, source) : nullptr;
    std::unique_ptr<PreviewCanvas> canvas;
    if (raster) {
        canvas = raster->canvas();
    } else {
        canvas = std::make_unique<NullCanvas>();
    }

    TextFields fields(options.resolution, options.burn, options.spot, options.density);
    HeadlessTabs tabs;
    OutputFiles files;
    StreamedProgram streamed{&files, StreamsProgram(options), nullptr};
    ProgramReader reader;
    if (options.acceleration > 0)
        reader.accelerated.emplace(MachineLimits{options.acceleration, options.maxFeed});
    ProgramSink sink;
    if (streamed.on) {
        try {
            files.openProgram(options.output);
        } catch (const WriteError&) {
            streamed.unopened = std::current_exception();
        }
        sink = [&streamed, &reader](std::string_view text) {
            reader.read(text);
            if (!streamed.unopened) streamed.files->writeProgram(text);
        };
    }
    const std::string_view lineEnd = options.lf ? "\n" : dialect.lineEnd();
    ProgramBuffer program(lineEnd, kProgramBlockBytes, std::move(sink));
    NoEvents events;
    MachineTimeEstimator clock;
    std::optional<TerminalProgress> progress;
    if (IsTerminal(err)) {
        progress.emplace(err);
    }
    const RunPorts ports{
        fields,
        tabs,
        source,
        {*canvas, program, events, progress ? &*progress : nullptr, &clock, &dialect}};
    FirstProgram first = RunFirst(options, ports, HeadlessPlan(program, workers, wantPreview));
    if (countedBytes)  // the picture's black pixels, held throughout, and the run's
        *countedBytes =
            BlackPlane::byteSize(source.width(), source.height()) + first.summary.countedBytes;
    if (workers.jobs() < workers.started())
        err << kProgram << ": warning: running " << workers.jobs() << " of " << workers.started()
            << " jobs: the buffers of more do not fit in memory\n";
    progress.reset();
    first.area =
        BurnedBy(source, first.frame, first.summary.parameters.Spot, first.sparks, workers);
    const BurnedArea& area = first.area;
    ProgramFigures figures{first.summary.sparks, clock.estimate(), CountBurned(source, area.burned),
                           area.sparksOnWhite, ""};
    std::optional<RestPass> rest;
    if (options.restSpot) {
        rest.emplace(lineEnd, kProgramBlockBytes);
        RunRest(options, source, first, workers, dialect, *rest);
    }
    if (wantUncovered)
        MarkUncovered(picture.colours->rows(), Rgb32(kUncovered), source, area.burned,
                      rest ? &rest->area.burned : nullptr);

    // The estimate with acceleration reads what the sink has not had: all of the program, or, when
    // it went out as it was made, the closing lines still held; then the sink reads no more.
    for (const std::string_view piece : program.pieces()) reader.read(piece);
    reader.closed = true;
    if (reader.accelerated) figures.accelerated = AcceleratedText(options, *reader.accelerated);
    if (rest && reader.accelerated) {
        AcceleratedClock restClock(MachineLimits{options.acceleration, options.maxFeed});
        for (const std::string_view piece : rest->program.pieces()) restClock.read(piece);
        rest->figures.program.accelerated = AcceleratedText(options, restClock);
    }
    // The summary is made before the outputs go out, so that nothing is allocated after.
    std::ostringstream summary;
    WriteSummary(
        summary, {fields, source, first.summary, options.plan}, figures,
        rest ? std::optional<RestFigures>(rest->figures) : std::nullopt,
        {dialect, clock.span(), first.sparks, rest ? rest->warnings : std::vector<std::string>()});
    if (!summary) throw std::bad_alloc();  // a string stream fails only when it cannot grow
    const std::string summaryText = std::move(summary).str();
    WriteOutputs(options, {raster.get(), wantUncovered ? picture.colours.get() : nullptr}, program,
                 rest ? &rest->program : nullptr, streamed, out);
    err << summaryText;
    return kExitOk;
}

int RunReportingErrors(const CliOptions& options, std::ostream& out, std::ostream& err,
                       std::uint64_t* countedBytes) {
    try {
        return RunJob(options, out, err, countedBytes);
    } catch (const NotABitmapError& e) {
        ReportError(err, e.what());
        return kExitNotABitmap;
    } catch (const PictureFileError& e) {
        ReportError(err, e.what());
        return kExitNoPicture;
    } catch (const GcodeFileError& e) {
        ReportError(err, e.what());
        return kExitNoGcodeFile;
    } catch (const DialectLineError& e) {
        ReportError(err, e.what());
        return kExitLineRefused;
    } catch (const WriteError& e) {
        ReportError(err, e.what());
        return kExitCannotWrite;
    } catch (const JobsOutOfMemoryError& e) {
        // --jobs N asked for more than fit: the run does not go on fewer than it was told
        ReportError(err, e.what());
        return kExitSoftware;
    } catch (const OutOfMemoryError& e) {
        // a picture too large to decode, the run's map, a raster, a program
        ReportError(err, e.what());
        return kExitSoftware;
    } catch (const std::bad_alloc&) {
        ReportError(err, OutOfMemoryError().what());
        return kExitSoftware;
    } catch (const GridTooLargeError& e) {
        ReportError(err, e.what());
        return kExitSoftware;
    } catch (const std::exception& e) {
        ReportError(err, (std::string("unexpected failure: ") + e.what()).c_str());
        return kExitSoftware;
    }
}

// --help and --version into a closed pipe fail as the program would.
int WriteText(std::string_view text, std::ostream& out, std::ostream& err) {
    try {
        WriteStream(out, {text});
        return kExitOk;
    } catch (const WriteError& e) {
        ReportError(err, e.what());
        return kExitCannotWrite;
    }
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   std::uint64_t* countedBytes) try {
    ParsedCommandLine parsed;
    try {
        parsed = ParseCommandLine(arguments);
        if (parsed.action == CliAction::Run) RefuseOverlappingFiles(parsed.options);
    } catch (const UsageError& e) {
        ReportError(err, e.what());
        err << "Try '" << kProgram << " --help' for more information.\n";
        return kExitUsage;
    }
    switch (parsed.action) {
        case CliAction::Help:
            return WriteText(kHelp, out, err);
        case CliAction::Version:
            return WriteText(kVersion, out, err);
        case CliAction::Run:
            break;
    }
    return RunReportingErrors(parsed.options, out, err, countedBytes);
} catch (const std::bad_alloc&) {
    ReportError(err, OutOfMemoryError().what());  // the command line itself, before any run
    return kExitSoftware;
}

}  // namespace sparkburn
