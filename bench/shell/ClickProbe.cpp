#include "ClickProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
// A click that is taken but never painted (the widget had nothing to change) is not waited for
// longer than this.
constexpr std::chrono::milliseconds kGiveUp{2000};

const QEvent::Type kClickRequestType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Posted by the asking thread; carries the moment the user "clicked".
class ClickRequest : public QEvent {
public:
    explicit ClickRequest(std::chrono::steady_clock::time_point at)
        : QEvent(kClickRequestType), askedAt(at) {}
    std::chrono::steady_clock::time_point askedAt;
};

double MsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
}  // namespace

ClickProbe::ClickProbe(QWidget* target, std::function<QPoint(std::size_t)> point, std::function<bool()> armed,
                       std::chrono::milliseconds interval)
    : m_target(target),
      m_point(std::move(point)),
      m_armed(std::move(armed)),
      m_interval(interval),
      m_watchdog(new QTimer(this)) {
    m_target->installEventFilter(this);
    m_watchdog->setInterval(100);
    connect(m_watchdog, &QTimer::timeout, this, [this] { GiveUpIfSilent(); });
}

ClickProbe::~ClickProbe() {
    Stop();
    m_target->removeEventFilter(this);
}

void ClickProbe::Start() {
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_watchdog->start();
    m_thread = std::thread([this] { AskLoop(); });
}

void ClickProbe::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_watchdog->stop();
    // Requests still queued find the probe stopped and click nothing.
    QCoreApplication::removePostedEvents(this, kClickRequestType);
    m_waitingForPaint = false;
    m_outstanding = false;
}

void ClickProbe::AskLoop() {
    Clock::time_point next = Clock::now() + m_interval;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_until(lock, next, [this] { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        next += m_interval;
        // After a long wait the ticks go on from now instead of firing the missed ones at once.
        if (next < now)
            next = now + m_interval;
        if (m_outstanding.exchange(true))
            continue;
        QCoreApplication::postEvent(this, new ClickRequest(now));
    }
}

bool ClickProbe::event(QEvent* event) {
    if (event->type() != kClickRequestType)
        return QObject::event(event);
    if (!m_thread.joinable() || !m_armed()) {
        m_outstanding = false;
        return true;
    }
    Click(static_cast<ClickRequest*>(event)->askedAt);
    return true;
}

void ClickProbe::Click(Clock::time_point askedAt) {
    m_askedAt = askedAt;
    m_clickedAt = Clock::now();
    m_waitingForPaint = true;
    // Asked at each click: the widget may be laid out only once it is shown.
    const QPoint at = m_point(m_clicks++);
    // The widget may repaint inside the click itself; the filter is ready for that.
    QTest::mouseClick(m_target, Qt::LeftButton, Qt::NoModifier, at);
}

bool ClickProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && event->type() == QEvent::Paint && m_waitingForPaint) {
        m_samples.push_back(MsBetween(m_askedAt, Clock::now()));
        EndSample();
    }
    return QObject::eventFilter(watched, event);
}

void ClickProbe::EndSample() {
    m_waitingForPaint = false;
    m_outstanding = false;
}

void ClickProbe::GiveUpIfSilent() {
    if (m_waitingForPaint && Clock::now() - m_clickedAt > kGiveUp) {
        ++m_unanswered;
        EndSample();
    }
}
