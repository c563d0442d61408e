#pragma once
// A picture as the run sees it: one bit per pixel, set where the pixel is black.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runports.h"

namespace sparkburn {

// Rows of (width + 63) / 64 words, bit x % 64 of word x / 64 for pixel x; the bits past the
// width stay 0. A new plane is all white. Read-only use is safe from several threads at once.
class BlackPlane final : public SourcePicture {
public:
    BlackPlane() = default;
    // Throws std::bad_alloc when the plane does not fit in memory.
    BlackPlane(int width, int height);

    static std::size_t wordsPerRow(int width) {
        return (static_cast<std::size_t>(width) + 63) / 64;
    }
    // Bytes a plane of that size allocates.
    static std::uint64_t byteSize(std::int64_t width, std::int64_t height) {
        return static_cast<std::uint64_t>((width + 63) / 64) * static_cast<std::uint64_t>(height) *
               8;
    }

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const std::uint64_t* blackRow(int y) const override { return m_words.data() + offset(y); }
    std::uint64_t* row(int y) { return m_words.data() + offset(y); }

    bool operator==(const BlackPlane& other) const {
        return m_width == other.m_width && m_height == other.m_height && m_words == other.m_words;
    }

private:
    std::size_t offset(int y) const { return static_cast<std::size_t>(y) * m_wordsPerRow; }

    int m_width = 0;
    int m_height = 0;
    std::size_t m_wordsPerRow = 0;
    std::vector<std::uint64_t> m_words;
};

// Whether pixel x of a plane row is black.
inline bool IsBlackAt(const std::uint64_t* row, std::int64_t x) {
    return (row[x / 64] >> (x % 64) & 1) != 0;
}

}  // namespace sparkburn
