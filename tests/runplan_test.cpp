#include "runplan.h"

#include <gtest/gtest.h>

#include "fakeports.h"
#include "workers.h"

namespace sparkburn {
namespace {

// Which way a run goes, from what its front end says: a window keeps it line by line on one
// thread; without one, the pane's handling of blocks and the jobs decide, and the way follows
// the jobs when a memory check leaves fewer.
TEST(RunPlan, TheWayARunGoes) {
    const struct {
        const char* name;
        bool window;
        PaneBlocks blocks;
        int jobs;  // 0: no workers
        ProgramFlow flow;
        bool threads;
    } cases[] = {
        {"the window's run", true, PaneBlocks::Copied, 0, ProgramFlow::LineByLine, false},
        {"a window keeps its lines", true, PaneBlocks::Kept, 0, ProgramFlow::LineByLine, false},
        {"a window keeps one thread", true, PaneBlocks::Kept, 4, ProgramFlow::LineByLine, false},
        {"no window, lines copied", false, PaneBlocks::Copied, 0, ProgramFlow::LineByLine, false},
        {"no window, blocks kept", false, PaneBlocks::Kept, 0, ProgramFlow::KeptBlocks, false},
        {"no window, blocks passed on", false, PaneBlocks::PassedOn, 0, ProgramFlow::PassedBlocks,
         false},
        {"one job is no threads", false, PaneBlocks::Kept, 1, ProgramFlow::KeptBlocks, false},
        {"threads, lines copied", false, PaneBlocks::Copied, 4, ProgramFlow::CopiedBlocks, true},
        {"threads, blocks kept", false, PaneBlocks::Kept, 3, ProgramFlow::KeptBlocks, true},
        {"threads, blocks passed on", false, PaneBlocks::PassedOn, 2, ProgramFlow::PassedBlocks,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workers workers(c.jobs);
        RunPlan plan;
        plan.window = c.window;
        plan.paneBlocks = c.blocks;
        plan.workers = c.jobs > 0 ? &workers : nullptr;
        EXPECT_EQ(plan.programFlow(), c.flow);
        EXPECT_EQ(plan.parallel(), c.threads ? &workers : nullptr);
        if (!c.threads) continue;
        workers.useJobs(1);  // a memory check left one job
        EXPECT_EQ(plan.parallel(), nullptr);
        EXPECT_EQ(plan.programFlow(),
                  c.blocks == PaneBlocks::Copied ? ProgramFlow::LineByLine : c.flow);
    }
}

// A pause does something for a window's events or for progress, and for nothing else.
TEST(RunPlan, PausesForAWindowOrProgress) {
    struct Steps final : RunProgress {
        void progress(RunStage, std::int64_t, std::int64_t) override {}
    } steps;
    fake::Canvas canvas(1, 1);
    fake::Pane pane;
    fake::Pump pump;
    const RunOutputs quiet{canvas, pane, pump};
    const RunOutputs reported{canvas, pane, pump, &steps};
    const RunPlan window;
    const RunPlan headless = HeadlessPlan();
    EXPECT_TRUE(window.pausing(quiet));
    EXPECT_TRUE(window.pausing(reported));
    EXPECT_FALSE(headless.pausing(quiet));
    EXPECT_TRUE(headless.pausing(reported));
}

// The budget counts the buffers a run of this plan makes: the X values beside the column texts
// where a clock takes the moves (a double a column), and a second copy of thinning's column bits
// where the removals are drawn after each pass on threads.
TEST(StageBytesFor, CountsWhatThePlanMakes) {
    const GridRunSize size{100, 70, 2000, 3, false};  // all buffers below the allocator's slack
    Workers two(2);
    const RunPlan one = HeadlessPlan();
    const RunPlan threads = HeadlessPlan(&two);
    RunPlan drawnThreads = threads;
    drawnThreads.preview = true;
    GridRunSize clocked = size;
    clocked.clocked = true;

    const StageBytes plain = StageBytesFor(size, one);
    EXPECT_EQ(plain.grid, 100 * 70 + 4 * 100);
    EXPECT_EQ(StageBytesFor(clocked, one).emission, plain.emission + 8 * 100);
    EXPECT_EQ(StageBytesFor(size, threads).sampling, 2 * plain.sampling);
    EXPECT_EQ(StageBytesFor(size, threads).thinning, plain.thinning);
    EXPECT_EQ(StageBytesFor(size, drawnThreads).thinning, 2 * plain.thinning);
    RunPlan drawnWindow;  // one thread: the removals are drawn as they are made
    EXPECT_EQ(StageBytesFor(size, drawnWindow).thinning, plain.thinning);

    GridRunSize unthinned = size;
    unthinned.density = 1;
    EXPECT_EQ(StageBytesFor(unthinned, one).thinning, 0u);
    const StageBytes none = StageBytesFor({0, 70, 2000, 3, true}, threads);
    EXPECT_EQ(none.beforeProgram(), 0u);  // no points: nothing is made
}

}  // namespace
}  // namespace sparkburn
