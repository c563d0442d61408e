#pragma once
// The improvements after the greedy that keep the discs over each pixel (a byte a pixel,
// `counts`): the pruning pass, which drops the sparks others cover, and the swaps, which put the
// best candidate in the place of the spark that burns least alone; with the bound on those
// counts (OverlapBound) and the bytes the improvements' lists hold (ImprovementBytes).

#include <cstdint>
#include <vector>

#include "covernudges.h"
#include "coverplanner.h"
#include "gainbuckets.h"
#include "workers.h"

namespace sparkburn::cover {

// Rounds of swaps at most: on the example board at minimum gain 1 and 59712 sparks they make
// 716, 824 and 403 swaps, for 0.15 % more of its black in all; the later ones find less.
inline constexpr int kSwapRounds = 3;

// The most discs that may cover one pixel: candidates within the disc's reach of it.
std::int64_t OverlapBound(const SparkDisc& disc, std::int64_t step);

// With the budget spent: while the best candidate burns more than the spark that burns least
// alone, the one takes the other's place (the plan burns more each time, so this ends). Sparks
// are tried from the one that burns least alone; how many were replaced. `counts` holds the
// discs over each pixel and is kept so; the cells of the sparks put in are marked changed.
std::int64_t Swap(Planner& planner, GainBuckets& buckets, std::int64_t least, NudgeCells& cells,
                  std::vector<WrittenSpark>& sparks, std::vector<std::uint8_t>& counts);

// Bytes the improvements after the greedy hold besides the planner, the buckets, the sparks,
// the discs over each pixel and the clock's tiles, for `sparks` sparks: every list of a spark
// at once, each in its own buffer (the looks and the next round's while they are carried, 12
// bytes a spark each; a swap round's figures and order, 16; a pruning round's marks, 1; the
// cells of the nudges, which the pruning's rounds sort their sparks into too).
std::uint64_t ImprovementBytes(std::int64_t width, std::int64_t height, std::uint64_t sparks);

// Drops the sparks whose every pixel others burn too; how many. The sparks go cell by cell
// (the nudges' cells, which depend on the spot alone), in a cell the last taken (which burned
// least) first, so that a cell's counts and planes stay at hand and a colour's cells go on the
// threads: the same drops on any number of jobs. `counts` has a byte a pixel and holds the discs
// of the first `counted` sparks; the others' are added first, cell by cell too, and then it
// holds the discs of all that are kept. Every spark kept has a pixel that it alone burns when it
// is looked at, and drops after it only lower the counts, so none is left that others cover;
// it keeps that pixel until a disc is put on there, so a later round looks only at the cells
// beside those marked changed (by the sparks added, swapped in or nudged since).
std::int64_t Prune(const Planner& planner, std::vector<WrittenSpark>& sparks,
                   std::vector<std::uint8_t>& counts, std::size_t& counted, NudgeCells& cells,
                   Workers* workers);

}  // namespace sparkburn::cover
