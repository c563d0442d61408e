#pragma once
// The parts of the window a headless run does not show: tabs, events, and (without --preview)
// the preview canvas.

#include <string>

#include "boardio.h"

namespace sparkburn {

// The two tabs "Исходное" and "G-код"; selecting one changes nothing else.
class HeadlessTabs final : public TabSelection {
public:
    int indexOfTab(const std::string& text) const override;
    void setSelectedIndex(int index) override { m_selected = index; }
    void changed() override {}
    int selectedIndex() const { return m_selected; }

private:
    int m_selected = 0;
};

class NoEvents final : public EventPump {
public:
    void processEvents() override {}
};

class NullCanvas final : public PreviewCanvas {
public:
    void setBrush(Rgb) override {}
    void fillRect(int, int, int, int) override {}
    void setPixel(int, int, Rgb) override {}
    void ellipse(int, int, int, int) override {}
    bool isNull() const override { return true; }
};

}  // namespace sparkburn
