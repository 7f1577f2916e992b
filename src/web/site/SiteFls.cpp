/*
 * Builds the text of a type 4 list from a crawl and writes it to disk. SiteFlsText emits the
 * "Type",4 header, the settings rows that FormatSettingRows makes from the site, crawl, depth and
 * URL filters, then one CRLF row per result row. WriteSiteFls takes the list's lock before writing
 * through AtomicFileWriter.
 */
#include "web/site/SiteFls.h"

#include "base/AtomicFile.h"
#include "base/FlsLock.h"
#include "base/ListSettings.h"
#include "fls/ListSettingsRows.h"

namespace {

constexpr const char* kCrLf = "\r\n";

// One quoted field; a double quote cannot stand in a cell and is dropped, as the writer of the
// lists drops it.
void AppendField(std::string& line, const std::string& cell) {
    // The first field opens with a quote, later ones with comma-quote: cells a and 12 give
    // "a","12".
    line += line.empty() ? "\"" : ",\"";
    for (const char c : cell) {
        if (c != '"')
            line += c;
    }
    line += '"';
}

// Example: item u with sizes 5 and 5 gives "u","5","5" followed by CRLF.
std::string Row(const std::string& item, const std::string& newSize, const std::string& oldSize) {
    std::string line;
    AppendField(line, item);
    AppendField(line, newSize);
    AppendField(line, oldSize);
    return line + kCrLf;
}

}  // namespace

std::string SiteFlsText(const SiteCrawlResult& result, const SiteCrawlRequest& request) {
    ListSettings settings;
    settings.Add(kSiteKey, result.startUrl);
    if (request.crawl)
        settings.Add(kCrawlKey, "yes");
    // The depth is always written, crawl only when set, so a list without a crawl row reads as not
    // crawled.
    settings.Add(kDepthKey, std::to_string(request.depth));
    for (const std::string& pattern : request.includeUrls)
        settings.Add(ListSettings::kIncludeUrlKey, pattern);
    for (const std::string& pattern : request.excludeUrls)
        settings.Add(ListSettings::kExcludeUrlKey, pattern);
    std::string text = std::string("\"Type\",4") + kCrLf + FormatSettingRows(settings, 4);
    for (const SiteRow& row : result.rows)
        text += Row(row.url, row.size, row.size);
    return text;
}

bool WriteSiteFls(const SiteCrawlResult& result, const SiteCrawlRequest& request, const std::string& path,
                  std::string& problem) {
    // A list another process is writing is not written over.
    Result<FlsLock, FlsLockError> lock = FlsLock::Take(path);
    // The lock is held in lock until the function returns, so it covers the whole write below.
    if (!lock) {
        problem = LockRefusalCause(lock.Error());
        return false;
    }
    AtomicFileWriter writer(path);
    if (writer.Open() && writer.Write(SiteFlsText(result, request)) && writer.Commit())
        return true;
    // The writer's own text, whichever of Open, Write or Commit stopped.
    problem = writer.Problem();
    return false;
}
