#pragma once
// The four parameter fields as plain texts, so the command line reads them through the very
// same rules as the window's Edit_ fields.

#include <array>
#include <string>

#include "runports.h"

namespace sparkburn {

class TextFields final : public ParameterFields {
public:
    TextFields(std::string resolution, std::string burn, std::string spot, std::string density);
    std::string text(ParameterField field) const override;
    void setText(ParameterField field, const std::string& text) override;

private:
    std::array<std::string, 4> m_texts;  // indexed by ParameterField
};

}  // namespace sparkburn
