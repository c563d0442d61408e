#include "menubarkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

namespace sparkburn {

namespace {

bool IsMenuBarKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_F10 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// What a keyboard sends for Alt pressed and let go alone: the override the menu bar watches
// for, the press, the release.
void SendLoneAlt(QWidget& target) {
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(&target, &override);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
}

}  // namespace

MenuBarKey::MenuBarKey(QMainWindow& window) : QObject(&window), m_window(window) {
    qApp->installEventFilter(this);
}

bool MenuBarKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        !IsMenuBarKey(*static_cast<QKeyEvent*>(event))) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != &m_window && !m_window.isAncestorOf(widget)) return false;
    SendLoneAlt(*widget);
    return true;
}

}  // namespace sparkburn
