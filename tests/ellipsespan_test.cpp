// EllipseRowSpan against the pixels themselves: a pixel of a width x height box belongs to the
// filled ellipse when its centre lies inside or on the inscribed ellipse, tested pixel by pixel.

#include "ellipsespan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace sparkburn {
namespace {

using Wide = unsigned __int128;

// Whether the centre (u + 0.5, v + 0.5) lies in the ellipse of centre (w / 2, h / 2) and
// semi-axes w / 2, h / 2: ((2u + 1 - w) / w)^2 + ((2v + 1 - h) / h)^2 <= 1, cleared of its
// fractions into exact integers (sides below 2^32 keep each term below 2^128).
bool CentreInside(std::int64_t w, std::int64_t h, std::int64_t u, std::int64_t v) {
    const auto square = [](std::int64_t a) {
        const Wide m = static_cast<Wide>(a < 0 ? -a : a);
        return m * m;
    };
    const Wide across = square(2 * u + 1 - w) * square(h);
    const Wide down = square(2 * v + 1 - h) * square(w);
    const Wide whole = square(w) * square(h);
    return down <= whole && across <= whole - down;
}

std::string Shown(EllipseSpan span) {
    std::ostringstream text;
    text << "{" << span.first << ", " << span.second << "}";
    return text.str();
}

// The span the pixels of row v make: the first and one past the last inside, and every pixel
// between them inside too; "" if they are not one run.
std::string PixelSpan(std::int64_t w, std::int64_t h, std::int64_t v) {
    std::int64_t first = -1, last = -1;
    for (std::int64_t u = 0; u < w; ++u) {
        if (!CentreInside(w, h, u, v)) continue;
        if (first >= 0 && last != u - 1) return "";
        if (first < 0) first = u;
        last = u;
    }
    return first < 0 ? Shown({0, 0}) : Shown({first, last + 1});
}

struct SpanCase {
    const char* name;
    std::int64_t width, height, row;
    EllipseSpan span;
};

// Worked by hand from the centres' distances.
const SpanCase kCases[] = {
    {"one_pixel", 1, 1, 0, {0, 1}},
    {"two_by_two_is_full", 2, 2, 0, {0, 2}},
    {"three_by_three_corner_is_in", 3, 3, 0, {0, 3}},  // its centre sqrt(2) from the middle, < 1.5
    {"four_by_four_top_row", 4, 4, 0, {1, 3}},
    {"four_by_four_second_row", 4, 4, 1, {0, 4}},
    {"five_by_five_top_row", 5, 5, 0, {1, 4}},
    {"five_by_five_middle", 5, 5, 2, {0, 5}},
    {"one_pixel_wide_column", 1, 9, 0, {0, 1}},
    {"one_pixel_high_row", 9, 1, 0, {0, 9}},
    // (0.5 / 1)^2 + (3.5 / 4)^2 > 1: the thin box's top row has no pixel
    {"thin_tall_box_top_row_empty", 2, 8, 0, {0, 0}},
    {"thin_tall_box_second_row", 2, 8, 1, {0, 2}},
    {"wide_flat_box_top_row", 8, 2, 0, {1, 7}},
};

TEST(EllipseRowSpan, WorkedCases) {
    for (const SpanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(EllipseRowSpan(c.width, c.height, c.row)), Shown(c.span));
        EXPECT_EQ(PixelSpan(c.width, c.height, c.row), Shown(c.span)) << "the hand's sum is off";
    }
}

// Every row of every box up to 60 x 60 against its pixels, and the rows nearer the middle
// holding the spans of those farther from it.
TEST(EllipseRowSpan, EveryRowOfSmallBoxes) {
    for (std::int64_t w = 1; w <= 60; ++w) {
        for (std::int64_t h = 1; h <= 60; ++h) {
            EllipseSpan outer{0, 0};
            for (std::int64_t v = 0; v < (h + 1) / 2; ++v) {
                const EllipseSpan span = EllipseRowSpan(w, h, v);
                ASSERT_EQ(Shown(span), PixelSpan(w, h, v)) << w << " x " << h << " row " << v;
                ASSERT_EQ(Shown(EllipseRowSpan(w, h, h - 1 - v)), Shown(span))
                    << w << " x " << h << " row " << v << " and its mirror";
                const bool holds = outer.first == outer.second ||
                                   (span.first <= outer.first && outer.second <= span.second);
                ASSERT_TRUE(holds) << w << " x " << h << " row " << v;
                outer = span;
            }
        }
    }
}

// Boxes too large to walk: the span's edges, the pixel inside each and the one outside it.
TEST(EllipseRowSpan, EdgesOfLargeBoxes) {
    const std::int64_t kLargest = (std::int64_t{1} << 32) - 1;
    const SpanCase boxes[] = {
        {"largest_square_top", kLargest, kLargest, 0, {}},
        {"largest_square_near_top", kLargest, kLargest, 12345, {}},
        {"largest_square_middle", kLargest, kLargest, kLargest / 2, {}},
        // found by search: the estimate of the half-width is one too many here and is walked back
        // (the span is the same either way, the extra unit falling between two centres)
        {"estimate_one_too_wide", kLargest - 2, kLargest, 2147418111, {}},
        {"largest_flat", kLargest, 3, 0, {}},
        {"largest_tall_top", 3, kLargest, 0, {}},
        {"largest_tall_middle", 3, kLargest, kLargest / 2 - 7, {}},
        {"odd_and_even", 1000001, 999998, 17, {}},
        {"board_sized", 23622, 37795, 1, {}},
    };
    for (const SpanCase& c : boxes) {
        SCOPED_TRACE(c.name);
        const auto [first, end] = EllipseRowSpan(c.width, c.height, c.row);
        if (first == end) {
            EXPECT_FALSE(CentreInside(c.width, c.height, c.width / 2, c.row));
            EXPECT_FALSE(CentreInside(c.width, c.height, (c.width - 1) / 2, c.row));
            continue;
        }
        ASSERT_LT(first, end);
        EXPECT_TRUE(CentreInside(c.width, c.height, first, c.row));
        EXPECT_TRUE(CentreInside(c.width, c.height, end - 1, c.row));
        EXPECT_TRUE(first == 0 || !CentreInside(c.width, c.height, first - 1, c.row));
        EXPECT_TRUE(end == c.width || !CentreInside(c.width, c.height, end, c.row));
        // symmetric about the middle column
        EXPECT_EQ(first, c.width - end);
    }
}

}  // namespace
}  // namespace sparkburn
