#pragma once

#include <string>

#include "web/site/SiteCrawlTypes.h"

// The type 4 list of a finished crawl: the header, the settings rows that let a later run list the
// site again without its options ("#dovrex:site=URL", "#dovrex:crawl=yes" when crawled,
// "#dovrex:depth=N"), then one row per URL with its size in both columns, in the result's order.
// The keys of those rows.
inline constexpr const char* kSiteKey = "site";
inline constexpr const char* kCrawlKey = "crawl";
inline constexpr const char* kDepthKey = "depth";

std::string SiteFlsText(const SiteCrawlResult& result, const SiteCrawlRequest& request);

// Writes that list to path through a temporary file renamed over it, so that nothing half written
// is ever seen; false with the cause in problem.
bool WriteSiteFls(const SiteCrawlResult& result, const SiteCrawlRequest& request, const std::string& path,
                  std::string& problem);
