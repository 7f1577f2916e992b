#pragma once

class Host;
struct AppState;

inline constexpr const char* kBusyMessage = "You have to stop the previous action before that.";

// True when a long operation runs; the user is told so through the host first.
// With nothing running it shows nothing.
bool BusyGuard(const AppState& state, Host& host);
