#pragma once

#include <atomic>

// A request to stop the running operation. The Stop buttons, the window's closing and the command
// line's signal handler request it; the engine tests it at its own safe points and ends there
// without leaving a partly written file. Requesting is a lock-free atomic store, so a signal
// handler may do it.
class StopToken {
public:
    StopToken() = default;
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    void Request() noexcept { m_requested.store(true, std::memory_order_relaxed); }
    void Clear() noexcept { m_requested.store(false, std::memory_order_relaxed); }
    bool Requested() const noexcept { return m_requested.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> m_requested{false};
};
