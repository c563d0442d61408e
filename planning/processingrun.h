#pragma once
// The processing run behind the Process command: fields and picture in, program and preview out.
// The orchestrator on top of the core: it calls the stages, none of them includes it.

#include <cstdint>
#include <vector>

#include "jobparameters.h"
#include "runplan.h"
#include "runports.h"
#include "sparkdisc.h"

namespace sparkburn {

struct RunSummary {
    TJobParameters parameters;
    std::int64_t gridWidth = 0;
    std::int64_t gridHeight = 0;
    std::int64_t sparks = 0;
    // The most bytes the memory checks counted the run to hold at once (0 where nothing was
    // checked): the map with a stage's buffers, or, from emission on, with the program's.
    std::uint64_t countedBytes = 0;
};

// The whole run, its ten steps in order, as `plan` says it goes. Throws on failure (after
// releasing the map); what it wrote to the ports until then stays.
//
// The run may allocate plan.memoryLimit bytes: its map and the buffers of its stages
// (StageBytesFor), and the program text as far as the plan says what holding it costs
// (RunPlan::programBytes). A run that would need more stops with "Out of memory": before
// sampling for the map and the buffers, before emission for the program.
//
// With `written`, it also gets every spark's position as its words write it, in the program's
// order (in the frame SparkFrame::Grid), 8 bytes a spark counted with the program's memory.
RunSummary RunProcessing(const RunPorts& ports, const RunPlan& plan = RunPlan(),
                         std::vector<WrittenSpark>* written = nullptr);

}  // namespace sparkburn
