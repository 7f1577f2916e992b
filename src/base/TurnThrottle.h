#pragma once

#include <time.h>

#include <cstdint>

// Lets a caller take at most one turn per interval (a label update, a pump of a window-side
// helper), so a loop may offer one per step without cost. The coarse clock is read in a few
// nanoseconds, where the precise one costs more than a short step; its tick of a few
// milliseconds is fine against an interval of ten.
class TurnThrottle {
public:
    // An interval of 0 lets every turn through.
    void SetIntervalMs(int ms) { m_intervalMs = ms < 0 ? 0 : ms; }
    int IntervalMs() const { return m_intervalMs; }

    // Whether a turn is due now; a due turn starts the next interval.
    bool Due() {
        if (m_intervalMs == 0)
            return true;
        const std::int64_t now = CoarseNowMs();
        if (now - m_lastMs < m_intervalMs)
            return false;
        m_lastMs = now;
        return true;
    }

private:
    static std::int64_t CoarseNowMs() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    int m_intervalMs = 10;
    std::int64_t m_lastMs = 0;
};
