#include "cli/StopOnSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>

namespace {
// The handler may only do async-signal-safe work: it requests the token and wakes the event loop
// through a pipe when something must run there too.
std::atomic<StopToken*> g_token{nullptr};
int g_wakePipe[2] = {-1, -1};
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<StopToken*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int signal) {
    if (StopToken* token = g_token.load()) {
        token->Request();
        if (signal == SIGINT)
            g_interrupted.store(true);
    }
    if (g_wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_wakePipe[1], &byte, 1);
    }
}
}  // namespace

StopOnSignal::StopOnSignal(StopToken& token) : StopOnSignal(token, {}) {}

StopOnSignal::StopOnSignal(StopToken& token, std::function<void()> onStop)
    : m_token(token), m_onStop(std::move(onStop)) {
    if (m_onStop) {
        if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_wakePipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char byte = 0;
            while (read(g_wakePipe[0], &byte, 1) == 1) {
            }
            if (m_stopRun)
                return;
            m_stopRun = true;
            m_onStop();
        });
    }
    g_token.store(&m_token);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Kept installed: a second Ctrl-C must not kill the process with a temporary file left behind.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
    // A dropped SSH session hangs up: that is a stop too, not a death with a file half written.
    sigaction(SIGHUP, &action, &m_oldHup);
    m_installed = true;
}

bool StopOnSignal::Interrupted() {
    return g_interrupted.load();
}

StopOnSignal::~StopOnSignal() {
    if (!m_installed)
        return;
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGHUP, &m_oldHup, nullptr);
    g_token.store(nullptr);
    if (!m_notifier)
        return;
    m_notifier.reset();
    close(g_wakePipe[0]);
    close(g_wakePipe[1]);
    g_wakePipe[0] = g_wakePipe[1] = -1;
}
