/*
 * Prints the failed rows of a crawl, first those of its rows and then those of its missing
 * anchors. Each one becomes either a JSON line of kind "error" or text lines on standard error,
 * one for each place that links to it.
 */
#include "cli/SiteErrorReport.h"

#include <QJsonArray>
#include <cstdio>
#include <string>

#include "base/MaskedUrl.h"
#include "cli/JsonLines.h"
#include "cli/SiteCrawlRun.h"

namespace {

void PrintJson(const SiteRow& row) {
    QJsonObject object;
    object.insert("kind", "error");
    PutName(object, "url", MaskedUrl(row.url));
    object.insert("cause", TextValue(SiteRowCause(row)));
    QJsonArray places;
    for (const SiteReferrer& from : row.foundOn) {
        QJsonObject place;
        PutName(place, "url", MaskedUrl(from.url));
        place.insert("line", from.line);
        places.append(place);
    }
    object.insert("found_on", places);
    object.insert("found_on_more", row.foundOnMore);
    PrintJsonLine(object);
}

}  // namespace

void PrintErrorPlaces(const std::string& url, const std::string& cause,
                      const std::vector<SiteReferrer>& places, int more, const char* name, bool alone) {
    const std::string head = std::string(name) + "error: " + MaskedUrl(url) + " (" + cause + ")";
    // A URL with no known places gets its head line only when alone is true. WebScanReport passes
    // false because it has already written that finding.
    if (places.empty() && more == 0) {
        if (alone)
            std::fprintf(stderr, "%s\n", head.c_str());
        return;
    }
    for (const SiteReferrer& from : places)
        std::fprintf(stderr, "%s found on %s:%d\n", head.c_str(), MaskedUrl(from.url).c_str(), from.line);
    if (more > 0)
        std::fprintf(stderr, "%s found in %d more %s\n", head.c_str(), more, more == 1 ? "place" : "places");
}

void PrintSiteErrors(const SiteCrawlResult& result, bool json, const char* name) {
    // Both lists are scanned in this order, and only the rows marked failed are printed.
    for (const std::vector<SiteRow>* rows : {&result.rows, &result.missingAnchors}) {
        for (const SiteRow& row : *rows) {
            if (!row.failed)
                continue;
            if (json)
                PrintJson(row);
            else
                PrintErrorPlaces(row.url, SiteRowCause(row), row.foundOn, row.foundOnMore, name);
        }
    }
}
