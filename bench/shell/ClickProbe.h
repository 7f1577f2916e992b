#pragma once

#include <QObject>
#include <QPoint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QTimer;
class QWidget;

// Clicks a widget the way a user does while the window works, and times each click until the
// widget's next paint. A thread of its own asks for a click every interval, whatever the window
// thread is doing, and keeps the time of asking; the window thread clicks when its event loop
// (or a loop nested in a long operation) takes the request, and the sample ends at the widget's
// next paint. So a sample is the wait for the event loop plus the repaint, as a user sees it.
// One click is outstanding at a time; requests that arrive while `armed` says no are dropped.
class ClickProbe : public QObject {
public:
    ClickProbe(QWidget* target, std::function<QPoint(std::size_t)> point, std::function<bool()> armed,
               std::chrono::milliseconds interval);
    ~ClickProbe() override;

    void Start();
    void Stop();

    // Milliseconds from asking for the click to the paint, in the order taken.
    const std::vector<double>& Samples() const { return m_samples; }
    // Clicks the widget took without painting within the give-up time.
    int Unanswered() const { return m_unanswered; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;

    void AskLoop();
    void Click(Clock::time_point askedAt);
    void EndSample();
    void GiveUpIfSilent();

    QWidget* m_target;
    std::function<QPoint(std::size_t)> m_point;
    std::function<bool()> m_armed;
    std::chrono::milliseconds m_interval;
    QTimer* m_watchdog;

    // Shared with the asking thread.
    std::atomic<bool> m_outstanding{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;

    // Window thread only.
    bool m_waitingForPaint = false;
    Clock::time_point m_askedAt;
    Clock::time_point m_clickedAt;
    std::size_t m_clicks = 0;
    std::vector<double> m_samples;
    int m_unanswered = 0;
};
