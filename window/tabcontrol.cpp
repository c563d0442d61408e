#include "tabcontrol.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace sparkburn {
namespace {

// Pixels. The tabs stand on the top edge of the frame and cover its top inset.
constexpr int kStripHeight = 22;  // above the frame
constexpr int kFrame = 2;         // frame width
constexpr int kInset = 2;         // between the frame and the display area, left, right, bottom

}  // namespace

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
    // Opaque: the covered Button1 must not show through.
    setAutoFillBackground(true);
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setObjectName(QStringLiteral("TabControl1Tabs"));
    setFocusProxy(m_bar);
}

void TabControl::addToDisplayArea(QWidget* widget) {
    widget->setParent(this);
    widget->setGeometry(displayRect());
    m_displayed.push_back(widget);
}

QRect TabControl::displayRect() const {
    const int side = kFrame + kInset;
    const int top = kStripHeight + kFrame;
    return QRect(side, top, width() - 2 * side, height() - top - side);
}

void TabControl::resizeEvent(QResizeEvent*) {
    m_bar->setGeometry(kFrame, 0, width() - 2 * kFrame, kStripHeight + kFrame);
    for (QWidget* widget : m_displayed) widget->setGeometry(displayRect());
    m_bar->raise();
}

void TabControl::paintEvent(QPaintEvent*) {
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, kStripHeight, width(), height() - kStripHeight);
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = kFrame;
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace sparkburn
