#pragma once

#include "base/TurnThrottle.h"

// The window's turn while one of its own helpers waits on its thread (an outside program that
// runs): lets it handle waiting events (repaints, a click). Returns at once when nothing waits.
// Calls that come sooner than the throttle interval after the previous pump are skipped, so a
// loop may offer a turn per step without cost. The engines never see it: they run on workers.
class EventPump {
public:
    // Tests turn the throttle off (0) to see every pump; the window keeps the default.
    void SetThrottleMs(int ms) { m_throttle.SetIntervalMs(ms); }
    int ThrottleMs() const { return m_throttle.IntervalMs(); }

    // Whether the events were handled (false when throttled or without an application).
    bool Yield();
    // Right after a pump the throttle skips the next two calls, and a skipped call means the
    // next two are skipped too: the clock is read once per entry, not three times.
    void YieldThrice();

private:
    TurnThrottle m_throttle;
};
