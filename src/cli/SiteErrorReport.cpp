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

void PrintText(const SiteRow& row, const char* name) {
    const std::string head =
        std::string(name) + "error: " + MaskedUrl(row.url) + " (" + SiteRowCause(row) + ")";
    if (row.foundOn.empty()) {
        std::fprintf(stderr, "%s\n", head.c_str());
        return;
    }
    for (const SiteReferrer& from : row.foundOn)
        std::fprintf(stderr, "%s found on %s:%d\n", head.c_str(), MaskedUrl(from.url).c_str(), from.line);
    if (row.foundOnMore > 0)
        std::fprintf(stderr, "%s found in %d more %s\n", head.c_str(), row.foundOnMore,
                     row.foundOnMore == 1 ? "place" : "places");
}

}  // namespace

void PrintSiteErrors(const SiteCrawlResult& result, bool json, const char* name) {
    for (const SiteRow& row : result.rows) {
        if (!row.failed)
            continue;
        if (json)
            PrintJson(row);
        else
            PrintText(row, name);
    }
}
