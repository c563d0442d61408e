#pragma once
// The greedy's buckets of candidates by their last known gains (class GainBuckets): a header of
// its own, since its takes and puts are inlined into the greedy's and the swaps' loops.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "coverplanner.h"
#include "workers.h"

namespace sparkburn::cover {

// Candidates in buckets of their last known gain, last in first out, and the buckets by stripes
// of 2^k entries: the feasible candidates in the lattice's order, so a stripe is a band of its
// rows. Of the candidates in the highest bucket, those of the first stripe go first: the greedy
// works down the picture a band at a time rather than all over it. A bucket's candidates lie in
// blocks of a cache line, 14 to a block, so that a take reads the line the next takes read too,
// whatever stripes the greedy visited since: walked as a list of single entries, most gains
// cost a read from memory once the picture's entries no longer fit in the caches, and the cost
// grew faster than the area. A stripe's blocks come from a region of its own, so that the
// stripes fill on any thread, each its own, in the same way.
class GainBuckets {
public:
    static constexpr std::int32_t kPerBlock = 14;

    // For `entries` candidates whose first gains are `least` to `most`; `largest` bounds every
    // gain.
    GainBuckets(std::int64_t largest, std::int64_t entries, std::int64_t least, std::int64_t most)
        : m_levels(largest + 1),
          m_shift(stripeShift(largest, entries)),
          m_entries(entries),
          m_heads(heads(largest, entries), -1),
          m_counts(static_cast<std::size_t>(m_levels), 0),
          m_stripes(stripes(entries, m_shift)),
          m_blocks(blocks(largest, entries, least, most)) {
        std::int64_t first = 0;
        for (std::size_t s = 0; s < m_stripes.size(); ++s) {
            m_stripes[s].first = static_cast<std::int32_t>(first);
            first += regionOf(static_cast<std::int64_t>(s), least, most);
        }
    }
    // The bytes of buckets for so many entries, each buffer with the allocator's slack.
    static std::uint64_t bytes(std::int64_t largest, std::int64_t entries, std::int64_t least,
                               std::int64_t most) {
        const auto stripeCount =
            static_cast<std::uint64_t>(entries >> stripeShift(largest, entries)) + 1;
        return Held(4 * heads(largest, entries)) +
               Held(8 * static_cast<std::uint64_t>(largest + 1)) +
               Held(sizeof(Stripe) * stripeCount) +
               Held(sizeof(Block) * blocks(largest, entries, least, most));
    }
    // Whether the blocks of so many entries can be counted: fewer than 2^31.
    static bool countable(std::int64_t largest, std::int64_t entries, std::int64_t least,
                          std::int64_t most) {
        return blocks(largest, entries, least, most) < (std::uint64_t{1} << 31);
    }

    std::int64_t stripeCount() const { return static_cast<std::int64_t>(m_stripes.size()); }
    // The entries of a stripe, [first, last).
    Range entriesOf(std::int64_t stripe) const {
        return {stripe << m_shift, std::min((stripe + 1) << m_shift, m_entries)};
    }
    // Puts a stripe's candidate in the bucket of its first gain; a stripe's candidates in the
    // order of their entries, each stripe from one thread at a time. Then settle, once.
    void fill(std::int64_t stripe, std::int64_t index, std::int64_t gain) {
        push(stripe, static_cast<std::int32_t>(index), gain);
    }
    // The counts of the buckets after the fill.
    void settle() {
        for (std::int64_t s = 0; s < stripeCount(); ++s)
            for (std::int64_t gain = 0; gain < m_levels; ++gain)
                for (std::int32_t b = m_heads[at(s, gain)]; b >= 0;
                     b = m_blocks[std::size_t(b)].below)
                    m_counts[std::size_t(gain)] += m_blocks[std::size_t(b)].count;
        m_top = m_levels - 1;
        m_stripe = 0;
        anyAbove(0);
    }
    // The candidate last taken back into the bucket of `gain`, below the gain it was taken at.
    void putBack(std::int64_t gain) {
        push(m_takenStripe, m_taken, gain);
        ++m_counts[std::size_t(gain)];
        if (gain > m_top) {
            m_top = gain;
            m_stripe = 0;
        } else if (gain == m_top) {
            m_stripe = std::min(m_stripe, m_takenStripe);
        }
    }
    // The highest bucket's candidate, of its first stripe that has one, the last put there,
    // taken out; -1 when every bucket from `least` up is empty.
    std::int64_t take(std::int64_t least, std::int64_t& gain) {
        if (!anyAbove(least - 1)) return -1;
        while (m_heads[at(m_stripe, m_top)] < 0) ++m_stripe;  // no stripe before has one
        std::int32_t& head = m_heads[at(m_stripe, m_top)];
        Block& block = m_blocks[std::size_t(head)];
        m_taken = block.candidates[--block.count];
        m_takenStripe = m_stripe;
        const std::int32_t below = block.below;
        if (below >= 0) __builtin_prefetch(&m_blocks[std::size_t(below)]);
        if (block.count == 0) {
            release(m_stripe, head);
            head = below;
        }
        --m_counts[std::size_t(m_top)];
        gain = m_top;
        return m_taken;
    }
    // The candidate the next take of the highest bucket gives, if it is of the same stripe; -1
    // when none.
    std::int64_t nextIndex() const {
        const std::int32_t head = m_heads[at(m_stripe, m_top)];
        if (head < 0) return -1;
        const Block& block = m_blocks[std::size_t(head)];
        return block.candidates[block.count - 1];
    }
    // Whether some candidate's last known gain is above `gain`.
    bool anyAbove(std::int64_t gain) {
        while (m_top > gain && m_counts[std::size_t(m_top)] == 0) {
            --m_top;
            m_stripe = 0;
        }
        return m_top > gain;
    }

private:
    // A cache line where the allocator aligns the blocks to its huge pages, as it does every
    // buffer of 2 MiB or more (no alignas: the over-aligned operator new would bypass it).
    struct Block {
        std::int32_t candidates[kPerBlock];
        std::int32_t count;  // of candidates in it
        std::int32_t below;  // the next block of its bucket, or of its stripe's free ones; -1 none
    };
    static_assert(sizeof(Block) == 64);
    struct Stripe {
        std::int32_t first = 0;  // its region's first block
        std::int32_t used = 0;   // blocks of the region handed out
        std::int32_t free = -1;  // blocks given back, a list through `below`
    };

