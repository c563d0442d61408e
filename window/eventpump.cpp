#include "eventpump.h"

#include <QCoreApplication>

namespace sparkburn {

void WindowEventPump::processEvents() {
    if (Clock::now() - m_last < m_interval) return;
    m_beforeEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_last = Clock::now();
}

}  // namespace sparkburn
