#pragma once
// Output panes that keep the program as the operator would copy it from Memo1, or drop it.

#include <string>
#include <string_view>

#include "boardio.h"

namespace sparkburn {

// Collects the lines in memory, each followed by the line end (CR LF as copied from the pane,
// or LF), the last one included.
class TextPane final : public OutputPane {
public:
    explicit TextPane(std::string_view lineEnd = "\r\n");
    void clear() override;
    void appendLine(std::string_view line) override;
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    std::string m_lineEnd;
};

// Counts what it is given and keeps nothing: for measuring the run without the string.
class DiscardPane final : public OutputPane {
public:
    void clear() override;
    void appendLine(std::string_view line) override;
    std::size_t lines() const { return m_lines; }
    std::size_t bytes() const { return m_bytes; }

private:
    std::size_t m_lines = 0;
    std::size_t m_bytes = 0;
};

}  // namespace sparkburn
