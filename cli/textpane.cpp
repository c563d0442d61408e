/*
 * Gathers the program's lines into one string, adding the line end after each.
 */
#include "textpane.h"

namespace sparkburn {

TextPane::TextPane(std::string_view lineEnd) : m_lineEnd(lineEnd) {}

void TextPane::clear() { m_text.clear(); }

void TextPane::appendLine(std::string_view line) {
    m_text.append(line);
    m_text.append(m_lineEnd);
}

}  // namespace sparkburn
