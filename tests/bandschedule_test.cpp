// The bands emission cuts the grid's rows into, how many, and which way emission goes.

#include "bandschedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "emissionpath.h"

namespace sparkburn {
namespace {

// The bands cover the rows from the first to the last, each row once and in order, none
// without rows, no more of them than asked for, each counting its rows' sparks.
std::string BandsMismatch(const std::vector<std::int64_t>& rowSparks, std::int64_t count,
                          const std::vector<Band>& bands) {
    // Gives the first broken rule as text, or an empty string when all hold, so that a failed
    // EXPECT_EQ prints the reason.
    if (static_cast<std::int64_t>(bands.size()) > count) return "more bands than asked for";
    // The row the next band must start at. Bands are half open, lastRow being one past the end, so
    // a gap and an overlap both show as a wrong firstRow.
    std::int32_t row = 0;
    for (const Band& band : bands) {
        if (band.firstRow != row) return "band starts at row " + std::to_string(band.firstRow);
        if (band.lastRow <= band.firstRow) return "band without rows";
        const std::int64_t sparks = std::accumulate(
            rowSparks.begin() + band.firstRow, rowSparks.begin() + band.lastRow, std::int64_t{0});
        if (band.sparks != sparks) return "band of rows from " + std::to_string(row) + " miscounts";
        if (band.level != kHeaderZLevel) return "a level set before it is followed";
        row = band.lastRow;
    }
    // Catches bands that stop early, and also an empty list when there are rows.
    if (row != static_cast<std::int32_t>(rowSparks.size())) return "rows left out";
    return {};
}

TEST(FormBands, CoverEveryRowOnceInOrder) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> rowSparks;
        std::int64_t count;
        std::size_t bands;  // expected
    };
    // `count` is an upper bound, not a promise. In the heavy row's case 13 sparks over 3 bands
    // make a share of 5, and the row of 10 uses up two shares, so 2 bands are expected. Rows
    // without sparks must still lie in a band, but four of them make one band, not two.
    const Case kCases[] = {
        {"no_rows", {}, 0, 0},
        {"one_row_one_band", {5}, 1, 1},
        {"one_band_of_all", {3, 0, 4}, 1, 1},
        {"even_rows_even_bands", {2, 2, 2, 2}, 2, 2},
        {"as_many_bands_as_rows", {1, 1, 1}, 3, 3},
        {"empty_rows_still_covered", {0, 0, 0, 0}, 2, 1},
        {"all_sparks_on_the_last_row", {0, 0, 0, 9}, 3, 1},
        {"a_heavy_row_takes_the_next_share_too", {1, 10, 1, 1}, 3, 2},
        {"the_last_band_takes_the_rest", {1, 1, 1, 1, 1, 1, 1}, 2, 2},
    };
    for (const Case& c : kCases) {
        const std::vector<Band> bands = FormBands(c.rowSparks, c.count);
        EXPECT_EQ(BandsMismatch(c.rowSparks, c.count, bands), "") << c.name;
        EXPECT_EQ(bands.size(), c.bands) << c.name;
    }
}

// Random rows, many empty: the same cover, and bands of about as many sparks each: every band
// but the last holds less than an even share of the sparks before its own last row.
TEST(FormBands, RandomRowsSharedOutEvenly) {
    // The seed is fixed, so each run sees the same rows and a failing round can be repeated.
    std::mt19937 random(20261225);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::int64_t> rowSparks(1 + random() % 60);
        for (std::int64_t& sparks : rowSparks) sparks = random() % 3 == 0 ? 0 : random() % 50;
        const std::int64_t count = 1 + random() % 16;
        const std::vector<Band> bands = FormBands(rowSparks, count);
        ASSERT_EQ(BandsMismatch(rowSparks, count, bands), "") << "round " << round;
        const std::int64_t total =
            std::accumulate(rowSparks.begin(), rowSparks.end(), std::int64_t{0});
        // Rounded up: 13 sparks over 3 bands give (13 + 2) / 3 = 5.
        const std::int64_t share = (total + count - 1) / count;
        // The last band is left out because it takes whatever remains. Written as b + 1 < size,
        // since size - 1 would wrap round for an empty list.
        for (std::size_t b = 0; b + 1 < bands.size(); ++b) {
            const std::int64_t lastRow = rowSparks[static_cast<std::size_t>(bands[b].lastRow - 1)];
            // A band may pass the share only by its last row: with a share of 5, rows of 1 and 10
            // may form one band, as 11 - 10 = 1 is below 5. When no row has a spark the share is 0
            // and no band could meet this, so such rows must come as a single band.
            EXPECT_LT(bands[b].sparks - lastRow, share) << "round " << round << ", band " << b;
        }
    }
}

