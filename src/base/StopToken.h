#pragma once

#include <atomic>

// A request to stop the running operation. The Stop buttons, the window's closing and the command
// line's signal handler request it; the engine tests it at its own safe points and ends there
// without leaving a partly written file. Requesting is a lock-free atomic store, so a signal
// handler may do it. Closing is a stop that no later run clears: the window is going away, so
// nothing started after it may go on to write files.
class StopToken {
public:
    StopToken() = default;
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    void Request() noexcept { m_requested.store(true, std::memory_order_relaxed); }
    // Forgets a stop requested before a new run, unless the token is closed.
    void Clear() noexcept {
        if (!Closed())
            m_requested.store(false, std::memory_order_relaxed);
    }
    bool Requested() const noexcept { return m_requested.load(std::memory_order_relaxed); }
    void Close() noexcept {
        m_closed.store(true, std::memory_order_relaxed);
        Request();
    }
    bool Closed() const noexcept { return m_closed.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> m_requested{false};
    std::atomic<bool> m_closed{false};
};
