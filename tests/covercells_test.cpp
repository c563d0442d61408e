// The cells of the cover plan's nudges as its pruning pass uses them: a disc put on in a cell
// can make needless only the sparks of that cell and of the eight beside it, so those and no
// others are looked at again.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "covernudges.h"

namespace sparkburn {
namespace {

// The position of pixel corner (x, y) of a picture `height` pixels high, x and y multiples of 30
// pixels (127 hundredths).
WrittenSpark At(std::int64_t x, std::int64_t y, std::int64_t height) {
    return {static_cast<std::int32_t>(127 * x / 30),
            static_cast<std::int32_t>(127 * (height - y) / 30)};
}

TEST(NudgeCells, AChangeReachesItsCellAndTheEightBesideOnce) {
    constexpr std::int64_t kSide = 4800;  // pixels: a picture of several cells each way
    const SparkDisc disc(SparkFrame::picture(kSide), 400);
    cover::NudgeCells cells(disc, 2, kSide, kSide);
    cells.sort({});
    const std::int64_t side = cells.square(0).side;
    ASSERT_LT(4 * side, kSide);
    const std::int64_t across = (kSide + side - 1) / side;
    const struct {
        std::int64_t x, y;  // pixels, multiples of 30
    } cases[] = {{2 * side + 30, 2 * side + 30}, {0, 0}, {kSide - 30, 30}, {side - 30, side}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        cells.markChanged(At(c.x, c.y, kSide));
        const std::vector<std::uint8_t> near = cells.nearChanges();
        const std::int64_t cx = c.x / side, cy = c.y / side;
        std::int64_t marked = 0;
        for (std::int64_t slot = 0; slot < cells.colour(3).last; ++slot) {
            const cover::NudgeCells::Square cell = cells.square(slot);
            const bool beside =
                std::abs(cell.x / side - cx) <= 1 && std::abs(cell.y / side - cy) <= 1;
            EXPECT_EQ(near[static_cast<std::size_t>(slot)], beside ? 1 : 0)
                << "cell " << cell.x / side << ", " << cell.y / side;
            marked += near[static_cast<std::size_t>(slot)];
        }
        const auto span = [&](std::int64_t k) { return (k > 0) + 1 + (k + 1 < across); };
        EXPECT_EQ(marked, span(cx) * span(cy));
        // the marks are cleared: nothing changed since
        for (const std::uint8_t n : cells.nearChanges()) ASSERT_EQ(n, 0);
    }
}

}  // namespace
}  // namespace sparkburn
