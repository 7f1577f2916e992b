#include "gui/local/LocalUpdateJob.h"

#include <utility>

#include "gui/kit/PostingHost.h"
#include "gui/local/FindingsTap.h"
#include "local/LeftOutLine.h"
#include "local/MovedFinding.h"
#include "local/ScanFindings.h"

// The host as the update's worker sees it: messages go to the window; the base folder is the
// one the window asked for before the job, the only question the update asks.
class LocalUpdateJob::WorkerHost : public PostingHost {
public:
    using PostingHost::PostingHost;
    void SetBaseFolder(std::string folder) { m_baseFolder = std::move(folder); }
    std::string PickFolderDialog(const std::string&) override { return m_baseFolder; }

private:
    std::string m_baseFolder;
};

LocalUpdateJob::LocalUpdateJob(LocalScanObserver& panel, Host& host) {
    // Made here, once the job (the last member) is: they post to its receiver.
    m_relay = std::make_unique<LocalScanRelay>(m_job.Receiver(), panel, m_rows);
    m_workerHost = std::make_unique<WorkerHost>(m_job.Receiver(), host);
}

LocalUpdateJob::~LocalUpdateJob() = default;

bool LocalUpdateJob::Start(const LocalUpdateRequest& request, const RunContext& context,
                           std::function<void(LocalUpdateOutcome)> finished) {
    if (m_job.Running())
        return false;
    m_workerHost->SetBaseFolder(request.baseFolder);
    return m_job.Start(
        [this, request, context] {
            LocalUpdateOutcome outcome;
            AppState state;
            state.FlsPath = request.flsPath;
            state.CheckedFlsPath = request.flsPath;
            state.WorkFolder = request.workFolder;
            state.LogPath = request.logPath;
            const auto tell = [&outcome](const Finding& finding) { outcome.findings.Add(finding); };
            // The same findings as `dovrex-cli update` prints, in the same order.
            ScanFindings findings(state.table, false, tell);
            findings.HoldMissing();
            findings.ReportMissingAsRemoved();
            FindingsTap tap(*m_relay, findings, false);
            const UpdateListSink sink{
                [&tell](const std::string& path) { tell(NewFileFinding(path)); },
                [&findings](const std::vector<MovedFile>& moves) { findings.ReleaseMissing(moves); }};
            outcome.update = UpdateList(state, *m_workerHost, tap, context, {request.newFilesFolder}, sink);
            findings.ReleaseMissing(outcome.update.moves);
            for (const MovedFile& move : outcome.update.moves)
                tell(MovedFinding(move));
            for (const std::string& path : outcome.update.unnameable)
                tell(LeftOutFinding({path, LeftOutReason::UnstorableName, {}}));
            for (const LeftOutEntry& entry : outcome.update.leftOut)
                tell(LeftOutFinding(entry));
            outcome.table = std::move(state.table);
            return outcome;
        },
        std::move(finished));
}
