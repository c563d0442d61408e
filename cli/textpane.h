#pragma once
// The output pane that keeps the program as the operator would copy it from Memo1.

#include <string>
#include <string_view>

#include "runports.h"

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

}  // namespace sparkburn
