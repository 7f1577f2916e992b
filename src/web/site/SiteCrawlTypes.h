#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "web/LinkFault.h"
#include "web/Type4Probe.h"

// What to list from a live site and how gently.
struct SiteCrawlRequest {
    std::string startUrl;
    bool crawl = false;  // follow the pages' links also when a sitemap lists the site
    int depth = 5;       // the most links from the start page to a page still read for links
    int maxUrls = 100000;
    int jobs = 4;                              // requests at once, crawl and measuring together
    std::chrono::milliseconds delay{-1};       // between requests to one host; <0: robots.txt's
    bool external = false;                     // links to other hosts become rows, measured once
    std::string userAgent = "Dovrex";          // the crawl's own; the measuring is the probe's
    std::size_t pageLimit = 10 * 1024 * 1024;  // the most of one page read for links
    std::chrono::milliseconds retryAfterCap{60000};
    // Globs on the whole URL (see UrlFilter): the URLs found that are listed. The start always is.
    std::vector<std::string> includeUrls;
    std::vector<std::string> excludeUrls;
    int retryTimes = 3;
    Type4Options measure;
    // A link with a fragment to a page of the site read whole is an error when no element of the
    // page has that id (or <a> that name): SiteCrawlResult::missingAnchors.
    bool checkAnchors = false;
};

enum class SiteCrawlOutcome { Done, Stopped, BadStart };

// Why the crawl could not begin. RedirectAway, RedirectScheme and TooManyRedirects give the
// redirect's target as the detail.
enum class SiteStartProblem {
    None,
    NotAUrl,
    NoAnswer,
    ErrorStatus,
    RobotsForbid,
    RedirectAway,
    RedirectScheme,  // to a scheme other than http or https
    TooManyRedirects
};

struct SiteWarning {
    enum class Kind {
        NoSitemap,         // none found: the site is crawled
        SitemapNotXml,     // a sitemap that is not one (detail: why)
        SitemapMissing,    // a sitemap robots.txt or an index names gave no answer or an error
        PageTooLarge,      // a page beyond the bound: read for links up to it
        MaxUrlsReached,    // further URLs were left out
        RobotsUnreadable,  // robots.txt answered with a server error: nothing may be crawled
    };
    Kind kind = Kind::NoSitemap;
    std::string url;
    std::string detail;
};

// A page or style sheet that links a URL, and the line of the link.
struct SiteReferrer {
    std::string url;
    int line = 0;
};

struct SiteRow {
    std::string url;
    std::string size;     // the FLS cell: a decimal size, "0" or "ERROR"
    bool failed = false;  // a link error: the cell is "ERROR"
    long status = 0;      // the final HTTP status of a link error, where one decided it
    LinkFault fault;      // why the link is an error, where the probe knows it
    // Of a link error: where it was found, the first kSiteReferrersKept in the order of the
    // page's URL and the line, and how many more places link it. Empty for a URL found only in
    // a sitemap, and for the start.
    std::vector<SiteReferrer> foundOn;
    int foundOnMore = 0;
};

inline constexpr std::size_t kSiteReferrersKept = 5;

struct SiteCrawlResult {
    SiteCrawlOutcome outcome = SiteCrawlOutcome::Done;
    SiteStartProblem startProblem = SiteStartProblem::None;
    std::string startDetail;    // libcurl's text, or the status
    std::vector<SiteRow> rows;  // sorted by URL
    std::string startUrl;       // canonical
    bool usedSitemap = false;
    int errors = 0;
    int leftOutByRobots = 0;
    int pagesRead = 0;
    // With checkAnchors: one "ERROR" row per link URL with its fragment whose anchor is missing,
    // sorted by URL; no rows of the list, and not counted in errors.
    std::vector<SiteRow> missingAnchors;
};

struct SiteCrawlProgress {
    int found = 0;
    int measured = 0;
    int pagesRead = 0;
    std::string current;
};

class SiteCrawlObserver {
public:
    virtual ~SiteCrawlObserver() = default;
    virtual void OnProgress(const SiteCrawlProgress&) {}
    virtual void OnWarning(const SiteWarning&) {}
};
