#include "menubarkey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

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

// The window's own style, except that the bar's current item is drawn as the style draws an
// item whose menu is open: Fusion, among others, marks a bar item only then, and the items of
// this bar have no menus.
class MenuBarStyle final : public QProxyStyle {
public:
    MenuBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected)) {
            QStyleOptionMenuItem current(*item);
            current.state |= State_Sunken;
            QProxyStyle::drawControl(element, &current, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

MenuBarKey::MenuBarKey(QMainWindow& window)
    : QObject(&window), m_window(window), m_bar(window.menuBar()) {
    auto* style = new MenuBarStyle;
    style->setParent(m_bar);
    m_bar->setStyle(style);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusMoved(now); });
}

void MenuBarKey::focusMoved(QWidget* now) {
    if (now && now != m_bar && m_window.isAncestorOf(now)) m_before = now;
}

// Enter, Return or Space on a command of the bar: the bar is left first (Escape gives the
// keyboard back where it was), then the command runs, as a desktop program closes its menu
// before it runs what was chosen. Qt's bar runs the command first, holding the keyboard all
// through it (a whole processing run) and, when the command opens a dialog, keeps it after.
bool MenuBarKey::runChosen(const QKeyEvent& key) {
    const bool run =
        key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
    QAction* const chosen = m_bar->activeAction();
    if (!run || !chosen || chosen->menu() || !chosen->isEnabled() ||
        (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &escape);
    chosen->activate(QAction::Trigger);
    return true;
}

bool MenuBarKey::eventFilter(QObject* watched, QEvent* event) {
    // The bar drops its current item when the mouse leaves it; the keyboard's stays.
    if (event->type() == QEvent::Leave && m_bar && watched == m_bar) return m_bar->hasFocus();
    if (event->type() == QEvent::KeyPress && m_bar && watched == m_bar && m_bar->hasFocus())
        return runChosen(*static_cast<QKeyEvent*>(event));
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
