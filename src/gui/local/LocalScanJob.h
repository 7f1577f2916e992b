#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/Host.h"
#include "base/RunContext.h"
#include "gui/kit/BackgroundJob.h"
#include "gui/kit/ProgressSnapshot.h"
#include "gui/local/FindingsTap.h"
#include "gui/local/LocalScanRelay.h"
#include "local/LocalScan.h"

// What a scan from the window takes by value: the list, where its log goes, the mode.
struct LocalScanRequest {
    std::string flsPath;
    std::string checkedFlsPath;
    std::string workFolder;
    std::string logPath;  // the log chosen with --log; empty: the working folder's
    bool quick = false;
    bool keepLoadedValues = false;
    bool check = false;  // the list is left as it was: measured, reported and logged only
};

// How a scan from the window ended, with the table it read and measured and its findings as the
// command line prints them.
struct LocalScanOutcome {
    LocalScanResult result;
    FlsTable table;
    FindingLines findings;
    // The errors of missing files, kept back while the new files may show them moved.
    std::vector<Finding> heldMissing;
};

// A local scan run on a worker thread, its steps one job after another and the questions asked
// on the window's thread between them (the base folder after the load, the many-errors question
// after the rows are measured). The panel gets the scan's rare reports (reset, messages, status,
// running, finished) as queued calls in the order they were made, and reads the rows from
// Rows() on its timer.
class LocalScanJob {
public:
    LocalScanJob(LocalScanObserver& panel, Host& host);
    ~LocalScanJob();

    // false while a scan runs. The context's sink is not used (nothing pumps events); the caller
    // has cleared its stop token.
    bool Start(const LocalScanRequest& request, const RunContext& context,
               std::function<void(LocalScanOutcome)> finished);
    void Stop();
    // From Start until finished has been called.
    bool Running() const;
    // Waits at most bound for the step running now to end; true when none runs.
    bool WaitForEnd(std::chrono::milliseconds bound) { return m_job.WaitForEnd(bound); }
    ProgressSnapshot<LocalScanRows>& Rows() { return m_rows; }

private:
    struct Run;

    void Loaded(bool goOn);
    void Measured(bool goOn);
    void Ended();

    Host& m_host;
    ProgressSnapshot<LocalScanRows> m_rows;
    std::unique_ptr<LocalScanRelay> m_relay;
    std::unique_ptr<Host> m_relayHost;
    std::unique_ptr<Run> m_run;
    std::function<void(LocalScanOutcome)> m_finished;
    BackgroundJob m_job;  // last: gone first, once its worker has ended
};
