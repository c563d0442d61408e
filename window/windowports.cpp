/*
 * Lets a processing run reach the window's line edits and tab bar through std::string, converted
 * to and from QString as UTF-8.
 */
#include "windowports.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>

namespace sparkburn {

QLineEdit& WindowFields::edit(ParameterField field) const {
    switch (field) {
        case ParameterField::Resolution:
            return m_resolution;
        case ParameterField::Burn:
            return m_burn;
        case ParameterField::Spot:
            return m_spot;
        // Shares the final return, so every path yields a field.
        case ParameterField::Density:
            break;
    }
    return m_density;
}

std::string WindowFields::text(ParameterField field) const {
    return edit(field).text().toStdString();
}

void WindowFields::setText(ParameterField field, const std::string& text) {
    edit(field).setText(QString::fromStdString(text));
}

// The match is exact and the first of equal captions wins; -1 means none.
int WindowTabs::indexOfTab(const std::string& text) const {
    const QString wanted = QString::fromStdString(text);
    for (int index = 0; index < m_bar.count(); ++index) {
        if (m_bar.tabText(index) == wanted) return index;
    }
    return -1;
}

void WindowTabs::setSelectedIndex(int index) {
    // Holds back currentChanged until return, so this selection does not itself run the window's
    // connected tab handler.
    const QSignalBlocker quiet(m_bar);
    m_bar.setCurrentIndex(index);
}

}  // namespace sparkburn
