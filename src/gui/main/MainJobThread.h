#pragma once

#include <chrono>

#include "fls/MainJobRunner.h"
#include "gui/kit/BackgroundJob.h"

// The window's runner for the Main panel's long steps: the body on a worker thread, what it
// returns back on the window's thread by a queued call. Dropped, unrun, with the panel.
class MainJobThread : public MainJobRunner {
public:
    void Run(std::function<std::function<void()>()> body) override;
    bool Running() const { return m_job.Running(); }
    // Waits at most bound for the step on the worker to end; true when none runs.
    bool WaitForEnd(std::chrono::milliseconds bound) { return m_job.WaitForEnd(bound); }

private:
    BackgroundJob m_job;
};
