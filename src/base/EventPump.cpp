#include "base/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <chrono>

namespace {
int g_throttleMs = 10;
std::chrono::steady_clock::time_point g_lastPump{};
}  // namespace

void SetPumpThrottleMs(int ms) {
    g_throttleMs = ms < 0 ? 0 : ms;
}
int PumpThrottleMs() {
    return g_throttleMs;
}

void PumpEvents() {
    if (QCoreApplication::instance() == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (g_throttleMs > 0 && now - g_lastPump < std::chrono::milliseconds(g_throttleMs))
        return;
    g_lastPump = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
