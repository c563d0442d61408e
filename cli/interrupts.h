#pragma once
// Interrupts of a command-line run: SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the run's
// temporaries (and the second names of old files it keeps) and then end the process by the same
// signal, as a shell expects (status 128 + its number: 130, 143, 129, 131). A signal that came
// in already ignored (nohup, a background job of a script) stays ignored.

namespace sparkburn {

// Blocks those signals in the calling thread, and so in every thread it starts afterwards, and
// takes them on a thread of its own, where the removal is ordinary code that waits for renames
// in progress. Call first in main, before any other thread starts. Where not even that thread can
// start, the signals keep their default actions.
void WatchInterrupts();

}  // namespace sparkburn
