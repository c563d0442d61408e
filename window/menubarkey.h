#pragma once
// F10 puts the keyboard on the menu bar, as on the platform the window imitates: Left and Right
// then move between the commands, Enter or Space runs one, Escape or F10 again leaves the bar.
// The bar shows where the keyboard is: its current item is drawn highlighted in the window's
// style, and stays so when the mouse leaves the bar.

#include <QMenuBar>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMainWindow;
class QWidget;

namespace sparkburn {

// Watches the keys of every widget of `window` (and is owned by it). Qt's menu bar already
// takes the keyboard for a lone Alt press and release; F10 is handed to it as that.
class MenuBarKey final : public QObject {
public:
    explicit MenuBarKey(QMainWindow& window);

    // The widget of the window that last had the keyboard other than the menu bar: where the
    // keyboard goes back after a command from the bar.
    QWidget* focusBeforeBar() const { return m_before; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* now);
    bool runChosen(const QKeyEvent& key);

    QMainWindow& m_window;
    QPointer<QMenuBar> m_bar;  // goes before the window's destructor ends
    QPointer<QWidget> m_before;
};

}  // namespace sparkburn
