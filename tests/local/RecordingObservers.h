/*
 * Test observers that turn each engine callback into an entry in a public vector or counter, in
 * call order, so a test can compare them after a run. Each std::function hook is optional. Where a
 * callback both records and hooks, the hook runs after the entry is stored, so it already sees its
 * own row in the lists.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "local/CreationObserver.h"
#include "local/LocalScan.h"

// Observers that keep what the engines report, with hooks a test uses to act at one moment
// (for example to press Stop while a given row runs).
struct CreationRecorder : CreationObserver {
    std::vector<std::string> statuses;
    std::vector<std::string> rowLabels;  // "i/n sub|name"
    std::vector<int> percents;
    int resets = 0;
    // An empty hook is skipped.
    std::function<void(int row)> onRow;
    std::function<void(int count)> onFileFound;

    void OnStatus(const std::string& status) override { statuses.push_back(status); }
    void OnResetLabels() override { ++resets; }
    void OnRow(int row, int rows, const std::string& sub, const std::string& name) override {
        rowLabels.push_back(std::to_string(row) + "/" + std::to_string(rows) + " " + sub + "|" + name);
        if (onRow)
            onRow(row);
    }
    void OnPercent(int percent) override { percents.push_back(percent); }
    // The found name is dropped; only the running count reaches the hook.
    void OnFileFound(const std::string&, int count) override {
        if (onFileFound)
            onFileFound(count);
    }
};

struct ScanRecorder : LocalScanObserver {
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::vector<std::string> files;  // folder + "|" + name per row
    std::vector<ScanRowProgress> progress;
    std::vector<bool> running;
    // Only the fault's code is kept, not its text.
    std::vector<std::pair<std::string, FileFaultCode>> fileErrors;  // path and cause
    int resets = 0;
    int finished = 0;
    std::function<void()> onReset;
    std::function<void(int row)> onRowStarted;
    std::function<void(int percent)> onDigest;

    void OnReset() override {
        ++resets;
        if (onReset)
            onReset();
    }
    void OnMessage(const std::string& text) override { messages.push_back(text); }
    void OnStatus(const std::string& status) override { statuses.push_back(status); }
    void OnRunning(bool on) override { running.push_back(on); }
    void OnRowStarted(int row, int, const std::string& folder, const std::string& name) override {
        files.push_back(folder + "|" + name);
        if (onRowStarted)
            onRowStarted(row);
    }
    void OnRowDone(const ScanRowProgress& p) override { progress.push_back(p); }
    void OnFileError(const std::string& path, const FileFault& fault) override {
        fileErrors.emplace_back(path, fault.code);
    }
    void OnFinished(const LocalScanResult&) override { ++finished; }
    // Nothing is stored for digest progress; without onDigest the report is ignored.
    void OnDigestProgress(int percent) override {
        if (onDigest)
            onDigest(percent);
    }
};
