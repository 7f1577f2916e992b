#pragma once

#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RunContext.h"
#include "web/Type4Probe.h"
#include "web/site/AnchorCheck.h"
#include "web/site/CssLinks.h"
#include "web/site/RobotsRules.h"
#include "web/site/SiteCrawlTypes.h"
#include "web/site/SiteFetcher.h"
#include "web/site/SiteUrl.h"
#include "web/site/UrlFilter.h"

// Lists a live site: robots.txt first, then the start page (which must answer), the sitemaps,
// and the pages' links when crawling; every URL of the site found becomes a row, measured by the
// type 4 probe. Runs as steps in the event loop of the calling thread: Start returns at once and
// `finished` is called once at the end, from the event loop. At most `jobs` requests are out at
// once, the crawl's and the measuring's together.
class SiteCrawl {
public:
    using Finished = std::function<void(const SiteCrawlResult&)>;
    // Where the host delays and Retry-After waits are measured from; the steady clock unless a
    // test sets its own, so that no test has to wait out a delay to see it kept.
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    explicit SiteCrawl(SiteCrawlObserver& observer, const RunContext& context = {}, Now now = {});
    ~SiteCrawl();
    SiteCrawl(const SiteCrawl&) = delete;
    SiteCrawl& operator=(const SiteCrawl&) = delete;

    void Start(const SiteCrawlRequest& request, Finished finished);
    // Ends at once: every request is dropped and the result is Stopped.
    void Stop();
    bool Running() const { return m_running; }

private:
    // OriginRobots: the robots.txt of another origin of the site (another scheme or port).
    enum class JobKind { Robots, StartPage, Sitemap, Page, OriginRobots };
    enum class Phase { Robots, StartPage, Sitemaps, Crawl };
    struct FetchJob {
        JobKind kind = JobKind::Page;
        SiteUrl url;
        int depth = 0;
        int redirects = 0;
        int retries = 0;
        int nesting = 0;       // sitemap index levels above a sitemap
        bool named = false;    // a sitemap named by robots.txt or an index, not guessed
        std::string origin{};  // of an OriginRobots job, as it was asked (before any redirect)
        std::chrono::steady_clock::time_point notBefore{};
    };
    struct MeasureJob {
        int row = 0;
        int retries = 0;
        std::chrono::steady_clock::time_point notBefore{};
    };
    // A link's place: the page or sheet read (its index in m_readUrls) and the line.
    struct Referrer {
        int page = -1;
        int line = 0;
        bool operator==(const Referrer&) const = default;
    };
    struct RowEntry {
        SiteUrl url;
        std::string size;
        bool failed = false;
        long status = 0;
        LinkFault fault;
        bool measured = false;
        bool html = false;   // measured as an HTML page
        bool css = false;    // measured as a style sheet
        int pageDepth = -1;  // to be read for links at this depth once measured as HTML; -1 not
        // Where it is linked: the first kSiteReferrersKept by page URL and line, and how many
        // places in all (a link repeated on one line counts once).
        std::vector<Referrer> foundOn;
        int foundOnCount = 0;
        Referrer lastFoundOn;
    };
    // A page's or sheet's links as it gives them, and the URL they resolve against: resolved
    // one at a time, so that a page of a million links costs no million URLs at once.
    // A URL found on an origin whose robots.txt is still on its way: found again once it is read.
    struct Waiting {
        SiteUrl url;
        int depth = 0;
        bool hasFrom = false;
        Referrer from;
    };
    struct OriginRobots {
        bool ready = false;
        RobotsRules rules;
        std::vector<Waiting> waiting;
    };
    struct PageLinks {
        SiteUrl base;
        std::vector<FoundLink> links;
    };

