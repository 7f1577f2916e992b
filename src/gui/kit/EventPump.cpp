/*
 * Lets the window's thread run its waiting events, gated by a TurnThrottle.
 */
#include "gui/kit/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

bool EventPump::Yield() {
    if (QCoreApplication::instance() == nullptr || !m_throttle.Due())
        return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

void EventPump::YieldThrice() {
    // Three pumps run only when throttling is off.
    if (Yield() && m_throttle.IntervalMs() == 0) {
        Yield();
        Yield();
    }
}