    // Entries of 2^15 to a stripe (a band of about 20 lattice rows on the example board), or
    // more, so that the heads of every stripe's buckets take at most 16 MiB.
    static int stripeShift(std::int64_t largest, std::int64_t entries) {
        int shift = 15;
        while (((entries >> shift) + 1) * (largest + 1) > (std::int64_t{1} << 22)) ++shift;
        return shift;
    }
    static std::size_t heads(std::int64_t largest, std::int64_t entries) {
        return static_cast<std::size_t>(((entries >> stripeShift(largest, entries)) + 1) *
                                        (largest + 1));
    }
    static std::size_t stripes(std::int64_t entries, int shift) {
        return static_cast<std::size_t>((entries >> shift) + 1);
    }
    // The blocks a stripe's buckets may hold at once: its candidates fill all of a bucket's
    // blocks but the head, and a bucket holds some only from `least` to `most`.
    static std::int64_t regionOf(std::int64_t entries, int shift, std::int64_t stripe,
                                 std::int64_t least, std::int64_t most) {
        const std::int64_t in =
            std::max<std::int64_t>(std::min((stripe + 1) << shift, entries) - (stripe << shift), 0);
        return in / kPerBlock + std::min(std::max<std::int64_t>(most - least + 1, 0), in) + 1;
    }
    std::int64_t regionOf(std::int64_t stripe, std::int64_t least, std::int64_t most) const {
        return regionOf(m_entries, m_shift, stripe, least, most);
    }
    static std::uint64_t blocks(std::int64_t largest, std::int64_t entries, std::int64_t least,
                                std::int64_t most) {
        const int shift = stripeShift(largest, entries);
        std::uint64_t total = 0;
        for (std::int64_t s = 0; s <= entries >> shift; ++s)
            total += static_cast<std::uint64_t>(regionOf(entries, shift, s, least, most));
        return total;
    }
    std::size_t at(std::int64_t stripe, std::int64_t gain) const {
        return static_cast<std::size_t>(stripe * m_levels + gain);
    }
    void push(std::int64_t stripe, std::int32_t candidate, std::int64_t gain) {
        std::int32_t& head = m_heads[at(stripe, gain)];
        if (head < 0 || m_blocks[std::size_t(head)].count == kPerBlock) {
            const std::int32_t fresh = acquire(stripe);
            m_blocks[std::size_t(fresh)].count = 0;
            m_blocks[std::size_t(fresh)].below = head;
            head = fresh;
        }
        Block& block = m_blocks[std::size_t(head)];
        block.candidates[block.count++] = candidate;
    }
    std::int32_t acquire(std::int64_t stripe) {
        Stripe& s = m_stripes[std::size_t(stripe)];
        if (s.free >= 0) {
            const std::int32_t block = s.free;
            s.free = m_blocks[std::size_t(block)].below;
            return block;
        }
        assert(static_cast<std::size_t>(s.first + s.used) <
               (stripe + 1 < stripeCount() ? std::size_t(m_stripes[std::size_t(stripe) + 1].first)
                                           : m_blocks.size()));
        return s.first + s.used++;  // never past the region: see regionOf
    }
    void release(std::int64_t stripe, std::int32_t block) {
        Stripe& s = m_stripes[std::size_t(stripe)];
        m_blocks[std::size_t(block)].below = s.free;
        s.free = block;
    }

    std::int64_t m_levels;
    int m_shift;
    std::int64_t m_entries;
    std::vector<std::int32_t> m_heads;   // stripe by stripe, the head block of each gain's bucket
    std::vector<std::int64_t> m_counts;  // candidates of each gain, over all stripes
    std::vector<Stripe> m_stripes;
    std::vector<Block> m_blocks;
    std::int64_t m_top = 0;     // no bucket above holds a candidate
    std::int64_t m_stripe = 0;  // no stripe before holds a candidate in the top bucket
    std::int32_t m_taken = -1;  // the candidate last taken, and its stripe
    std::int64_t m_takenStripe = 0;
};

}  // namespace sparkburn::cover