    void Pump();
    bool StartNextFetch(std::chrono::steady_clock::time_point now,
                        std::chrono::steady_clock::time_point& wake);
    bool StartNextMeasure(std::chrono::steady_clock::time_point now,
                          std::chrono::steady_clock::time_point& wake);
    bool HostReady(const std::string& host, std::chrono::steady_clock::time_point notBefore,
                   std::chrono::steady_clock::time_point now,
                   std::chrono::steady_clock::time_point& wake) const;
    void NoteRequest(const std::string& host);
    void Fetched(const SiteFetchResult& result);
    void Measured(Type4Outcome outcome);
    // Whether a row's measuring should GET it and keep the body to read: a page that is to be
    // read for links, or a style sheet a page links, as its name suggests.
    bool WantsBody(const RowEntry& row) const;
    // Reads the page or sheet the measuring of url brought, at the URL it came from.
    void ReadMeasuredPage(const SiteUrl& url, Type4Outcome& outcome, int depth);
    void ReadLinks(const SiteUrl& page, int depth, const std::string& body, const std::string& contentType,
                   bool cut);
    bool Retry(int& retries, long status, const std::string& retryAfter,
               std::chrono::steady_clock::time_point& notBefore) const;
    bool FollowRedirect(FetchJob& job, const SiteFetchResult& result);
    void RobotsArrived(const SiteFetchResult& result);
    void OriginRobotsArrived(const FetchJob& job, const SiteFetchResult& result);
    // The rules for url's origin; nullptr while its robots.txt is asked for (url then waits).
    const RobotsRules* RulesFor(const SiteUrl& url, int depth, const Referrer* from);
    void StartPageArrived(const FetchJob& job, const SiteFetchResult& result);
    void SitemapArrived(const FetchJob& job, const SiteFetchResult& result);
    void PageArrived(const FetchJob& job, const SiteFetchResult& result);
    PageLinks LinksOf(const SiteUrl& page, const std::string& body, const std::string& contentType, bool cut);
    // Each link found resolved, and Found with its place.
    void FoundAll(const PageLinks& links, int page, int depth);
    // A URL a sitemap lists (from is null) or a page or style sheet links.
    void Found(const SiteUrl& url, int depth, const Referrer* from = nullptr);
    void NoteReferrer(RowEntry& row, const Referrer& from);
    // The index a page or sheet read gets in m_readUrls.
    int PageRead(const SiteUrl& page);
    // The row's index, or -1 when --max-urls leaves it out.
    int AddRow(const SiteUrl& url);
    void QueuePage(const SiteUrl& url, int depth);
    void QueueSitemap(const SiteUrl& url, int nesting, bool named);
    void PhaseDone();
    void BadStart(SiteStartProblem problem, const std::string& detail);
    void End(SiteCrawlOutcome outcome);
    void Warn(SiteWarning::Kind kind, const std::string& url, const std::string& detail = {});
    void Report(const std::string& current);
    std::chrono::milliseconds HostDelay() const;

    SiteCrawlObserver& m_observer;
    RunContext m_context;
    Now m_now;
    SiteCrawlRequest m_request;
    UrlFilter m_urls;
    Finished m_finished;
    bool m_running = false;
    Phase m_phase = Phase::Robots;
    SiteUrl m_start;
    bool m_startIsSitemap = false;
    RobotsRules m_robots;                                // of the start's origin
    std::map<std::string, OriginRobots> m_originRobots;  // of the site's other origins
    std::unique_ptr<SiteFetcher> m_fetcher;
    std::unique_ptr<Type4ProbePool> m_pool;
    std::unordered_map<int, FetchJob> m_fetching;  // the jobs of the transfers in flight, by id
    int m_nextFetchId = 0;
    std::deque<FetchJob> m_fetchQueue;
    std::deque<MeasureJob> m_measureQueue;
    std::unordered_map<int, MeasureJob> m_measuring;  // by row
    int m_phaseOpen = 0;                              // jobs of the current phase not yet done
    std::vector<RowEntry> m_rows;
    std::unordered_map<std::string, int> m_rowIndex;
    std::set<std::string> m_pagesQueued;
    std::set<std::string> m_pagesRead;
    std::set<std::string> m_sitemapsQueued;
    std::set<std::string> m_robotsLeftOut;
    PageLinks m_startLinks;
    int m_startPageId = -1;
    std::vector<std::string> m_readUrls;  // the pages and sheets read, in reading order
    bool m_sitemapFound = false;
    bool m_maxUrlsWarned = false;
    std::map<std::string, std::chrono::steady_clock::time_point> m_hostNext;
    int m_measured = 0;
    SiteCrawlResult m_result;
    AnchorCheck m_anchors;  // with checkAnchors
    QTimer m_wakeTimer;
    QTimer m_stopPoll;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
