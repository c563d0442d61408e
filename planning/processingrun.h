#pragma once
// The processing run behind the Process command: fields and picture in, program and preview out.

#include <cstdint>
#include <limits>

#include "boardio.h"
#include "jobparameters.h"

namespace sparkburn {

// Where a run reports how far it has got; called at the same pauses as the event pump.
enum class RunStage { Sampling, Thinning, Emission };

// "Sampling", "Thinning" or "Emission", as progress shows it.
const char* RunStageName(RunStage stage);

class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void progress(RunStage stage, std::int64_t done, std::int64_t total) = 0;
};

struct BoardIo {
    ParameterFields& fields;
    TabSelection& tabs;
    const SourcePicture& source;
    PreviewCanvas& preview;
    OutputPane& output;
    EventPump& events;
    RunProgress* progress = nullptr;  // optional
    // Bytes the run may allocate: its map and the buffers of its stages, and the program text as
    // far as the pane says what holding it costs (OutputPane::bytesToHold). A run that would need
    // more stops with "Out of memory": before sampling for the map and the buffers, before
    // emission for the program.
    std::uint64_t memoryLimit = std::numeric_limits<std::uint64_t>::max();
};

struct RunSummary {
    TJobParameters parameters;
    std::int64_t gridWidth = 0;
    std::int64_t gridHeight = 0;
    std::int64_t sparks = 0;
};

// The whole run, its ten steps in order. Throws on failure (after releasing the map); what it
// wrote to the window until then stays.
RunSummary RunProcessing(const BoardIo& io);

}  // namespace sparkburn
