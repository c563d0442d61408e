#pragma once
// The tab control of a headless run, which shows no tabs.

#include <string>

#include "runports.h"

namespace sparkburn {

// The two tabs "Исходное" and "G-код"; selecting one changes nothing else.
class HeadlessTabs final : public TabSelection {
public:
    int indexOfTab(const std::string& text) const override;
    void setSelectedIndex(int index) override { m_selected = index; }
    void showSelectedTab() override {}
    int selectedIndex() const { return m_selected; }

private:
    int m_selected = 0;
};

}  // namespace sparkburn
