/*
 * Runs a creation on BackgroundJob's worker thread and carries its reports back to the panel. The
 * Relay writes the rows, file size and percents into the shared ProgressSnapshot, and sends the
 * status texts and the labels' reset as queued calls to the panel. A PostingHost is built around
 * the same receiver for the creation's host calls. Start builds a new FlsCreation for each run and
 * runs its Build on a copy of the prepared result; the finish callback drops that creation before
 * it hands the result on. Stop, which the destructor also calls, reaches only a creation that
 * still exists.
 */
#include "gui/local/CreationJob.h"

#include <utility>

#include "gui/kit/PostingHost.h"

// The creation's reports as they cross from the worker to the window: the rows into the
// snapshot, the status texts and the reset as queued calls to the panel.
class CreationJob::Relay : public CreationObserver {
public:
    Relay(QObject* receiver, CreationObserver& panel, ProgressSnapshot<CreationRows>& rows)
        : m_receiver(receiver), m_panel(panel), m_rows(rows) {}

    // status is captured by copy because the queued call runs later on the receiver's thread,
    // after the worker's reference may be gone.
    void OnStatus(const std::string& status) override {
        PostTo(m_receiver, [&panel = m_panel, status] { panel.OnStatus(status); });
    }
    void OnResetLabels() override {
        // The snapshot is cleared at once on the worker, while the labels' own reset waits until
        // the panel's thread runs the posted call.
        m_rows.Clear();
        PostTo(m_receiver, [&panel = m_panel] { panel.OnResetLabels(); });
    }
    void OnRow(int row, int rows, const std::string& subfolder, const std::string& name) override {
        // Rows are not posted one by one. Each report overwrites the single snapshot, and the
        // panel's timer draws only what it finds there when it fires.
        m_rows.Update([&](CreationRows& at) {
            at.row = row;
            at.rows = rows;
            at.subfolder.assign(subfolder);
            at.name.assign(name);
        });
    }
    void OnFileSize(const std::string& size) override {
        m_rows.Update([&](CreationRows& at) {
            at.sized = true;
            at.size.assign(size);
        });
    }
    void OnPercent(int percent) override {
        m_rows.Update([percent](CreationRows& at) { at.percent = percent; });
    }
    void OnDigestProgress(int percent) override {
        m_rows.Update([percent](CreationRows& at) { at.digestPercent = percent; });
    }

private:
    QObject* m_receiver;
    CreationObserver& m_panel;
    ProgressSnapshot<CreationRows>& m_rows;
};

CreationJob::CreationJob(CreationObserver& panel, Host& host) {
    // Made here, once the job (the last member) is: they post to its receiver.
    m_relay = std::make_unique<Relay>(m_job.Receiver(), panel, m_rows);
    m_relayHost = std::make_unique<PostingHost>(m_job.Receiver(), host);
}

CreationJob::~CreationJob() {
    Stop();
}

void CreationJob::Stop() {
    if (m_creation != nullptr)
        m_creation->Stop();
}

// A second Start while a job runs returns false and leaves the running creation in place.
bool CreationJob::Start(const CreationSettings& settings, const CreationResult& prepared,
                        const RunContext& context, std::function<void(CreationResult)> finished) {
    if (m_job.Running())
        return false;
    m_creation = std::make_unique<FlsCreation>(m_state, *m_relayHost, *m_relay, context);
    FlsCreation& creation = *m_creation;
    return m_job.Start(
        [&creation, settings, prepared] {
            // The lambda holds prepared as a const copy, so Build fills a fresh copy that becomes
            // the job's result.
            CreationResult result = prepared;
            creation.Build(settings, result);
            return result;
        },
        [this, finished = std::move(finished)](CreationResult result) {
            // The creation is dropped before finished runs, so a Stop made from then on finds none
            // to stop.
            m_creation.reset();
            finished(std::move(result));
        });
}
