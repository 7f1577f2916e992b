#pragma once

// Lets the window handle waiting events from inside a long loop on the one UI thread.
// Returns at once when nothing waits. Calls that come sooner than the throttle interval
// after the previous pump are skipped, so loops may call it per row without cost.
void PumpEvents();

// Tests turn the throttle off (0) to see every pump; production keeps the default.
void SetPumpThrottleMs(int ms);
int PumpThrottleMs();
