// MoveRecorder against the plain sum: a list of moves is split into stretches, the first made on
// a MachineTimeEstimator, each later one taken by a recorder of its own (as a band written on
// another thread is) and replayed in order; the clock must end with the sum of every move's time
// taken one after the other from the start, bit for bit, and where the last move left it.

#include "machinetime.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sparkburn {
namespace {

// One word of the program: a feed (F, mm/min), a move in X and Y or a move in Z (mm).
struct Word {
    enum Kind { kFeed, kXY, kZ } kind;
    double a = 0;
    double b = 0;
};

Word F(double feed) { return {Word::kFeed, feed, 0}; }
Word XY(double x, double y) { return {Word::kXY, x, y}; }
Word Z(double z) { return {Word::kZ, z, 0}; }

// The time of the moves the plain way: from (0, 0, 10), each move's length over the last feed,
// summed in order; a move before any feed is counted apart.
MachineTimeEstimate PlainTime(const std::vector<Word>& words) {
    MachineTimeEstimate estimate;
    double x = 0, y = 0, z = 10, feed = 0;
    for (const Word& word : words) {
        if (word.kind == Word::kFeed) {
            feed = word.a;
            continue;
        }
        const double toX = word.kind == Word::kXY ? word.a : x;
        const double toY = word.kind == Word::kXY ? word.b : y;
        const double toZ = word.kind == Word::kZ ? word.a : z;
        const double distance =
            std::sqrt((toX - x) * (toX - x) + (toY - y) * (toY - y) + (toZ - z) * (toZ - z));
        x = toX, y = toY, z = toZ;
        if (distance == 0) continue;
        if (feed <= 0) {
            ++estimate.movesWithoutFeed;
            continue;
        }
        estimate.seconds += distance / feed * 60;
    }
    return estimate;
}

template <class Clock>
void Make(Clock& clock, const Word& word) {
    if (word.kind == Word::kFeed) clock.setFeed(word.a);
    if (word.kind == Word::kXY) clock.moveXYTo(word.a, word.b);
    if (word.kind == Word::kZ) clock.moveZTo(word.a);
}

// The words made on a clock up to the first cut, each stretch from a cut to the next (or to
// `tail`) taken by a recorder and replayed, and the words from `tail` on made on the clock again.
MachineTimeEstimate SplitTime(const std::vector<Word>& words, const std::vector<std::size_t>& cuts,
                              std::size_t tail) {
    MachineTimeEstimator clock;
    clock.setPosition(0, 0, 10);
    std::size_t at = 0;
    for (; at < (cuts.empty() ? tail : cuts.front()); ++at) Make(clock, words[at]);
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        const std::size_t end = c + 1 < cuts.size() ? cuts[c + 1] : tail;
        MoveRecorder recorder;
        recorder.reserve(end - at);
        for (; at < end; ++at) Make(recorder, words[at]);
        clock.replay(recorder);
    }
    for (; at < words.size(); ++at) Make(clock, words[at]);
    return clock.estimate();
}

// A band's sparks: a move at F4800, a plunge and a lift at F100, the plunge 0.0003 lower each time.
std::vector<Word> Sparks(int count, double x0, double y) {
    std::vector<Word> words;
    double level = 10;
    for (int i = 0; i < count; ++i) {
        level -= 0.0003;
        words.insert(words.end(),
                     {F(4800), XY(x0 + 0.1 * (i % 7), y), F(100), Z(level), Z(level + 0.5)});
    }
    return words;
}

std::vector<Word> Joined(std::vector<Word> first, const std::vector<Word>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct SplitCase {
    const char* name;
    std::vector<Word> words;
    std::vector<std::size_t> cuts;  // where each recorded stretch starts
};

const std::vector<Word> kBand = Sparks(300, 1.0, 2.5);

const SplitCase kCases[] = {
    {"one_band_recorded_whole", kBand, {0}},
    {"bands_of_every_size", kBand, {0, 5, 6, 11, 200, 201, 700}},
    {"cut_inside_a_spark", kBand, {1, 3, 4, 902}},
    // more than 64 moves of three kinds: the repeats' bits cross a word
    {"repeats_over_words", Sparks(1000, 0.5, 0.5), {17, 2000}},
    {"stretch_opens_with_z", {F(100), Z(9), F(4800), XY(1, 1), Z(9), XY(2, 3)}, {0}},
    {"stretch_opens_with_xy", {F(4800), XY(3, 4), F(100), Z(8), XY(3, 4), Z(7)}, {0}},
    {"stretch_of_z_moves_only", {F(4800), XY(1, 1), F(100), Z(9), Z(8), Z(8.5), XY(2, 2)}, {2, 6}},
    {"stretch_of_xy_moves_only",
     {F(100), Z(9), F(4800), XY(1, 1), XY(2, 1), XY(2, 2), Z(8)},
     {2, 6}},
    {"zero_moves", {F(4800), XY(0, 0), XY(1, 0), XY(1, 0), F(100), Z(10), Z(10)}, {0, 3, 5}},
    {"moves_before_any_feed", {XY(1, 1), Z(9), XY(2, 2), F(4800), XY(3, 3), Z(8)}, {0, 2}},
    {"feed_given_before_the_stretch", {F(4800), XY(1, 1), Z(9), XY(5, 1), Z(4)}, {1}},
    {"feed_given_only_late_in_the_stretch", {F(4800), XY(1, 1), Z(9), XY(5, 1), F(100), Z(4)}, {1}},
    {"empty_stretches", Joined(kBand, {}), {0, 0, 400, 400, 1500}},
    {"diagonal_moves",
     {F(100), Z(5), F(4800), XY(3, 4), XY(-1e-300, 7), XY(1e300, 1e300), Z(-1)},
     {3}},
};

TEST(MoveRecorder, ReplayedStretchesSumAsTheMovesInOrder) {
    for (const SplitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // one more move made on the clock after the last stretch: the position and feed it left
        const std::vector<Word> words = Joined(c.words, {XY(0.25, 0.75), Z(3)});
        const MachineTimeEstimate plain = PlainTime(words);
        const MachineTimeEstimate split = SplitTime(words, c.cuts, c.words.size());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(split.seconds),
                  std::bit_cast<std::uint64_t>(plain.seconds))
            << split.seconds << " s against " << plain.seconds << " s";
        EXPECT_EQ(split.movesWithoutFeed, plain.movesWithoutFeed);
    }
}

// One stretch recorded from every word of a band on, and one of every length from the start:
// wherever the cuts fall (before a feed, between a move and its feed), the same sum.
TEST(MoveRecorder, EveryCutOfABand) {
    const std::vector<Word> words = Joined(Sparks(40, 2.0, 1.0), {XY(0.25, 0.75), Z(3)});
    const MachineTimeEstimate plain = PlainTime(words);
    for (std::size_t cut = 0; cut <= words.size(); ++cut) {
        const MachineTimeEstimate fromCut = SplitTime(words, {cut}, words.size());
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fromCut.seconds),
                  std::bit_cast<std::uint64_t>(plain.seconds))
            << "recorded from word " << cut;
        const MachineTimeEstimate split = SplitTime(words, {0}, cut);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(split.seconds),
                  std::bit_cast<std::uint64_t>(plain.seconds))
            << "recorded up to word " << cut;
    }
}

}  // namespace
}  // namespace sparkburn
