#include "textpane.h"

namespace sparkburn {

TextPane::TextPane(std::string_view lineEnd) : m_lineEnd(lineEnd) {}

void TextPane::clear() { m_text.clear(); }

void TextPane::appendLine(std::string_view line) {
    m_text.append(line);
    m_text.append(m_lineEnd);
}

void DiscardPane::clear() {
    m_lines = 0;
    m_bytes = 0;
}

void DiscardPane::appendLine(std::string_view line) {
    ++m_lines;
    m_bytes += line.size();
}

}  // namespace sparkburn
