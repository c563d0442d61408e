// The walk that finds which sparks stayed between two rounds of nudges, against the plain way:
// both lists sorted and the positions counted.

#include "sparkchanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace sparkburn {
namespace {

struct Walked {
    std::vector<std::pair<std::size_t, std::size_t>> kept;  // (i, j)
    std::vector<std::size_t> gone;
    std::vector<std::size_t> added;
};

Walked Walk(const std::vector<WrittenSpark>& was, const std::vector<WrittenSpark>& now) {
    Walked w;
    WalkChanges(
        was.size(), [&](std::size_t j) { return was[j]; }, now,
        [&](std::size_t i, std::size_t j) { w.kept.emplace_back(i, j); },
        [&](std::size_t j) { w.gone.push_back(j); }, [&](std::size_t i) { w.added.push_back(i); });
    return w;
}

// What the walk must hold whatever the lists: pairs of the same position, both places rising,
// every other place of each list reported once, and so every position one list has more often
// than the other among those reported. Empty when it holds.
std::string Fault(const std::vector<WrittenSpark>& was, const std::vector<WrittenSpark>& now,
                  const Walked& w) {
    std::vector<int> wasSeen(was.size()), nowSeen(now.size());
    for (std::size_t p = 0; p < w.kept.size(); ++p) {
        const auto [i, j] = w.kept[p];
        if (i >= now.size() || j >= was.size()) return "a pair beyond the lists";
        if (!(now[i] == was[j])) return "a pair of two positions";
        if (p > 0 && (i <= w.kept[p - 1].first || j <= w.kept[p - 1].second))
            return "pairs out of order";
        ++nowSeen[i];
        ++wasSeen[j];
    }
    for (const std::size_t j : w.gone)
        if (j >= was.size() || wasSeen[j]++ > 0) return "a spark gone twice or also kept";
    for (const std::size_t i : w.added)
        if (i >= now.size() || nowSeen[i]++ > 0) return "a spark added twice or also kept";
    if (std::count(wasSeen.begin(), wasSeen.end(), 1) != std::ptrdiff_t(was.size()) ||
        std::count(nowSeen.begin(), nowSeen.end(), 1) != std::ptrdiff_t(now.size()))
        return "a spark neither kept nor reported";
    return {};
}

// The sparks two lists have in common, counted with their multiplicities: the most pairs a
// walk can keep.
std::size_t Common(const std::vector<WrittenSpark>& was, const std::vector<WrittenSpark>& now) {
    std::map<std::pair<int, int>, long> count;
    for (const WrittenSpark s : was) ++count[{s.x, s.y}];
    std::size_t common = 0;
    for (const WrittenSpark s : now)
        if (count[{s.x, s.y}]-- > 0) ++common;
    return common;
}

std::vector<WrittenSpark> Row(int first, int count) {
    std::vector<WrittenSpark> row;
    for (int k = 0; k < count; ++k) row.push_back({first + k, 7 * (first + k) % 13});
    return row;
}

// A list as pruning, swaps and the greedy make it: every `dropEvery`-th spark dropped in runs of
// `run`, every `swapEvery`-th replaced by a new position, `added` new ones at the end.
std::vector<WrittenSpark> Edited(const std::vector<WrittenSpark>& was, std::size_t dropEvery,
                                 std::size_t run, std::size_t swapEvery, int added) {
    std::vector<WrittenSpark> now;
    int fresh = 1000000;
    for (std::size_t j = 0; j < was.size(); ++j) {
        if (dropEvery != 0 && j % dropEvery < run) continue;
        now.push_back(swapEvery != 0 && j % swapEvery == swapEvery - 1 ? WrittenSpark{fresh++, 1}
                                                                       : was[j]);
    }
    for (int k = 0; k < added; ++k) now.push_back({fresh++, 2});
    return now;
}

TEST(WalkChanges, KeepsWhatStayedAndReportsTheRestOnce) {
    const std::vector<WrittenSpark> plan = Row(0, 400);
    struct Case {
        const char* name;
        std::vector<WrittenSpark> was;
        std::vector<WrittenSpark> now;
        std::size_t missed;  // pairs the plain way keeps and the walk may not, at most
    };
    const Case kCases[] = {
        {"both_empty", {}, {}, 0},
        {"all_new", {}, Row(5, 9), 0},
        {"all_gone", Row(5, 9), {}, 0},
        {"the_same", plan, plan, 0},
        {"pruned_one_in_seven", plan, Edited(plan, 7, 1, 0, 0), 0},
        {"pruned_runs_of_15", plan, Edited(plan, 40, 15, 0, 0), 0},
        {"swapped_one_in_five", plan, Edited(plan, 0, 0, 5, 0), 0},
        {"swapped_two_in_a_row", plan,
         [&] {
             std::vector<WrittenSpark> now = plan;
             now[100] = {-1, 0};
             now[101] = {-2, 0};
             return now;
         }(),
         0},
        {"added_at_the_end", plan, Edited(plan, 0, 0, 0, 30), 0},
        {"all_three", plan, Edited(plan, 11, 3, 6, 12), 0},
        {"the_last_ones_gone_and_new_ones", plan, Edited(Row(0, 300), 0, 0, 0, 50), 0},
        // a few misses: how far it looks doubles from 16 until it passes the run
        {"a_run_of_300_gone", plan, Edited(plan, 400, 300, 0, 0), 5},
        {"two_on_one_position", {{1, 1}, {1, 1}, {2, 2}}, {{1, 1}, {2, 2}, {1, 1}}, 1},
        {"every_one_new", Row(0, 200), Row(1000, 200), 0},
        {"in_another_order", Row(0, 200),
         [] {
             std::vector<WrittenSpark> reversed = Row(0, 200);
             std::reverse(reversed.begin(), reversed.end());
             return reversed;
         }(),
         199},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Walked w = Walk(c.was, c.now);
        EXPECT_EQ(Fault(c.was, c.now, w), "");
        EXPECT_LE(w.kept.size(), Common(c.was, c.now));
        EXPECT_GE(w.kept.size() + c.missed, Common(c.was, c.now)) << "more pairs missed";
    }
}

// Random lists edited the way the plan's rounds edit them, and random lists unrelated: the walk
// holds its rules on all, and on the edited ones with short runs gone keeps every pair.
TEST(WalkChanges, AgreesWithThePlainWayOnRandomLists) {
    std::mt19937 random(16);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        std::uniform_int_distribution<int> position(0, trial % 3 == 0 ? 20 : 100000);
        std::vector<WrittenSpark> was(std::uniform_int_distribution<std::size_t>(0, 3000)(random));
        for (WrittenSpark& s : was) s = {position(random), position(random)};
        const bool edited = trial % 2 == 0;
        std::vector<WrittenSpark> now = was;
        if (edited) {
            now.clear();
            std::uniform_int_distribution<int> what(0, 99);
            for (std::size_t j = 0; j < was.size(); ++j) {
                const int roll = what(random);
                if (roll < 10) j += static_cast<std::size_t>(roll) + 1;  // 1 to 10 gone
                if (j >= was.size()) break;
                if (roll >= 10 && roll < 13)
                    now.push_back({200000 + trial, static_cast<int>(j)});  // swapped in
                else
                    now.push_back(was[j]);
            }
            for (int k = what(random); k > 0; --k) now.push_back({300000 + k, trial});
        } else {
            now.resize(std::uniform_int_distribution<std::size_t>(0, 3000)(random));
            for (WrittenSpark& s : now) s = {position(random), position(random)};
        }
        const Walked w = Walk(was, now);
        EXPECT_EQ(Fault(was, now, w), "");
        if (edited && trial % 3 != 0) {
            EXPECT_EQ(w.kept.size(), Common(was, now));
        }
    }
}

}  // namespace
}  // namespace sparkburn
