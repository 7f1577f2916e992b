/*
 * An observer of a web scan. While the scan runs it shows the progress line and messages, and it
 * records each row's link-error cause and the rows whose content changed. Once the scan is over,
 * WriteFindings walks the table and turns each row that differs into a Finding for the
 * FindingWriter, using the causes recorded earlier. NamePlaces must be called before WriteFindings
 * for link errors to carry the places that link them.
 */
#include "cli/WebScanReport.h"

#include "base/MaskedUrl.h"
#include "cli/ScanMessage.h"
#include "cli/SiteErrorReport.h"
#include "fls/FlsRowRules.h"
#include "local/ProgressText.h"

// The writer gets the same progress line, so it can work with the line this report draws.
WebScanReport::WebScanReport(FindingWriter& writer, bool quiet) : m_writer(writer), m_quiet(quiet) {
    if (quiet)
        m_line.Disable();
    m_writer.SetProgressLine(&m_line);
}

void WebScanReport::OnMessage(const std::string& text) {
    if (!m_quiet && !m_writer.Json())
        PrintScanMessage(m_line, text);
}

void WebScanReport::OnFailure(const std::string&, const std::string& message) {
    PrintScanFailure(m_line, message);
}

void WebScanReport::OnRowFinished(const WebRowProgress& progress) {
    // The scan is complete only when every counted row is finished, for example 40 of 40.
    m_rowsDone = progress.counts.finishedRows == progress.counts.rows;
    m_line.Show(CreationCounterText(progress.counts.finishedRows, progress.counts.rows) + " " +
                    PercentText(progress.percent) + MaskedUrl(progress.url.folder + progress.url.file),
                progress.percent == 100);
}

void WebScanReport::OnLinkError(int row, const std::string&, const LinkFault& fault) {
    // Keyed by row: a later error for the same row replaces the earlier cause.
    m_causes[row] = LinkFaultText(fault);
}

void WebScanReport::OnContentChanged(int row, const std::string&) {
    m_contentChanged.insert(row);
}

void WebScanReport::NamePlaces(PlacesOf places, std::string prefix) {
    m_places = std::move(places);
    m_placesPrefix = std::move(prefix);
}

void WebScanReport::OnRunning(bool running) {
    if (!running)
        m_line.Clear();
}

void WebScanReport::WriteFindings(const FlsTable& table, int rows) {
    // Stops at whichever comes first, the given row count or the table's size.
    for (int row = 0; row < rows && static_cast<std::size_t>(row) < table.Item.size(); ++row) {
        const auto r = static_cast<std::size_t>(row);
        if (IsCommentItem(table.Item[r]))
            continue;
        Finding finding;
        finding.url = true;
        finding.path = MaskedUrl(std::string(table.Item[r]));
        finding.oldSize = table.Stored(r).size;
        finding.newSize = table.Fresh(r).size;
        if (finding.newSize == kErrorMarker) {
            finding.kind = FindingKind::Error;
            const auto cause = m_causes.find(row);
            // If no cause was recorded, or the recorded one is empty, the finding says "link
            // error".
            finding.cause = cause != m_causes.end() && !cause->second.empty() ? cause->second : "link error";
            // With places, the finding and its text lines are written here, and continue skips the
            // common Write at the end of the loop.
            if (m_places) {
                if (const std::optional<LinkPlaces> kept = m_places(std::string(table.Item[r]))) {
                    std::vector<SiteReferrer> places;
                    finding.foundOn.emplace();
                    for (const LinkPlace& from : kept->places) {
                        finding.foundOn->push_back({MaskedUrl(from.page), from.line});
                        // The raw page is kept here because PrintErrorPlaces masks the URLs
                        // itself.
                        places.push_back({from.page, from.line});
                    }
                    finding.foundOnMore = kept->more;
                    m_writer.Write(finding);
                    if (!m_writer.Json())
                        PrintErrorPlaces(std::string(table.Item[r]), finding.cause, places, kept->more,
                                         m_placesPrefix.c_str(), false);
                    continue;
                }
            }
        } else if (finding.newSize == kForcedErrorMarker) {
            finding.kind = FindingKind::Error;
            finding.cause = "forced error: no application";
        } else if (NumericSize(finding.oldSize) != NumericSize(finding.newSize)) {
            finding.cause = "size";
        } else if (m_contentChanged.count(row) > 0) {
            finding.cause = "content";
        } else {
            // A row with no difference writes nothing.
            continue;
        }
        m_writer.Write(finding);
    }
}
