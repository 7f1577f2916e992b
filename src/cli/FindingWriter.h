#pragma once

#include <QJsonObject>
#include <string>

#include "local/Finding.h"

// Writes findings on standard output as they come, as text lines (FindingText) or as JSON
// Lines (FindingJson), and counts them.
class ProgressLine;

class FindingWriter {
public:
    explicit FindingWriter(bool json) : m_json(json) {}

    // The progress line to erase before a text line.
    void SetProgressLine(ProgressLine* progress) { m_progress = progress; }
    void Write(const Finding& finding);
    // An entry left out: in text on standard error after prefix, as "left out: PATH: why" (it
    // is no result of the command, but a gap in it); in JSON on standard output like any other.
    void WriteLeftOut(const Finding& finding, const std::string& prefix);
    bool Json() const { return m_json; }
    const FindingCounts& Counts() const { return m_counts; }

    // The counts line that follows the findings of a scan: "2 changed, 1 error, 3 new.", or
    // "No findings." Text form only.
    std::string CountsText() const { return FindingCountsText(m_counts); }
    // The counts as the summary object holds them: {"changed": 2, "error": 1, ...}.
    QJsonObject CountsJson() const;

private:
    bool m_json;
    ProgressLine* m_progress = nullptr;
    FindingCounts m_counts;
};

// The JSON object of a finding: kind, path (or url, and its _base64 twin for a name that is not
// UTF-8), old_size, new_size, old_dvxn, new_dvxn (null where the cell holds no value) and cause
// (null when none); a move also has old_path (and old_path_base64), the row's path.
QJsonObject FindingJson(const Finding& finding);
