/*
 * Works out from a run's plan which threads its stages may use, how the program reaches the pane
 * and how many bytes the buffers need. Flow and byte figures both go through parallel(), which
 * reads the job count afresh on each call. Figures taken before that count falls are therefore
 * stale and must be asked for again.
 */
#include "runplan.h"

#include <algorithm>

#include "emission.h"
#include "grid.h"
#include "runports.h"
#include "sampling.h"
#include "thinning.h"
#include "workers.h"

namespace sparkburn {

Workers* RunPlan::parallel() const {
    return !window && workers != nullptr && workers->jobs() > 1 ? workers : nullptr;
}

bool RunPlan::pausing(const RunOutputs& outputs) const {
    return window || outputs.progress != nullptr;
}

ProgramFlow RunPlan::programFlow() const {
    const bool threads = parallel() != nullptr;
    // Without threads, blocks pay only where the pane takes them whole and no pause is owed
    // after every row.
    if (!threads && (window || paneBlocks == PaneBlocks::Copied)) return ProgramFlow::LineByLine;
    // Copied gets this far only with threads; Kept and PassedOn also come here on one job, without
    // a window.
    switch (paneBlocks) {
        case PaneBlocks::Copied:
            return ProgramFlow::CopiedBlocks;
        case PaneBlocks::Kept:
            return ProgramFlow::KeptBlocks;
        case PaneBlocks::PassedOn:
            return ProgramFlow::PassedBlocks;
    }
    // Reached only by a value outside the enumerators.
    return ProgramFlow::LineByLine;
}

RunPlan HeadlessPlan(Workers* workers) {
    RunPlan plan;
    plan.window = false;
    plan.preview = false;
    plan.discs = false;
    plan.workers = workers;
    return plan;
}

std::uint64_t StageBytes::beforeProgram() const {
    return grid + std::max({sampling, thinning, emission});
}

StageBytes StageBytesFor(const GridRunSize& size, const RunPlan& plan) {
    StageBytes bytes;
    bytes.grid = Grid::bytes(size.columns, size.rows);
    if (size.columns == 0 || size.rows == 0) return bytes;  // no points: nothing else is made
    const Workers* workers = plan.parallel();
    bytes.sampling = SamplingBytes(size.pictureWidth, workers ? workers->jobs() : 1);
    // One job, or no preview, leaves the last argument false.
    bytes.thinning =
        ThinningBytes(size.columns, size.rows, size.density, plan.preview && workers != nullptr);
    bytes.emission = EmissionBytes(size.columns, size.clocked);
    return bytes;
}

}  // namespace sparkburn
