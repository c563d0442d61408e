#pragma once
// F10 puts the keyboard on the menu bar, as on the platform the window imitates: Left and Right
// then move between the commands, Enter or Space runs one, Escape or F10 again leaves the bar.

#include <QObject>

class QMainWindow;

namespace sparkburn {

// Watches the keys of every widget of `window` (and is owned by it). Qt's menu bar already
// takes the keyboard for a lone Alt press and release; F10 is handed to it as that.
class MenuBarKey final : public QObject {
public:
    explicit MenuBarKey(QMainWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& m_window;
};

}  // namespace sparkburn
