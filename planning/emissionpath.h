#pragma once
// How emission writes the program, chosen in this one place from the run's plan.

#include <cstddef>

#include "programtext.h"
#include "runplan.h"

namespace sparkburn {

enum class EmissionPath {
    // One line at a time to the pane, a pause after every grid row: the window's run, and any
    // pane whose line end a block cannot carry.
    LineByLine,
    // Bands of rows written into blocks of lines one after another on the calling thread, each
    // given to the pane as it is done: a pane that keeps blocks, with no window waiting.
    BandsInTurn,
    // Bands of rows written on all the run's threads and given on in their order.
    BandsAtOnce,
};

// `flow`: how the plan has the program leave (RunPlan::programFlow); `threads`: the run spreads
// its stages over more than one thread (RunPlan::parallel); `lineEndBytes`: the pane's line end.
constexpr EmissionPath ChooseEmissionPath(ProgramFlow flow, bool threads,
                                          std::size_t lineEndBytes) {
    if (lineEndBytes > kLineEndMax || flow == ProgramFlow::LineByLine)
        return EmissionPath::LineByLine;
    return threads ? EmissionPath::BandsAtOnce : EmissionPath::BandsInTurn;
}

}  // namespace sparkburn
