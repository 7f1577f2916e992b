#pragma once

#include <utility>

#include "socket/modEventSockets.h"

// Where the socket module shows an error its handler lets through, for the life of a test;
// nowhere again afterwards.
class ScopedErrorDisplay {
public:
    explicit ScopedErrorDisplay(modEventSockets::ErrorDisplay display) {
        modEventSockets::SetErrorDisplay(std::move(display));
    }
    ~ScopedErrorDisplay() { modEventSockets::SetErrorDisplay(nullptr); }
    ScopedErrorDisplay(const ScopedErrorDisplay&) = delete;
    ScopedErrorDisplay& operator=(const ScopedErrorDisplay&) = delete;
};
