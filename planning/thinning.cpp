#include "thinning.h"

#include "jobparameters.h"

namespace sparkburn {

namespace {

// Progress of thinning counts anchor columns over the four passes.
constexpr std::int64_t kPasses = 4;

class Remover {
public:
    Remover(const ThinningTarget& target, std::int64_t pass)
        : m_target(target),
          m_done(pass * target.map.width()),
          m_total(kPasses * target.map.width()) {}

    void remove(std::int64_t column, std::int64_t row, std::int64_t anchorColumn) const {
        m_target.map.set(column, row, false);
        m_target.window.preview.setPixel(m_target.pixelOf[column], m_target.pixelOf[row], kGreen);
        m_target.window.pause(RunStage::Thinning, m_done + anchorColumn, m_total);
    }

private:
    const ThinningTarget& m_target;
    std::int64_t m_done;
    std::int64_t m_total;
};

}  // namespace

void ThinRows(const ThinningTarget& target, std::int64_t density) {
    if (density < 2) return;
    const TSparkMap& map = target.map;
    const Remover remover(target, 0);
    for (std::int64_t i = 0; i <= map.width() - 1 - density; ++i)
        for (std::int64_t j = 0; j < map.height(); ++j) {
            if (!map.at(i, j)) continue;
            for (std::int64_t k = i + 1; k <= i + density - 1; ++k)
                if (map.at(k, j) && map.at(k + 1, j)) remover.remove(k, j, i);
        }
}

void ThinColumns(const ThinningTarget& target, std::int64_t density) {
    if (density < 2) return;
    const TSparkMap& map = target.map;
    const Remover remover(target, 1);
    for (std::int64_t i = 0; i < map.width(); ++i)
        for (std::int64_t j = 0; j <= map.height() - 1 - density; ++j) {
            if (!map.at(i, j)) continue;
            for (std::int64_t k = j + 1; k <= j + density - 1; ++k)
                if (map.at(i, k) && map.at(i, k + 1)) remover.remove(i, k, i);
        }
}

void ThinDiagonals(const ThinningTarget& target, std::int64_t spacing) {
    if (spacing < 2) return;
    const TSparkMap& map = target.map;
    const Remover remover(target, 2);
    for (std::int64_t i = 0; i <= map.width() - 1 - spacing; ++i)
        for (std::int64_t j = 0; j <= map.height() - 1 - spacing; ++j) {
            if (!map.at(i, j)) continue;
            for (std::int64_t w = 1; w <= spacing - 1; ++w)
                if (map.at(i + w, j + w) && map.at(i + w + 1, j + w + 1))
                    remover.remove(i + w, j + w, i);
        }
}

void ThinAntiDiagonals(const ThinningTarget& target, std::int64_t spacing) {
    if (spacing < 2) return;
    const TSparkMap& map = target.map;
    const Remover remover(target, 3);
    // Anchors go towards growing columns while removals go towards falling ones, so this pass
    // thins less than the diagonal one; that is the intended order.
    for (std::int64_t i = spacing; i <= map.width() - 1; ++i)
        for (std::int64_t j = 0; j <= map.height() - 1 - spacing; ++j) {
            if (!map.at(i, j)) continue;
            for (std::int64_t w = 1; w <= spacing - 1; ++w)
                if (map.at(i - w, j + w) && map.at(i - w - 1, j + w + 1))
                    remover.remove(i - w, j + w, i);
        }
}

void ThinSparkMap(const ThinningTarget& target, std::int32_t density) {
    ThinRows(target, density);
    ThinColumns(target, density);
    const std::int64_t spacing = DiagonalSpacing(density);
    ThinDiagonals(target, spacing);
    ThinAntiDiagonals(target, spacing);
}

}  // namespace sparkburn
