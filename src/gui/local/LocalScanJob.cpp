#include "gui/local/LocalScanJob.h"

#include <optional>
#include <utility>

#include "gui/kit/PostingHost.h"
#include "local/PickFolder.h"

// The scan's reports as they cross from the worker to the window: the rows into the snapshot,
// everything else as queued calls to the panel.
class LocalScanJob::Relay : public LocalScanObserver {
public:
    Relay(QObject* receiver, LocalScanObserver& panel, ProgressSnapshot<LocalScanRows>& rows)
        : m_receiver(receiver), m_panel(panel), m_rows(rows) {}

    void OnReset() override {
        m_rows.Clear();
        Post([](LocalScanObserver& panel) { panel.OnReset(); });
    }
    void OnMessage(const std::string& text) override {
        Post([text](LocalScanObserver& panel) { panel.OnMessage(text); });
    }
    void OnStatus(const std::string& status) override {
        Post([status](LocalScanObserver& panel) { panel.OnStatus(status); });
    }
    void OnRunning(bool running) override {
        Post([running](LocalScanObserver& panel) { panel.OnRunning(running); });
    }
    void OnFinished(const LocalScanResult& result) override {
        Post([result](LocalScanObserver& panel) { panel.OnFinished(result); });
    }
    void OnFileError(const std::string& path, const FileFault& fault) override {
        Post([path, fault](LocalScanObserver& panel) { panel.OnFileError(path, fault); });
    }

    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override {
        m_rows.Update([&](LocalScanRows& at) {
            at.row = row;
            at.rows = rows;
            at.folder.assign(folder);
            at.name.assign(name);
        });
    }
    void OnFileSize(const std::string& size) override {
        m_rows.Update([&](LocalScanRows& at) {
            at.sized = true;
            at.size.assign(size);
        });
    }
    void OnRowDone(const ScanRowProgress& progress) override {
        m_rows.Update([&](LocalScanRows& at) {
            at.done = true;
            at.progress = progress;
        });
    }
    void OnDigestProgress(int percent) override {
        m_rows.Update([percent](LocalScanRows& at) { at.digestPercent = percent; });
    }

private:
    template <typename Call>
    void Post(Call call) {
        PostTo(m_receiver, [&panel = m_panel, call = std::move(call)] { call(panel); });
    }

    QObject* m_receiver;
    LocalScanObserver& m_panel;
    ProgressSnapshot<LocalScanRows>& m_rows;
};

// One scan: the engine's own state, made from the request, and its result between the steps.
struct LocalScanJob::Run {
    Run(const LocalScanRequest& request, Host& host, LocalScanObserver& observer, const RunContext& context)
        : state(StateOf(request)), scan(state, host, observer, context) {
        scan.KeepLoadedValues(request.keepLoadedValues);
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
    LocalScan scan;
    LocalScanResult result;
    bool quick = false;
};

LocalScanJob::LocalScanJob(LocalScanObserver& panel, Host& host) : m_host(host) {
    // Made here, once the job (the last member) is: they post to its receiver.
    m_relay = std::make_unique<Relay>(m_job.Receiver(), panel, m_rows);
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
    LocalScanOutcome outcome{std::move(m_run->result), std::move(m_run->state.table)};
    m_run.reset();
    std::function<void(LocalScanOutcome)> finished = std::move(m_finished);
    m_finished = nullptr;
    finished(std::move(outcome));
}
