#pragma once
// The text of the program pane: the bytes of its lines (UTF-8) in large blocks, and one packed
// index entry per line. A run appends hundreds of thousands of lines, so a line is a few bytes
// copied and one entry, never a heap object of its own; nothing is laid out here.
//
// Like the text of an ordinary multi-line field, the store always holds one line at least, and
// appending a program line also starts the empty line after it: "a\nb\n" is "a", "b", "".
// As a field's "add a line" does, a program line always starts a line of its own: it fills the
// empty last line, or follows a last line that holds text.
// Bytes are never overwritten: an edited line gets new bytes, so an entry stays valid until
// clear(), and the undo history keeps entries, not text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "largeallocation.h"  // the text blocks: filled once from end to end, on huge pages

namespace sparkburn {

class LineStore {
public:
    // Where a line's bytes are: block, offset in it, length.
    using Entry = std::uint64_t;
    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
    // Longer lines are cut into lines of at most this many bytes when stored.
    static constexpr std::size_t kMaxLineBytes = kBlockBytes;

    LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    std::size_t lineCount() const { return m_lines.size(); }
    std::string_view line(std::size_t index) const { return bytesOf(m_lines[index]); }
    Entry entry(std::size_t index) const { return m_lines[index]; }
    // Bytes of all lines, line breaks not counted.
    std::uint64_t byteCount() const { return m_byteCount; }

    // A program line, on a line of its own, and the empty line after it.
    void appendLine(std::string_view text);
    // Drops every line: one empty line again. Constant time: the blocks are kept for reuse.
    void clear();
    // clear(), and the memory goes back.
    void release();

    // Stores `text` (no line break, at most kMaxLineBytes) and returns its entry.
    Entry store(std::string_view text);
    // Room for the bytes of one line, at most kMaxLineBytes, to be written in place, then its
    // entry from commit() with the bytes used (at most those reserved). Nothing else may be
    // stored in between.
    char* reserve(std::size_t bytes);
    Entry commit(std::size_t bytes);
    // Lines [first, first + count) become `with`.
    void replace(std::size_t first, std::size_t count, std::span<const Entry> with);

    std::string_view bytesOf(Entry entry) const;

private:
    std::vector<std::unique_ptr<char, FreeLarge>> m_blocks;
    std::vector<std::unique_ptr<char, FreeLarge>> m_spare;  // cleared, for reuse
    std::size_t m_used = kBlockBytes;                       // bytes used in the last block
    // Plain pages: advised huge pages made a paste's one growth of the index (tens of MB at once)
    // wait on the kernel's compaction, 100 ms on the development machine against 20.
    std::vector<Entry> m_lines;
    std::uint64_t m_byteCount = 0;
};

}  // namespace sparkburn
