#include "linestore.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace sparkburn {
namespace {

// 18 bits of block (1 TiB of text), 22 of offset (4 MiB blocks), 24 of length.
constexpr int kOffsetBits = 22;
constexpr int kLengthBits = 24;
static_assert(LineStore::kBlockBytes == std::size_t{1} << kOffsetBits);

constexpr LineStore::Entry Pack(std::uint64_t block, std::uint64_t offset, std::uint64_t length) {
    return (block << (kOffsetBits + kLengthBits)) | (offset << kLengthBits) | length;
}

}  // namespace

LineStore::LineStore() : m_lines(1, Entry{0}) {}

std::string_view LineStore::bytesOf(Entry entry) const {
    const std::size_t length = entry & ((Entry{1} << kLengthBits) - 1);
    if (length == 0) return {};
    const std::size_t offset = (entry >> kLengthBits) & ((Entry{1} << kOffsetBits) - 1);
    const std::size_t block = entry >> (kOffsetBits + kLengthBits);
    return {m_blocks[block].get() + offset, length};
}

char* LineStore::reserve(std::size_t bytes) {
    assert(bytes <= kMaxLineBytes);
    if (kBlockBytes - m_used < bytes) {
        // Left uninitialised: pages are touched, and so counted, only as lines fill them.
        m_blocks.reserve(m_blocks.size() + 1);
        if (m_spare.empty()) {
            m_blocks.emplace_back(static_cast<char*>(AllocateLarge(kBlockBytes)));
        } else {
            m_blocks.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        }
        m_used = 0;
    }
    return m_blocks.empty() ? nullptr : m_blocks.back().get() + m_used;
}

LineStore::Entry LineStore::commit(std::size_t bytes) {
    if (bytes == 0) return 0;
    assert(!m_blocks.empty() && bytes <= kBlockBytes - m_used);
    const Entry entry = Pack(m_blocks.size() - 1, m_used, bytes);
    m_used += bytes;
    return entry;
}

LineStore::Entry LineStore::store(std::string_view text) {
    if (text.empty()) return 0;
    std::memcpy(reserve(text.size()), text.data(), text.size());
    return commit(text.size());
}

void LineStore::appendLine(std::string_view text) {
    const Entry entry = store(text);
    if (m_lines.back() == 0)  // the empty last line: the common case
        m_lines.back() = entry;
    else  // the operator's text on the last line stays a line of its own
        m_lines.push_back(entry);
    m_byteCount += text.size();
    m_lines.push_back(0);
}

void LineStore::clear() {
    // The blocks and the index stay for the next program: memory touched once is not faulted
    // in again (with zeroed pages) by the next run, which is most of what a run's lines cost.
    m_spare.reserve(m_spare.size() + m_blocks.size());
    for (auto& block : m_blocks) m_spare.push_back(std::move(block));
    m_blocks.clear();
    m_used = kBlockBytes;
    m_lines.clear();
    m_lines.push_back(0);
    m_byteCount = 0;
}

void LineStore::release() {
    clear();
    decltype(m_spare)().swap(m_spare);
    decltype(m_lines)(1, Entry{0}).swap(m_lines);
}

void LineStore::replace(std::size_t first, std::size_t count, std::span<const Entry> with) {
    assert(first + count <= m_lines.size());
    for (std::size_t i = first; i < first + count; ++i) m_byteCount -= bytesOf(m_lines[i]).size();
    for (const Entry entry : with) m_byteCount += bytesOf(entry).size();
    const auto at = m_lines.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t common = std::min(count, with.size());
    std::copy_n(with.begin(), common, at);
    if (with.size() > count)
        m_lines.insert(at + static_cast<std::ptrdiff_t>(common), with.begin() + common, with.end());
    else
        m_lines.erase(at + static_cast<std::ptrdiff_t>(common),
                      at + static_cast<std::ptrdiff_t>(count));
    if (m_lines.empty()) m_lines.push_back(0);
}

}  // namespace sparkburn
