#pragma once

#include <cstdint>
#include <mutex>

// The latest progress of a job, written by its worker as often as it likes and read by the
// window on a timer: the window draws what is current when it draws, never every step.
template <typename Progress>
class ProgressSnapshot {
public:
    // Worker side: changes the progress in place (no copy of its strings' room).
    template <typename Change>
    void Update(Change change) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        change(m_progress);
        ++m_version;
    }
    // Window side: copies the progress into into when it changed since the last Take; false
    // when nothing changed.
    bool Take(Progress& into) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_version == m_taken)
            return false;
        m_taken = m_version;
        into = m_progress;
        return true;
    }
    // Back to an empty progress, before a job starts.
    void Clear() {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_progress = Progress{};
        m_taken = ++m_version;
    }

private:
    std::mutex m_mutex;
    Progress m_progress{};
    std::uint64_t m_version = 0;
    std::uint64_t m_taken = 0;
};
