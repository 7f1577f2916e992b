#include "gui/main/MainJobThread.h"

void MainJobThread::Run(std::function<std::function<void()>()> body) {
    // The panel's controls are off while a job runs, so none can be waiting here; should one
    // be, the step runs as it did before jobs, at once.
    if (m_job.Running())
        return MainJobRunner::Run(std::move(body));
    m_job.Start(std::move(body), [](const std::function<void()>& end) { end(); });
}
