#pragma once

#include <string>

#include "web/site/SiteCrawlTypes.h"

// Why the crawl could not begin, after the start URL and ": " ("the start page redirects to URL,
// another site"): the one text of each cause, for standard error, JSON and the window alike,
// with any password of a URL masked. Not for NotAUrl, which has no start URL to follow.
std::string SiteStartCause(const SiteCrawlResult& result);
