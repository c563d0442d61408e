#pragma once
// Which sparks of the cover plan stayed between two rounds of nudges and which changed, found
// without sorting: a round starts with the list the last one left after pruning (which keeps the
// order of the sparks it keeps), swaps (a spark in another's place) and the greedy (sparks added
// at the end), so the two lists are walked side by side.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sparkdisc.h"

namespace sparkburn {

// Walks the `wasCount` sparks wasAt(0), wasAt(1), ... and `now` side by side: calls kept(i, j)
// for a spark now[i] matched with wasAt(j), the same position, i and j rising from call to
// call; gone(j) for every spark of the first list and added(i) for every spark of `now` left
// unmatched, each once. Whatever the lists, the sparks left unmatched include every position
// one list has more often than the other.
//
// The next spark of `now` is looked for a few places on in the first list (those between are
// gone), 16 places at first and twice as far after each miss in a row; a miss is taken as a
// spark gone and one new in its place. On lists made as above from sparks on different
// positions, where fewer than 16 in a row are gone, it leaves unmatched just the sparks that
// changed; a longer run gone costs a few more. It compares at most 32 times a spark of the two
// lists and then takes the rest of both as changed: cost in proportion to the lists, whatever
// they hold.
template <class WasAt, class Kept, class Gone, class Added>
void WalkChanges(std::size_t wasCount, WasAt wasAt, const std::vector<WrittenSpark>& now, Kept kept,
                 Gone gone, Added added) {
    constexpr std::size_t kFirstAhead = 16;
    std::size_t left = 32 * (wasCount + now.size());  // comparisons the walk may still make
    std::size_t ahead = kFirstAhead;
    std::size_t j = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const std::size_t end = j + std::min({ahead, wasCount - j, left});
        std::size_t k = j;
        while (k < end && !(wasAt(k) == now[i])) ++k;
        left -= k - j;
        if (k == end) {
            added(i);
            if (j < wasCount) gone(j++);
            ahead = std::min(2 * ahead, wasCount + 1);
            continue;
        }
        for (; j < k; ++j) gone(j);
        kept(i, j++);
        ahead = kFirstAhead;
    }
    for (; j < wasCount; ++j) gone(j);
}

}  // namespace sparkburn
