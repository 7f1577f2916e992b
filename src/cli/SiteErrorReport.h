#pragma once

#include <string>
#include <vector>

#include "web/site/SiteCrawlTypes.h"

// The link errors of a crawl, one finding per URL that ends as "ERROR", with the places that
// link it: on standard error after name ("dovrex-cli create: "), a line per place
//   error: URL (HTTP status 404) found on PAGE:LINE
// for the first kSiteReferrersKept, then "error: URL (CAUSE) found in N more places"; a URL no
// page links (the start, a sitemap's) gets "error: URL (CAUSE)". The missing anchors follow, as
// "error: URL#FRAGMENT (missing anchor) found on PAGE:LINE". With json, one line of kind
// "error" per URL with its cause, found_on [{url, line}] and found_on_more, on standard output.
void PrintSiteErrors(const SiteCrawlResult& result, bool json, const char* name);

// The text lines above for one URL, its cause and its places (none: the head line alone unless
// alone is false).
void PrintErrorPlaces(const std::string& url, const std::string& cause,
                      const std::vector<SiteReferrer>& places, int more, const char* name, bool alone = true);
