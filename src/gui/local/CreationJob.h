#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/Host.h"
#include "base/RunContext.h"
#include "gui/kit/BackgroundJob.h"
#include "gui/kit/ProgressSnapshot.h"
#include "local/CreationObserver.h"
#include "local/FlsCreation.h"

// The row at hand as the worker leaves it; the panel draws it on its timer.
struct CreationRows {
    int row = 0;  // the row begun (1-based), 0 before the first
    int rows = 0;
    std::string subfolder;
    std::string name;
    bool sized = false;
    std::string size;
    int percent = -1;        // the overall percent, -1 before one reported
    int digestPercent = -1;  // the digest of the row at hand, -1 before one reported
};

// The walk and the write of a creation whose file has been chosen, run on a worker thread. The
// panel gets the status texts and the labels' reset as queued calls in the order they were made,
// and reads the rows from Rows() on its timer.
class CreationJob {
public:
    CreationJob(CreationObserver& panel, Host& host);
    ~CreationJob();

    // false while one runs. prepared holds the chosen file. The context's sink is not used; the
    // caller has cleared its stop token.
    bool Start(const CreationSettings& settings, const CreationResult& prepared, const RunContext& context,
               std::function<void(CreationResult)> finished);
    void Stop();
    bool Running() const { return m_job.Running(); }
    bool WaitForEnd(std::chrono::milliseconds bound) { return m_job.WaitForEnd(bound); }
    ProgressSnapshot<CreationRows>& Rows() { return m_rows; }

private:
    class Relay;

    ProgressSnapshot<CreationRows> m_rows;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<Host> m_relayHost;
    AppState m_state;  // the creation's own: the walk and the write read none of the window's
    std::unique_ptr<FlsCreation> m_creation;
    BackgroundJob m_job;  // last: gone first, once its worker has ended
};