TEST(BandCount, AFewPerThreadAndNoMoreThanTheRows) {
    struct Case {
        const char* name;
        std::int64_t sparks;
        std::int32_t rows;
        std::uint64_t sparkBytes;
        int jobs;
        bool passes;
        std::int64_t bands;
    };
    // On one thread the count is the full blocks plus one: 3145728 sparks of 64 bytes fill three
    // blocks of 64 MiB, so 4 bands. Threads ask for four bands each, 4 * 4 = 16, or more when
    // blocks are passed on: 40 MiB in blocks of 1 MiB gives 41, above 2 * 4 = 8. The rows cap it,
    // 5 rows allowing 5 bands and not 32. With sparks of 1 GiB the number of sparks bounds it
    // instead of the bytes: 3 sparks give 4.
    const Case kCases[] = {
        {"no_rows", 100, 0, 60, 4, false, 0},
        {"one_thread_one_block_under_64_MiB", 1000, 500, 60, 1, false, 1},
        {"one_thread_a_block_each_64_MiB", (std::int64_t{64} << 20) / 64 * 3, 500, 64, 1, false, 4},
        {"passed_on_a_block_each_4_MiB", (std::int64_t{4} << 20) / 64 * 3, 500, 64, 1, true, 4},
        {"threads_four_per_thread", 1000, 500, 60, 4, false, 16},
        {"threads_passed_on_a_block_each_1_MiB", (std::int64_t{1} << 20) / 64 * 40, 500, 64, 2,
         true, 41},
        {"threads_no_more_than_the_rows", 1000, 5, 60, 8, false, 5},
        {"a_spark_larger_than_a_block", 3, 500, std::uint64_t{1} << 30, 1, false, 4},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(BandCount(c.sparks, c.rows, c.sparkBytes, c.jobs, c.passes), c.bands) << c.name;
}

// The plan's flow (RunPlan::programFlow, tested in runplan_test) and the pane's line end give
// the one path.
TEST(ChooseEmissionPath, OneChoiceFromThePlan) {
    struct Case {
        const char* name;
        ProgramFlow flow;
        bool threads;
        std::size_t lineEndBytes;
        EmissionPath path;
    };
    // Threads decide before the flow does: KeptBlocks goes in turn without them and at once with
    // them. A line end longer than kLineEndMax overrides both, so the cases try the limit itself
    // and one byte more.
    const Case kCases[] = {
        {"window", ProgramFlow::LineByLine, false, 2, EmissionPath::LineByLine},
        {"pane_that_keeps_blocks", ProgramFlow::KeptBlocks, false, 2, EmissionPath::BandsInTurn},
        {"pane_that_passes_blocks_on", ProgramFlow::PassedBlocks, false, 2,
         EmissionPath::BandsInTurn},
        {"threads", ProgramFlow::CopiedBlocks, true, 1, EmissionPath::BandsAtOnce},
        {"threads_and_kept_blocks", ProgramFlow::KeptBlocks, true, 2, EmissionPath::BandsAtOnce},
        {"longest_line_end_a_block_carries", ProgramFlow::KeptBlocks, true, kLineEndMax,
         EmissionPath::BandsAtOnce},
        {"line_end_too_long_for_a_block", ProgramFlow::KeptBlocks, true, kLineEndMax + 1,
         EmissionPath::LineByLine},
        {"line_end_too_long_in_turn", ProgramFlow::KeptBlocks, false, kLineEndMax + 1,
         EmissionPath::LineByLine},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ChooseEmissionPath(c.flow, c.threads, c.lineEndBytes), c.path) << c.name;
}

}  // namespace
}  // namespace sparkburn
