/*
 * Passes each call of a local scan, unchanged, to the observer given at construction, so that a
 * watcher can override only the calls it needs and then call the base method to keep the chain
 * whole.
 */
#pragma once

#include <string>
#include <vector>

#include "local/LocalScan.h"

// Passes every call of a local scan on to the next observer; a watcher that needs a few of the
// calls overrides those and calls the base.
class ForwardingScanObserver : public LocalScanObserver {
public:
    // Only a reference is kept: next must outlive this observer.
    explicit ForwardingScanObserver(LocalScanObserver& next) : m_next(next) {}

    void OnReset() override { m_next.OnReset(); }
    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override {
        m_next.OnRowStarted(row, rows, folder, name);
    }
    void OnFileSize(const std::string& size) override { m_next.OnFileSize(size); }
    // A subclass that overrides this and skips the base call hides row progress from every
    // observer after it.
    void OnRowDone(const ScanRowProgress& progress) override { m_next.OnRowDone(progress); }
    void OnFileError(const std::string& path, const FileFault& fault) override {
        m_next.OnFileError(path, fault);
    }
    void OnAttributeChanges(const std::string& path, const std::vector<AttributeChange>& changes) override {
        m_next.OnAttributeChanges(path, changes);
    }
    void OnFinished(const LocalScanResult& result) override { m_next.OnFinished(result); }
    void OnDigestProgress(int percent) override { m_next.OnDigestProgress(percent); }
    void OnMessage(const std::string& text) override { m_next.OnMessage(text); }
    void OnFailure(const std::string& cause, const std::string& message) override {
        m_next.OnFailure(cause, message);
    }
    void OnStatus(const std::string& status) override { m_next.OnStatus(status); }
    void OnRunning(bool running) override { m_next.OnRunning(running); }

private:
    LocalScanObserver& m_next;
};
