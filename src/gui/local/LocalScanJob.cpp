#include "gui/local/LocalScanJob.h"

#include <optional>
#include <utility>

#include "fls/ListJournal.h"
#include "gui/kit/PostingHost.h"
#include "local/EngineSupport.h"
#include "local/PickFolder.h"

// One scan: the engine's own state, made from the request, and its result between the steps.
struct LocalScanJob::Run {
    Run(const LocalScanRequest& request, Host& host, LocalScanObserver& observer, const RunContext& context)
        : state(StateOf(request)),
          findings(state.table, request.quick, [this](const Finding& finding) { lines.Add(finding); }),
          tap(observer, findings, true),
          scan(state, host, tap, context) {
        // A check tells a file that is gone as the command line's check does.
        if (request.check)
            findings.ReportMissingAsRemoved();
        // The values kept are those that tell a moved file: its error waits for the new files.
        if (request.keepLoadedValues)
            findings.HoldMissing();
        scan.KeepLoadedValues(request.keepLoadedValues);
        scan.KeepFls(request.check);
        // A list with a journal keeps it in step as the command line does; the window makes none
        // for a list that has none.
        JournalChoices journal;
        journal.use = EntryExists(ListJournal::PathFor(request.flsPath));
        scan.UseJournal(journal);
    }
    static AppState StateOf(const LocalScanRequest& request) {
        AppState state;
        state.FlsPath = request.flsPath;
        state.CheckedFlsPath = request.checkedFlsPath;
        state.WorkFolder = request.workFolder;
        state.LogPath = request.logPath;
        return state;
    }

    AppState state;
    FindingLines lines;
    ScanFindings findings;
    FindingsTap tap;
    LocalScan scan;
    LocalScanResult result;
    bool quick = false;
};

LocalScanJob::LocalScanJob(LocalScanObserver& panel, Host& host) : m_host(host) {
    // Made here, once the job (the last member) is: they post to its receiver.
    m_relay = std::make_unique<LocalScanRelay>(m_job.Receiver(), panel, m_rows);
    m_relayHost = std::make_unique<PostingHost>(m_job.Receiver(), host);
}

LocalScanJob::~LocalScanJob() {
    if (m_run != nullptr)
        m_run->scan.Stop();
}

bool LocalScanJob::Running() const {
    return m_run != nullptr;
}

void LocalScanJob::Stop() {
    if (m_run != nullptr)
        m_run->scan.Stop();
}

bool LocalScanJob::Start(const LocalScanRequest& request, const RunContext& context,
                         std::function<void(LocalScanOutcome)> finished) {
    if (m_run != nullptr)
        return false;
    m_run = std::make_unique<Run>(request, *m_relayHost, *m_relay, context);
    m_run->quick = request.quick;
    m_finished = std::move(finished);
    Run& run = *m_run;
    m_job.Start(
        [&run] {
            const bool goOn = run.scan.Load(run.quick, run.result);
            if (!goOn)
                run.scan.End(run.result);
            return goOn;
        },
        [this](bool goOn) { Loaded(goOn); });
    return true;
}

void LocalScanJob::Loaded(bool goOn) {
    if (!goOn)
        return Ended();
    Run& run = *m_run;
    std::string baseFolder;
    if (run.scan.NeedsBaseFolder())
        baseFolder = PickFolder(m_host, kBaseFolderTitle, std::string());
    m_job.Start(
        [&run, baseFolder] {
            const bool goOn = run.scan.Measure(baseFolder, run.result);
            if (!goOn)
                run.scan.End(run.result);
            return goOn;
        },
        [this](bool goOn) { Measured(goOn); });
}

void LocalScanJob::Measured(bool goOn) {
    if (!goOn)
        return Ended();
    Run& run = *m_run;
    const std::optional<std::string> question = run.scan.SaveQuestion(run.result);
    // Yes saves a scan that mostly failed: No is what a stray Enter should pick.
    const bool accepted = !question || m_host.AskYesNo(*question, DefaultAnswer::No);
    m_job.Start(
        [&run, accepted] {
            run.scan.Save(accepted, run.result);
            run.scan.End(run.result);
            return true;
        },
        [this](bool) { Ended(); });
}

void LocalScanJob::Ended() {
    LocalScanOutcome outcome{std::move(m_run->result), std::move(m_run->state.table), std::move(m_run->lines),
                             m_run->findings.TakeHeld()};
    m_run.reset();
    std::function<void(LocalScanOutcome)> finished = std::move(m_finished);
    m_finished = nullptr;
    finished(std::move(outcome));
}
