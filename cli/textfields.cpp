/*
 * Keeps the parameter texts in one array in the order resolution, burn, spot, density, which
 * ParameterField's values must follow because they index it without a bounds check.
 */
#include "textfields.h"

#include <utility>

namespace sparkburn {

TextFields::TextFields(std::string resolution, std::string burn, std::string spot,
                       std::string density)
    : m_texts{std::move(resolution), std::move(burn), std::move(spot), std::move(density)} {}

std::string TextFields::text(ParameterField field) const {
    return m_texts[static_cast<std::size_t>(field)];
}

void TextFields::setText(ParameterField field, const std::string& text) {
    m_texts[static_cast<std::size_t>(field)] = text;
}

}  // namespace sparkburn
