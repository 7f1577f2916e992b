#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Host.h"
#include "base/RunContext.h"
#include "gui/kit/BackgroundJob.h"
#include "gui/kit/ProgressSnapshot.h"
#include "gui/local/FindingsTap.h"
#include "gui/local/LocalScanRelay.h"
#include "local/Finding.h"
#include "local/UpdateList.h"

// What Accept all changes takes by value: the list, where its log goes, and the folders the
// window asked for before the job (the base folder of a type 3 list, where new files are added
// from; empty: none looked for).
struct LocalUpdateRequest {
    std::string flsPath;
    std::string workFolder;
    std::string logPath;
    std::string baseFolder;
    std::string newFilesFolder;
};

// How it ended: the update's outcome, what it accepted as the command line's finding lines, and
// the table it read.
struct LocalUpdateOutcome {
    UpdateListOutcome update;
    FindingLines findings;
    FlsTable table;
};

// Accept all changes (UpdateList, as `dovrex-cli update` runs it) on a worker thread. The scan's
// reports reach the panel as the local scan's do: rows through Rows(), the rest as queued calls.
class LocalUpdateJob {
public:
    LocalUpdateJob(LocalScanObserver& panel, Host& host);
    ~LocalUpdateJob();

    // false while an update runs. The caller has cleared the context's stop token.
    bool Start(const LocalUpdateRequest& request, const RunContext& context,
               std::function<void(LocalUpdateOutcome)> finished);
    bool Running() const { return m_job.Running(); }
    bool WaitForEnd(std::chrono::milliseconds bound) { return m_job.WaitForEnd(bound); }
    ProgressSnapshot<LocalScanRows>& Rows() { return m_rows; }

private:
    class WorkerHost;

    ProgressSnapshot<LocalScanRows> m_rows;
    std::unique_ptr<LocalScanRelay> m_relay;
    std::unique_ptr<WorkerHost> m_workerHost;
    BackgroundJob m_job;  // last: gone first, once its worker has ended
};
