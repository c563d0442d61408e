#pragma once
// The spark map: one flag per grid point, true where a spark will be burnt.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sparkburn {

// Addressed as map[column][row] through at(column, row): columns left to right (x), rows top to
// bottom (y). Stored row by row, one byte per point, because sampling, emission and marking all
// walk rows and emission must scan fast. A new map is all false, unless made Unset.
class TSparkMap {
public:
    TSparkMap() = default;
    // Throws std::bad_alloc when the points do not fit in memory.
    TSparkMap(std::int32_t width, std::int32_t height);
    // A map whose points hold anything until written, for a caller that writes every one before
    // any is read: the pages are then touched once, by the writer.
    static TSparkMap unset(std::int32_t width, std::int32_t height);

    TSparkMap(const TSparkMap& other);
    TSparkMap& operator=(const TSparkMap& other);
    TSparkMap(TSparkMap&&) noexcept = default;
    TSparkMap& operator=(TSparkMap&&) noexcept = default;
    ~TSparkMap() = default;

    // Bytes a map of that size allocates; both sizes are at most 2^31 - 1, so it cannot wrap.
    static std::uint64_t byteSize(std::int64_t width, std::int64_t height) {
        return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    }

    std::int32_t width() const { return m_width; }    // GridWidth
    std::int32_t height() const { return m_height; }  // GridHeight

    bool at(std::int64_t column, std::int64_t row) const {
        return m_points[index(column, row)] != 0;
    }
    void set(std::int64_t column, std::int64_t row, bool value) {
        m_points[index(column, row)] = value ? 1 : 0;
    }

    // The width() flags of one row, 0 or 1 each.
    const std::uint8_t* rowPoints(std::int64_t row) const { return m_points.get() + index(0, row); }
    // The set points of one row.
    std::int64_t rowSparks(std::int64_t row) const;
    std::uint8_t* rowPoints(std::int64_t row) { return m_points.get() + index(0, row); }

    bool operator==(const TSparkMap& other) const;

private:
    std::size_t index(std::int64_t column, std::int64_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(column);
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::unique_ptr<std::uint8_t[]> m_points;
};

}  // namespace sparkburn
