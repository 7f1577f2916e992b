#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "web/site/SiteCrawlTypes.h"

// new --site: the live site listed again, against the type 4 list that create --site made.

// The crawl's choices the list keeps after its header; empty or nullopt where it keeps none.
struct KeptSiteChoices {
    std::string site;
    bool crawl = false;
    std::optional<int> depth;
    std::vector<std::string> includeUrls;
    std::vector<std::string> excludeUrls;
};
KeptSiteChoices KeptSiteChoicesOf(const FlsTable& table);

// What the site and the list's rows tell apart, both sides in canonical form (a row written
// from a folder names the same URL as the site does).
struct SiteListChanges {
    std::vector<SiteRow> added;     // the site's URLs that no row names, in the crawl's order
    std::vector<std::string> gone;  // the rows' URLs on the site's host the crawl no longer gave, sorted
};
SiteListChanges CompareSiteWithList(const FlsTable& table, int rows, const SiteCrawlResult& crawl);

// The list file as it is with a row for each of rows after it (the URL, its size in both
// columns), written whole or not at all.
bool AppendSiteRows(const std::string& fls, const std::vector<SiteRow>& rows);
