#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "local/Finding.h"
#include "local/ForwardingScanObserver.h"
#include "local/ScanFindings.h"

// The findings a panel lists, as the command line prints them: the first ones as text lines, and
// how many more there were (the log holds every row), and the counts of each kind.
struct FindingLines {
    static constexpr std::size_t kListed = 1000;

    std::vector<std::string> first;
    std::size_t more = 0;
    FindingCounts counts;

    void Add(const Finding& finding) {
        counts.Add(finding.kind);
        if (first.size() < kListed)
            first.push_back(FindingText(finding));
        else
            ++more;
    }
};

// Passes every call on to the next observer, and makes the findings of the rows as the command
// line does. The update's own scan messages speak of a check: it drops them (passMessages false).
class FindingsTap : public ForwardingScanObserver {
public:
    FindingsTap(LocalScanObserver& next, ScanFindings& findings, bool passMessages)
        : ForwardingScanObserver(next), m_findings(findings), m_passMessages(passMessages) {}

    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override {
        m_findings.RowStarted(row, folder, name);
        ForwardingScanObserver::OnRowStarted(row, rows, folder, name);
    }
    void OnRowDone(const ScanRowProgress& progress) override {
        m_findings.RowDone();
        ForwardingScanObserver::OnRowDone(progress);
    }
    void OnFileError(const std::string& path, const FileFault& fault) override {
        m_findings.FileError(path, fault);
        ForwardingScanObserver::OnFileError(path, fault);
    }
    void OnAttributeChanges(const std::string& path, const std::vector<AttributeChange>& changes) override {
        m_findings.AttributeChanges(path, changes);
    }
    void OnMessage(const std::string& text) override {
        if (m_passMessages)
            ForwardingScanObserver::OnMessage(text);
    }

private:
    ScanFindings& m_findings;
    bool m_passMessages;
};
