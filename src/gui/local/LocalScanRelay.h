#pragma once

#include <QObject>
#include <string>

#include "gui/kit/BackgroundJob.h"
#include "gui/kit/ProgressSnapshot.h"
#include "local/LocalScan.h"

// The row at hand and the counters as the worker leaves them; the panel draws them on its timer.
struct LocalScanRows {
    int row = -1;  // the row begun (0-based), -1 before the first
    int rows = 0;
    std::string folder;
    std::string name;
    bool sized = false;
    std::string size;
    bool done = false;  // a row has been finished: progress holds its counters
    ScanRowProgress progress;
    int digestPercent = -1;  // the digest of the row at hand, -1 before one reported
};

// A local scan's reports as they cross from the worker to the window: the rows into the snapshot,
// everything else as queued calls to the panel, in the order they were made.
class LocalScanRelay : public LocalScanObserver {
public:
    LocalScanRelay(QObject* receiver, LocalScanObserver& panel, ProgressSnapshot<LocalScanRows>& rows)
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
