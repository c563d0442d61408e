#pragma once
// What the stages of a processing run write to, and the pauses at which the window handles its
// pending events.

#include <cstdint>

#include "boardio.h"
#include "processingrun.h"

namespace sparkburn {

struct RunWindow {
    PreviewCanvas& preview;
    OutputPane& output;
    EventPump& events;
    RunProgress* progress = nullptr;  // optional

    // Whether the stages' drawing shows anywhere; asked once per stage or row, not per pixel.
    bool drawing() const { return !preview.isNull(); }

    // Lets the window handle its events, then reports how far `stage` has got. Called after
    // every sampled and emitted row and after every thinning removal, so it stays this small.
    void pause(RunStage stage, std::int64_t done, std::int64_t total) const {
        events.processEvents();
        if (progress) progress->progress(stage, done, total);
    }
};

}  // namespace sparkburn
