#pragma once

#include "base/ProgressSink.h"
#include "base/TurnThrottle.h"

// The window's turn during long work: lets it handle waiting events (repaints, a click on Stop)
// from inside an engine's loop on the one UI thread. Returns at once when nothing waits. Calls
// that come sooner than the throttle interval after the previous pump are skipped, so engines
// may offer a turn per row without cost.
class EventPump : public ProgressSink {
public:
    // Tests turn the throttle off (0) to see every pump; the window keeps the default.
    void SetThrottleMs(int ms) { m_throttle.SetIntervalMs(ms); }
    int ThrottleMs() const { return m_throttle.IntervalMs(); }

    // Whether the events were handled (false when throttled or without an application).
    bool Yield() override;
    // Right after a pump the throttle skips the next two calls, and a skipped call means the
    // next two are skipped too: the clock is read once per entry, not three times.
    void YieldThrice() override;

private:
    TurnThrottle m_throttle;
};
