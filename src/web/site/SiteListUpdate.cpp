/*
 * Reads what a site list kept, compares the list with a fresh crawl and appends new rows.
 * KeptSiteChoicesOf reads the settings rows that SiteFlsText writes. CompareSiteWithList sets the
 * list's rows, in canonical form, against the crawl's rows to find URLs added and gone.
 * AppendSiteRows rewrites the whole file with the added rows after it.
 */
#include "web/site/SiteListUpdate.h"

#include <fstream>
#include <iterator>
#include <set>

#include "base/AtomicFile.h"
#include "fls/FlsFile.h"
#include "web/site/SiteFls.h"
#include "web/site/SiteUrl.h"

namespace {
// The value of the first settings row of key; empty without one.
std::string FirstSetting(const FlsTable& table, const std::string& key) {
    // The first row with the key wins; later duplicates are ignored.
    for (const auto& [name, value] : table.Settings.Entries()) {
        if (name == key)
            return value;
    }
    return {};
}
}  // namespace

KeptSiteChoices KeptSiteChoicesOf(const FlsTable& table) {
    KeptSiteChoices kept;
    kept.site = FirstSetting(table, kSiteKey);
    kept.crawl = FirstSetting(table, kCrawlKey) == "yes";
    // A depth that is not a small whole number is none.
    if (const std::string depth = FirstSetting(table, kDepthKey);
        !depth.empty() && depth.size() < 5 && depth.find_first_not_of("0123456789") == std::string::npos)
        kept.depth = std::stoi(depth);
    // Every include and exclude row is kept, in file order.
    for (const auto& [name, value] : table.Settings.Entries()) {
        if (name == ListSettings::kIncludeUrlKey)
            kept.includeUrls.push_back(value);
        else if (name == ListSettings::kExcludeUrlKey)
            kept.excludeUrls.push_back(value);
    }
    return kept;
}

SiteListChanges CompareSiteWithList(const FlsTable& table, int rows, const SiteCrawlResult& crawl) {
    std::set<std::string> known;
    // Only the first rows items are read; comment items are skipped, and an item that does not
    // normalise is kept as written.
    for (int i = 0; i < rows; ++i) {
        const std::string item(table.Item[static_cast<std::size_t>(i)]);
        if (!IsCommentItem(item)) {
            const std::string canonical = NormaliseSiteUrl(item);
            known.insert(canonical.empty() ? item : canonical);
        }
    }
    SiteListChanges changes;
    std::set<std::string> onSite;
    for (const SiteRow& row : crawl.rows) {
        onSite.insert(row.url);
        if (known.count(row.url) == 0)
            changes.added.push_back(row);
    }
    const std::optional<SiteUrl> start = ParseSiteUrl(crawl.startUrl);
    // Only URLs on the start's site can be gone, so rows for other hosts never are; if the start
    // does not parse, nothing is gone. Iterating the set yields gone in sorted order.
    for (const std::string& url : known) {
        const std::optional<SiteUrl> parsed = ParseSiteUrl(url);
        if (parsed && start && SameSite(*parsed, *start) && onSite.count(url) == 0)
            changes.gone.push_back(url);
    }
    return changes;
}

bool AppendSiteRows(const std::string& fls, const std::vector<SiteRow>& rows) {
    std::ifstream in(fls, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened or read gives false before anything is written.
    if (!in.good() && !in.eof())
        return false;
    // Makes the new rows begin on their own line.
    if (!text.empty() && text.back() != '\n')
        text += "\r\n";
    for (const SiteRow& row : rows)
        text += FormatFields({row.url, row.size, row.size}) + "\r\n";
    AtomicFileWriter writer(fls);
    return writer.Open() && writer.Write(text) && writer.Commit();
}
