#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// One long operation at a time, run on its own worker thread so that the window's thread never
// runs engine code and never waits for it. The outcome is handed back on the thread that owns
// the job (the window's), by a queued call, after every queued call the body made before it.
// The body must test its stop token: the destructor waits for it to end.
class BackgroundJob {
public:
    BackgroundJob();
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs work() on a worker thread, then finished(outcome) on this thread. false (and nothing
    // runs) while an earlier job is not yet finished.
    template <typename Work, typename Finished>
    bool Start(Work work, Finished finished) {
        using Outcome = decltype(work());
        return StartBody([work = std::move(work), finished = std::move(finished)]() mutable {
            auto outcome = std::make_shared<Outcome>(work());
            return std::function<void()>([finished, outcome] { finished(std::move(*outcome)); });
        });
    }

    // From Start until finished has been called (on this thread).
    bool Running() const { return m_running; }
    // Waits for the body to end, at most bound; true when it has ended (or none runs). Its
    // outcome still arrives by the queued call.
    bool WaitForEnd(std::chrono::milliseconds bound);

    // Where the body's own queued calls go, so that they come before its outcome and never
    // after the job is gone.
    QObject* Receiver() const { return m_receiver.get(); }

private:
    bool StartBody(std::function<std::function<void()>()> body);
    void Deliver(const std::function<void()>& finished);

    std::unique_ptr<QObject> m_receiver;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bodyEnded = true;
    bool m_running = false;
};

// Posts call to run on the receiver's thread after the calls posted before it.
template <typename Call>
void PostTo(QObject* receiver, Call call) {
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}
