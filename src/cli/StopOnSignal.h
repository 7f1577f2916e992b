#pragma once

#include <csignal>
#include <functional>
#include <memory>

#include "base/StopToken.h"

class QSocketNotifier;

// While it lives, SIGINT, SIGTERM and SIGHUP act as the window's Stop button: the handler
// requests the stop token itself (a lock-free store, safe in a signal handler), and the engine
// ends at its next test without leaving a partly written file.
class StopOnSignal {
public:
    explicit StopOnSignal(StopToken& token);
    // The same, and onStop runs at the next turn of the event loop as well: for an engine that
    // has more to do at a stop than to see the token (the web scan closes its requests).
    StopOnSignal(StopToken& token, std::function<void()> onStop);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;

    // A run was stopped by SIGINT (Ctrl-C) in this process: its command then exits with 130, as
    // shells expect of an interrupted program, and not with 2.
    static bool Interrupted();
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    StopToken& m_token;
    std::function<void()> m_onStop;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    struct sigaction m_oldHup {};
    bool m_installed = false;
    bool m_stopRun = false;
};
