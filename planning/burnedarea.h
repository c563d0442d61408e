#pragma once
// The area a program burns, by the disc each spark burns around its written position, and what
// it leaves of the black.

#include <cstdint>
#include <vector>

#include "blackplane.h"
#include "runports.h"
#include "sparkdisc.h"

namespace sparkburn {

class Workers;

// A plane of the picture's size with every pixel some spark's disc reaches set, and how many
// sparks reach a white pixel of the picture (pixels outside it are neither).
struct BurnedArea {
    BlackPlane burned;
    std::int64_t sparksOnWhite = 0;
};

// The discs of the sparks' phases made on `workers` when given; the same area on any number.
BurnedArea BurnSparks(const SourcePicture& source, const SparkDisc& disc,
                      const std::vector<WrittenSpark>& sparks, Workers* workers = nullptr);

struct BurnCount {
    std::int64_t black = 0;    // black pixels of the picture
    std::int64_t covered = 0;  // of those, the ones burned
    std::int64_t white = 0;    // white pixels burned
};

// Counts the black and white pixels of `burned`, and of `also` too when given (two programs on
// one board).
BurnCount CountBurned(const SourcePicture& source, const BlackPlane& burned,
                      const BlackPlane* also = nullptr);

// Bytes BurnSparks allocates at most for a picture of that size and these sparks.
std::uint64_t BurnedAreaBytes(int width, int height, const SparkDisc& disc, std::size_t sparks);

}  // namespace sparkburn
