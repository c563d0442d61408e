#pragma once
// How emission writes the program, chosen in this one place from what the run has.

#include <cstddef>

#include "programtext.h"

namespace sparkburn {

enum class EmissionPath {
    // One line at a time to the pane, a pause after every grid row: the window's run, and any
    // pane whose line end a block cannot carry.
    LineByLine,
    // Bands of rows written into blocks of lines one after another on the calling thread, each
    // given to the pane as it is done: a pane that keeps blocks, with nothing waiting for events.
    BandsInTurn,
    // Bands of rows written on all the run's threads and given on in their order.
    BandsAtOnce,
};

// `threads`: the run spreads its stages over more than one thread (RunOutputs::parallel);
// `keepsBlocks`: the pane keeps a block of lines as it is given; `eventsIdle`: nothing waits
// for events between rows; `lineEndBytes`: the pane's line end.
constexpr EmissionPath ChooseEmissionPath(bool threads, bool keepsBlocks, bool eventsIdle,
                                          std::size_t lineEndBytes) {
    if (lineEndBytes > kLineEndMax) return EmissionPath::LineByLine;
    if (threads) return EmissionPath::BandsAtOnce;
    return keepsBlocks && eventsIdle ? EmissionPath::BandsInTurn : EmissionPath::LineByLine;
}

}  // namespace sparkburn
