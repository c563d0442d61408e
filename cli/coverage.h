#pragma once
// What the sparks leave unburned: the share of the picture's black pixels that lie under some
// spark's disc, measured from the discs the run draws. Where a gap of the black area is
// narrower than the spot, no spot fits and the copper there stays.

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "runports.h"
#include "workers.h"

namespace sparkburn {

// A black pixel that no disc covers, in the --uncovered picture: none of the preview's colours.
inline constexpr Rgb kUncovered = 0xFF00FF;  // magenta

// Keeps the discs of a run's emission, in the order drawn, and passes all drawing on to the
// canvas that shows the preview. Over a canvas that keeps nothing it says so, so the run still
// leaves out the rest of its drawing, and takes only the discs.
class DiscRecorder final : public PreviewCanvas {
public:
    struct Corner {
        std::int32_t left;
        std::int32_t top;
    };

    explicit DiscRecorder(PreviewCanvas& shown) : m_shown(shown) {}
    void setBrush(Rgb colour) override { m_shown.setBrush(colour); }
    void fillRect(int left, int top, int right, int bottom) override {
        m_shown.fillRect(left, top, right, bottom);
    }
    void setPixel(int x, int y, Rgb colour) override { m_shown.setPixel(x, y, colour); }
    void ellipse(int left, int top, int right, int bottom) override;
    bool isNull() const override { return m_shown.isNull(); }
    bool takesDiscs() const override { return true; }
    // A corner a disc, room for all of them made when they are expected.
    std::uint64_t bytesToKeep(std::uint64_t discs) const override {
        return sizeof(Corner) * discs + m_shown.bytesToKeep(discs);
    }
    void expectDiscs(std::uint64_t discs) override {
        m_corners.reserve(m_corners.size() + discs);
        m_shown.expectDiscs(discs);
    }

    // Every disc of a run has the same box: the spot's.
    std::int64_t boxWidth() const { return m_boxWidth; }
    std::int64_t boxHeight() const { return m_boxHeight; }
    const std::vector<Corner>& corners() const { return m_corners; }

private:
    PreviewCanvas& m_shown;
    std::int64_t m_boxWidth = 0;
    std::int64_t m_boxHeight = 0;
    std::vector<Corner> m_corners;
};

struct Coverage {
    std::int64_t black = 0;    // black pixels of the picture
    std::int64_t covered = 0;  // of those, the ones inside some disc
};

// A pixel is covered when the preview paints it as part of a disc (its centre inside or on the
// disc's ellipse). When `uncovered` is given it holds the picture (Format_RGB32, the source's
// size) and gets every black pixel that no disc covers in kUncovered. Bands of rows are spread over
// `workers` when given; null, or one job, keeps it all on the calling thread.
Coverage MeasureCoverage(const SourcePicture& source, const DiscRecorder& discs, QImage* uncovered,
                         Workers* workers);

// "Covered 87.2 % of the black area (1234 of 1415 pixels)". 100.0 % only when every black pixel
// is covered, 0.0 % only when none is.
std::string CoverageText(const Coverage& coverage);

}  // namespace sparkburn
