#include "gui/kit/BackgroundJob.h"

BackgroundJob::BackgroundJob() : m_receiver(std::make_unique<QObject>()) {}

BackgroundJob::~BackgroundJob() {
    // Its queued calls and its outcome are dropped with the receiver, once nothing can post.
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundJob::StartBody(std::function<std::function<void()>()> body) {
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_bodyEnded = false;
    }
    m_thread = std::thread([this, body = std::move(body)] {
        std::function<void()> finished = body();
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_bodyEnded = true;
        }
        m_ended.notify_all();
        PostTo(m_receiver.get(), [this, finished = std::move(finished)] { Deliver(finished); });
    });
    return true;
}

void BackgroundJob::Deliver(const std::function<void()>& finished) {
    // The worker's last step was the post that called this: the join is immediate.
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    finished();
}

bool BackgroundJob::WaitForEnd(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, bound, [this] { return m_bodyEnded; });
}
