#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/FlsTable.h"
#include "cli/FindingWriter.h"
#include "cli/ProgressLine.h"
#include "fls/ListJournal.h"
#include "web/WebScanObserver.h"

// What `dovrex-cli scan` and `links` show of a web scan: the scan's messages unless quiet or
// JSON, the progress line unless quiet, and the cause of each link error, kept for the findings.
class WebScanReport : public WebScanObserver {
public:
    WebScanReport(FindingWriter& writer, bool quiet);

    void OnMessage(const std::string& text) override;
    void OnFailure(const std::string& cause, const std::string& message) override;
    void OnRowFinished(const WebRowProgress& progress) override;
    void OnLinkError(int row, const std::string& item, const LinkFault& fault) override;
    void OnContentChanged(int row, const std::string& item) override;
    void OnRunning(bool running) override;

    // Where the list's journal keeps the places of its links (a site list): each link error found
    // there is named with them, on standard error after prefix and in its JSON object.
    using PlacesOf = std::function<std::optional<LinkPlaces>(const std::string& item)>;
    void NamePlaces(PlacesOf places, std::string prefix);

    // Every row was probed: the findings can be told.
    bool RowsDone() const { return m_rowsDone; }
    // The findings of the first rows of the scanned table, in row order: a link error with its
    // cause, a forced error, a size that differs from the list's, a content that changed at the
    // same size.
    void WriteFindings(const FlsTable& table, int rows);

private:
    FindingWriter& m_writer;
    bool m_quiet;
    bool m_rowsDone = false;
    ProgressLine m_line;
    std::map<int, std::string> m_causes;
    std::set<int> m_contentChanged;
    PlacesOf m_places;
    std::string m_placesPrefix;
};
