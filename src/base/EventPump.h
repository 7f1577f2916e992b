#pragma once

// Tests turn the throttle off (0) to see every pump; production keeps the default.
void SetPumpThrottleMs(int ms);
int PumpThrottleMs();

// Lets the window handle waiting events from inside a long loop on the one UI thread.
// Returns at once when nothing waits. Calls that come sooner than the throttle interval
// after the previous pump are skipped, so loops may call it per row without cost.
// Returns whether the events were handled (false when throttled or without an application).
bool PumpEvents();

// The long loops let waiting events run three times per entry or row. Right after a pump the
// throttle skips the next two calls, and a skipped call means the next two are skipped too: the
// clock is read once per entry, not three times.
inline void PumpEventsThrice() {
    if (PumpEvents() && PumpThrottleMs() == 0) {
        PumpEvents();
        PumpEvents();
    }
}
