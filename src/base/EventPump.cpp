#include "base/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <time.h>

#include <cstdint>

namespace {
int g_throttleMs = 10;
std::int64_t g_lastPumpMs = 0;

// The coarse clock is read in a few nanoseconds, where the precise one costs more than reading a
// short FLS row (loops call this three times per row); its tick of a few milliseconds is fine
// against a throttle of ten.
std::int64_t CoarseNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

void SetPumpThrottleMs(int ms) {
    g_throttleMs = ms < 0 ? 0 : ms;
}
int PumpThrottleMs() {
    return g_throttleMs;
}

bool PumpEvents() {
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (g_throttleMs > 0) {
        const std::int64_t now = CoarseNowMs();
        if (now - g_lastPumpMs < g_throttleMs)
            return false;
        g_lastPumpMs = now;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}
