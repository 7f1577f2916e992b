#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

// While it lives, SIGINT, SIGTERM and SIGHUP act as the window's Stop button: the stop function runs
// in the next pump of events, and the engine ends at its next test without leaving a partly
// written file. A second signal ends the program the usual way.
class StopOnSignal {
public:
    explicit StopOnSignal(std::function<void()> stop);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    bool Signalled() const { return m_signalled; }

private:
    std::function<void()> m_stop;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    struct sigaction m_oldHup {};
    bool m_signalled = false;
};
