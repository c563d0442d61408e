#pragma once
// The run's parameter fields and tab control over the window's widgets.

#include <functional>
#include <string>

#include "runports.h"

class QLineEdit;
class QTabBar;

namespace sparkburn {

class WindowFields final : public ParameterFields {
public:
    WindowFields(QLineEdit& resolution, QLineEdit& burn, QLineEdit& spot, QLineEdit& density)
        : m_resolution(resolution), m_burn(burn), m_spot(spot), m_density(density) {}
    std::string text(ParameterField field) const override;
    void setText(ParameterField field, const std::string& text) override;

private:
    QLineEdit& edit(ParameterField field) const;

    QLineEdit& m_resolution;
    QLineEdit& m_burn;
    QLineEdit& m_spot;
    QLineEdit& m_density;
};

// Selecting a tab from here does not run the change handler; showSelectedTab() runs it directly.
class WindowTabs final : public TabSelection {
public:
    WindowTabs(QTabBar& bar, std::function<void()> changeHandler)
        : m_bar(bar), m_changeHandler(std::move(changeHandler)) {}
    int indexOfTab(const std::string& text) const override;
    void setSelectedIndex(int index) override;
    void showSelectedTab() override { m_changeHandler(); }

private:
    QTabBar& m_bar;
    std::function<void()> m_changeHandler;
};

}  // namespace sparkburn
