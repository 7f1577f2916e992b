/*
 * Runs a whole-site crawl on a Qt event loop. It reads robots.txt, the start page and the sitemaps
 * as phases in that order. Then it measures every URL found and reads same-site pages and style
 * sheets for more links until the queues drain. Two request paths share the --jobs budget and one
 * connection cache: SiteFetcher GETs, answered in Fetched, and the Type4ProbePool measuring of
 * each row, answered in Measured. Pump starts whatever the per-host delays allow and arms a timer
 * for the rest. m_phaseOpen counts a phase's open fetches, and End turns the rows into the sorted
 * result.
 */
#include "web/site/SiteCrawl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "web/MediaType.h"
#include "web/site/CssLinks.h"
#include "web/site/HtmlLinks.h"
#include "web/site/HttpDate.h"
#include "web/site/PageCharset.h"
#include "web/site/SitemapReader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRobotsLimit = 512 * 1024;  // RFC 9309 asks for at least 500 KiB
// Redirects one fetch job may follow before its result goes to its handler as it stands.
constexpr int kMaxRedirects = 10;
// Sitemap indexes may name further indexes only down to this depth.
constexpr int kMaxSitemapNesting = 3;
// How often, in ms, the run context is checked for a stop request while running.
constexpr int kStopPollMs = 100;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The lower-case extension of a path's last segment; "" without one.
std::string Extension(const std::string& path) {
    // With no "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is the last
    // segment. Example: "/a/B.HTML" gives "html", and "/a.b/c" gives "".
    const std::string last = path.substr(path.rfind('/') + 1);
    const auto dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(last.substr(dot + 1));
}

// A name that pages have: a folder, no extension, or one of the page extensions. A name that
// is wrong costs a second request (a HEAD that finds a page, or a GET that finds a file).
bool LooksLikePage(const SiteUrl& url) {
    static const char* const kPages[] = {"html", "htm", "xhtml", "shtml", "php", "asp", "aspx", "jsp"};
    const std::string extension = Extension(url.path);
    if (extension.empty())
        return true;
    return std::any_of(std::begin(kPages), std::end(kPages),
                       [&](const char* page) { return extension == page; });
}

// Scheme, host and port: the scope of one robots.txt.
std::string OriginKey(const SiteUrl& url) {
    return url.scheme + "://" + url.host + ":" + url.port;
}

}  // namespace

SiteCrawl::SiteCrawl(SiteCrawlObserver& observer, const RunContext& context, Now now)
    : m_observer(observer), m_context(context), m_now(now ? std::move(now) : Now(Clock::now)) {
    m_wakeTimer.setSingleShot(true);
    // Each timer is the context of its own connection, so the lambdas go away with the timers.
    QObject::connect(&m_wakeTimer, &QTimer::timeout, &m_wakeTimer, [this] { Pump(); });
    QObject::connect(&m_stopPoll, &QTimer::timeout, &m_stopPoll, [this] {
        if (m_running && m_context.StopRequested())
            Stop();
    });
}

SiteCrawl::~SiteCrawl() {
    // The fetcher's transfers use the pool's connection cache: they go first.
    m_fetcher.reset();
    m_pool.reset();
}

void SiteCrawl::Start(const SiteCrawlRequest& request, Finished finished) {
    m_request = request;
    // At least one, so Pump can always start a request.
    m_request.jobs = std::max(1, m_request.jobs);
    m_urls = UrlFilter(m_request.includeUrls, m_request.excludeUrls);
    m_finished = std::move(finished);
    m_result = {};
    m_anchors = {};
    m_running = true;
    // The measuring sends the same user agent as the crawl's own GETs.
    m_request.measure.userAgent = m_request.userAgent;
    // The crawl's GETs and the measuring share one cache of connections, --jobs to one host.
    m_fetcher.reset();
    m_pool =
        std::make_unique<Type4ProbePool>(m_request.jobs, [this](Type4Outcome o) { Measured(std::move(o)); });
    CURLSH* share = m_pool->ShareConnections(m_request.jobs);
    m_fetcher = std::make_unique<SiteFetcher>(
        m_request.userAgent, m_request.measure.acceptAnyCertificate,
        [this](SiteFetchResult result) { Fetched(std::move(result)); }, share, m_request.jobs);
    const std::optional<SiteUrl> start = ParseSiteUrl(m_request.startUrl);
    if (!start) {
        // Reported from the event loop, as every other end.
        QTimer::singleShot(0, &m_wakeTimer,
                           [this] { BadStart(SiteStartProblem::NotAUrl, m_request.startUrl); });
        return;
    }
    m_start = *start;
    m_result.startUrl = m_start.Text();
    // A start URL ending in .xml or .xml.gz is taken as a sitemap, not a page.
    m_startIsSitemap = EndsWith(m_start.path, ".xml") || EndsWith(m_start.path, ".xml.gz");
    SiteUrl robots = m_start;
    robots.path = "/robots.txt";
    robots.query.clear();
    // The first phase has one open fetch: the start origin's robots.txt, without the start URL's
    // query.
    m_phase = Phase::Robots;
    m_phaseOpen = 1;
    m_fetchQueue.push_back({JobKind::Robots, robots});
    m_stopPoll.start(kStopPollMs);
    // The first Pump runs from the event loop, so Start returns before any callback fires.
    QTimer::singleShot(0, &m_wakeTimer, [this] { Pump(); });
}

void SiteCrawl::Stop() {
    if (!m_running)
        return;
    End(SiteCrawlOutcome::Stopped);
}

std::chrono::milliseconds SiteCrawl::HostDelay() const {
    // A non-negative user delay overrides robots.txt. Otherwise the start origin's Crawl-delay
    // applies to every host, or zero when it gives none.
    if (m_request.delay.count() >= 0)
        return m_request.delay;
    return m_robots.CrawlDelay().value_or(std::chrono::milliseconds(0));
}

bool SiteCrawl::HostReady(const std::string& host, Clock::time_point notBefore, Clock::time_point now,
                          Clock::time_point& wake) const {
    // The later of the job's own retry time and the host's next slot. Example: job not before
    // now+2s, host free at now+5s. The result is false, and wake becomes at most now+5s.
    auto when = notBefore;
    if (const auto it = m_hostNext.find(host); it != m_hostNext.end())
        when = std::max(when, it->second);
    if (when <= now)
        return true;
    wake = std::min(wake, when);
    return false;
}

void SiteCrawl::NoteRequest(const std::string& host) {
    const auto delay = HostDelay();
    // The host's next slot is set when a request starts, not when it ends. A zero delay leaves no
    // entry.
    if (delay.count() > 0)
        m_hostNext[host] = m_now() + delay;
}

bool SiteCrawl::StartNextFetch(Clock::time_point now, Clock::time_point& wake) {
    // The whole queue is scanned, so a job for a ready host passes jobs for hosts still waiting.
    // At most one job starts per call, and returning at once keeps the erased iterator unused.
    for (auto it = m_fetchQueue.begin(); it != m_fetchQueue.end(); ++it) {
        if (!HostReady(it->url.host, it->notBefore, now, wake))
            continue;
        FetchJob job = std::move(*it);
        m_fetchQueue.erase(it);
        const int id = m_nextFetchId++;
        const bool page = job.kind == JobKind::Page || job.kind == JobKind::StartPage;
        // Bounds per kind: pages take the user's page limit, robots files kRobotsLimit, and
        // sitemaps kSitemapMaxBytes.
        const std::size_t limit = page ? m_request.pageLimit
                                  : job.kind == JobKind::Robots || job.kind == JobKind::OriginRobots
                                      ? kRobotsLimit
                                      : kSitemapMaxBytes;
        NoteRequest(job.url.host);
        Report(job.url.Text());
        const std::string url = job.url.Text();
        // The job is kept under its id until Fetched takes it back.
        m_fetching.emplace(id, std::move(job));
        m_fetcher->Submit(id, url, page, limit);
        return true;
    }
    return false;
}

bool SiteCrawl::StartNextMeasure(Clock::time_point now, Clock::time_point& wake) {
    // Only the front is asked: the rows wait in their order, and one host's delay holds them all.
    if (m_measureQueue.empty())
        return false;
    MeasureJob& front = m_measureQueue.front();
    const RowEntry& row = m_rows[static_cast<std::size_t>(front.row)];
    if (!HostReady(row.url.host, front.notBefore, now, wake))
        return false;
    // Copied before pop_front, because front is a reference into the deque.
    const MeasureJob job = front;
    m_measureQueue.pop_front();
    m_measuring[job.row] = job;
    NoteRequest(row.url.host);
    Type4Options options = m_request.measure;
    if (WantsBody(row))
        options.keepReadableBody = m_request.pageLimit;
    m_pool->Submit(job.row, row.url.Text(), options);
    return true;
}

bool SiteCrawl::WantsBody(const RowEntry& row) const {
    // A body is wanted only for same-site rows not yet queued as pages. These are either page
    // candidates with a depth and a page-like name, or style sheets some page or sheet links.
    if (!SameSite(row.url, m_start) || m_pagesQueued.count(row.url.Text()) != 0)
        return false;
    if (row.pageDepth >= 0 && LooksLikePage(row.url))
        return true;
    return row.foundOnCount > 0 && Extension(row.url.path) == "css";
}

void SiteCrawl::Pump() {
    if (!m_running)
        return;
    if (m_context.StopRequested())
        return Stop();
    const auto now = m_now();
    auto wake = Clock::time_point::max();
    // The crawl's own requests first: they find the rows that the measuring waits for.
    while (m_fetcher->InFlight() + m_pool->InFlight() < m_request.jobs) {
        if (!StartNextFetch(now, wake) && !StartNextMeasure(now, wake))
            break;
    }
    // Everything idle with empty queues ends the crawl only in the Crawl phase. Earlier phases
    // move on through PhaseDone from Fetched.
    if (m_fetcher->InFlight() == 0 && m_pool->InFlight() == 0 && m_fetchQueue.empty() &&
        m_measureQueue.empty()) {
        if (m_phase == Phase::Crawl)
            End(SiteCrawlOutcome::Done);
        return;
    }
    if (wake != Clock::time_point::max()) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        // One ms is added so the timer fires after the host is ready, not just before. The wait is
        // clamped to an hour, which keeps it in int range.
        m_wakeTimer.start(static_cast<int>(std::clamp<long long>(ms + 1, 0, 3600 * 1000)));
    }
}

bool SiteCrawl::Retry(int& retries, long status, const std::string& retryAfter,
                      Clock::time_point& notBefore) const {
    // Only 429 and 503 are retried, and at most retryTimes times. A Retry-After that is missing,
    // unreadable or beyond retryAfterCap gives no retry.
    if ((status != 429 && status != 503) || retries >= m_request.retryTimes)
        return false;
    const auto delay = RetryAfterDelay(retryAfter);
    if (!delay || *delay > m_request.retryAfterCap)
        return false;
    ++retries;
    notBefore = m_now() + *delay;
    return true;
}

bool SiteCrawl::FollowRedirect(FetchJob& job, const SiteFetchResult& result) {
    // Only a 3xx with a Location, below kMaxRedirects, to a same-site URL is followed. False
    // leaves the result to the kind's handler, which reports it, as StartPageArrived does.
    if (result.status < 300 || result.status >= 400 || result.location.empty() ||
        job.redirects >= kMaxRedirects)
        return false;
    const std::optional<SiteUrl> target = ResolveSiteUrl(job.url, result.location);
    if (!target || !SameSite(*target, m_start))
        return false;
    // True means handled: the job is done and neither queued nor passed to its handler.
    if (job.kind == JobKind::Page && m_pagesRead.count(target->Text()) != 0)
        return true;  // read already: followed, with nothing left to do
    job.url = *target;
    ++job.redirects;
    // The new URL does not inherit a Retry-After wait from the old one.
    job.notBefore = {};
    // Queued at the front, so the chain goes on before other waiting jobs.
    m_fetchQueue.push_front(job);
    return true;
}

void SiteCrawl::Fetched(const SiteFetchResult& result) {
    if (!m_running)
        return;
    const auto it = m_fetching.find(result.id);
    if (it == m_fetching.end())
        return;
    FetchJob job = std::move(it->second);
    m_fetching.erase(it);
    // After the handlers run, this weak copy of m_alive shows whether the object still exists
    // before any member is touched.
    const std::weak_ptr<int> living = m_alive;
    if (Retry(job.retries, result.status, result.retryAfter, job.notBefore)) {
        // A retried job stays open in its phase, because m_phaseOpen is not lowered for it.
        m_fetchQueue.push_back(job);
    } else if (!FollowRedirect(job, result)) {
        switch (job.kind) {
            case JobKind::Robots:
                RobotsArrived(result);
                break;
            case JobKind::StartPage:
                StartPageArrived(job, result);
                break;
            case JobKind::Sitemap:
                SitemapArrived(job, result);
                break;
            case JobKind::Page:
                PageArrived(job, result);
                break;
            case JobKind::OriginRobots:
                OriginRobotsArrived(job, result);
                break;
        }
        if (!m_running || living.expired())
            return;
        // Only robots, start page and sitemap fetches hold a phase open. Page and origin robots
        // fetches never count, and neither does a followed redirect, which stays open.
        if (job.kind != JobKind::Page && job.kind != JobKind::OriginRobots && --m_phaseOpen == 0)
            PhaseDone();
    }
    if (m_running && !living.expired())
        Pump();
}

void SiteCrawl::Measured(Type4Outcome outcome) {
    if (!m_running)
        return;
    const auto it = m_measuring.find(outcome.row);
    if (it == m_measuring.end())
        return;
    MeasureJob job = it->second;
    m_measuring.erase(it);
    // Only failed measurings may be retried; a retried row keeps its place at the back of the
    // queue.
    if (ProbeFailed(outcome.state) &&
        Retry(job.retries, outcome.state.Status, HeaderValue(outcome.state.RawHeaders, "Retry-After"),
              job.notBefore)) {
        m_measureQueue.push_back(job);
    } else {
        RowEntry& row = m_rows[static_cast<std::size_t>(outcome.row)];
        row.size = outcome.state.ProbeResult;
        row.failed = ProbeFailed(outcome.state);
        row.status = outcome.state.Status;
        row.fault = Type4Fault(outcome.state);
        row.measured = true;
        const std::string type = HeaderValue(outcome.state.RawHeaders, "Content-Type");
        row.html = !row.failed && IsPageType(type);
        row.css = !row.failed && IsStyleSheetType(type);
        // A style sheet a page or sheet links is read wherever it lies and however deep: its
        // url()s are the resources of the pages that use it.
        const int depth = row.html && row.pageDepth >= 0    ? row.pageDepth
                          : row.css && row.foundOnCount > 0 ? m_request.depth + 1
                                                            : -1;
        // A body that came with the measuring is read at once; a page a HEAD found is asked for.
        // Reading adds rows, which may move this one: its URL is kept apart.
        const SiteUrl url = row.url;
        // An HTML row is read at its page depth. A linked style sheet is read at depth + 1: its
        // links become rows but are never read as pages. A non-empty final URL comes with a kept
        // body, read at once; otherwise the page is queued for a GET.
        if (depth >= 0 && !outcome.finalUrl.empty())
            ReadMeasuredPage(url, outcome, depth);
        else if (depth >= 0)
            QueuePage(url, depth);
        // Counts finished measurings for the progress reports.
        ++m_measured;
        Report(url.Text());
    }
    Pump();
}

void SiteCrawl::RobotsArrived(const SiteFetchResult& result) {
    // Status 0 means no answer at all, which ends the crawl. A 4xx keeps the default rules, which
    // allow everything.
    if (result.status == 0)
        return BadStart(SiteStartProblem::NoAnswer, result.error);
    if (result.status >= 200 && result.status < 300) {
        m_robots = RobotsRules::Parse(result.body, "Dovrex");
    } else if (result.status >= 500) {
        // RFC 9309: a server error on robots.txt forbids the whole site for now.
        m_robots = RobotsRules::DisallowAll();
        // PhaseDone then finds the start URL forbidden and ends the crawl with RobotsForbid.
        Warn(SiteWarning::Kind::RobotsUnreadable, "", std::to_string(result.status));
    }
}

const RobotsRules* SiteCrawl::RulesFor(const SiteUrl& url, int depth, const Referrer* from) {
    const std::string origin = OriginKey(url);
    // The start origin's rules are always ready.
    if (origin == OriginKey(m_start))
        return &m_robots;
    // RFC 9309: each origin has its robots.txt, read before the first request there.
    OriginRobots& robots = m_originRobots[origin];
    if (robots.ready)
        return &robots.rules;
    // Only the first URL waiting on an origin queues its robots.txt, at the queue's front so the
    // parked URLs are held up least.
    if (robots.waiting.empty()) {
        FetchJob job;
        job.kind = JobKind::OriginRobots;
        job.url = url;
        job.url.path = "/robots.txt";
        job.url.query.clear();
        job.origin = origin;
        m_fetchQueue.push_front(job);
    }
    // The referrer is copied because from points at the caller's local value.
    robots.waiting.push_back({url, depth, from != nullptr, from != nullptr ? *from : Referrer{}});
    return nullptr;
}

void SiteCrawl::OriginRobotsArrived(const FetchJob& job, const SiteFetchResult& result) {
    OriginRobots& robots = m_originRobots[job.origin];
    // A 4xx leaves the default rules, which allow everything there.
    if (result.status >= 200 && result.status < 300)
        robots.rules = RobotsRules::Parse(result.body, "Dovrex");
    else if (result.status == 0 || result.status >= 500)
        robots.rules = RobotsRules::DisallowAll();  // unreachable: nothing there may be crawled
    robots.ready = true;
    // ready is set before the replay, so the replayed Found calls get rules from RulesFor instead
    // of parking again. The list is moved out first because Found may add to this map.
    const std::vector<Waiting> waiting = std::move(robots.waiting);
    robots.waiting.clear();
    for (const Waiting& each : waiting)
        Found(each.url, each.depth, each.hasFrom ? &each.from : nullptr);
}

void SiteCrawl::StartPageArrived(const FetchJob& job, const SiteFetchResult& result) {
    if (result.status == 0)
        return BadStart(SiteStartProblem::NoAnswer, result.error);
    // A redirect the crawl did not follow: away from the site, or one too many.
    if (result.status >= 300 && result.status < 400 && !result.location.empty()) {
        if (const std::optional<SiteUrl> target = ResolveSiteUrl(job.url, result.location))
            return BadStart(job.redirects >= kMaxRedirects ? SiteStartProblem::TooManyRedirects
                                                           : SiteStartProblem::RedirectAway,
                            target->Text());
        // Only a URL of another scheme (or none) resolves to no site URL: named as given.
        return BadStart(SiteStartProblem::RedirectScheme, result.location);
    }
    // Any other 3xx, 4xx or 5xx ends the crawl with the status as detail.
    if (result.status >= 300)
        return BadStart(SiteStartProblem::ErrorStatus, std::to_string(result.status));
    // Marked read so later links or redirects to the start do not read it again.
    m_pagesRead.insert(job.url.Text());
    ++m_result.pagesRead;
    m_startPageId = PageRead(job.url);
    // The links are held until the Sitemaps phase decides whether the site is crawled.
    m_startLinks = LinksOf(job.url, result.body, result.contentType, result.tooLarge);
}

void SiteCrawl::SitemapArrived(const FetchJob& job, const SiteFetchResult& result) {
    if (result.status < 200 || result.status >= 300) {
        // Only sitemaps named by robots.txt, by the start or by an index warn when missing. The
        // guessed sitemap.xml fails silently.
        if (job.named)
            Warn(SiteWarning::Kind::SitemapMissing, job.url.Text(),
                 result.status == 0 ? result.error : std::to_string(result.status));
        return;
    }
    const SitemapContent content = ReadSitemap(result.body);
    if (!content.problem.empty())
        Warn(SiteWarning::Kind::SitemapNotXml, job.url.Text(), content.problem);
    // A sitemap with a problem still counts as found if it yielded any URL.
    if (content.problem.empty() || !content.pages.empty() || !content.sitemaps.empty())
        m_sitemapFound = true;
    for (const std::string& loc : content.sitemaps) {
        const std::optional<SiteUrl> url = ParseSiteUrl(loc);
        if (url && SameSite(*url, m_start) && job.nesting + 1 <= kMaxSitemapNesting)
            QueueSitemap(*url, job.nesting + 1, true);
    }
    for (const std::string& loc : content.pages) {
        if (const std::optional<SiteUrl> url = ParseSiteUrl(loc))
            Found(*url, m_request.depth + 1);  // listed, not read for links
    }
}

void SiteCrawl::PageArrived(const FetchJob& job, const SiteFetchResult& result) {
    if (result.status < 200 || result.status >= 300)
        return;
    ReadLinks(job.url, job.depth, result.body, result.contentType, result.tooLarge);
}

void SiteCrawl::ReadMeasuredPage(const SiteUrl& url, Type4Outcome& outcome, int depth) {
    // Marked queued before any check, so a page skipped here is not fetched later either.
    m_pagesQueued.insert(url.Text());
    // Redirected, it is read where it came from, if that is still the site.
    const std::optional<SiteUrl> page = ParseSiteUrl(outcome.finalUrl);
    if (!page || !SameSite(*page, m_start))
        return;
    const std::string& headers = outcome.state.RawHeaders;
    std::string body = std::move(outcome.body);
    bool cut = outcome.bodyCut;
    // Asked for plain, a server may still compress: unpacked up to the page's bound.
    const std::string encoding = Lower(HeaderValue(headers, "Content-Encoding"));
    if (encoding == "gzip" || encoding == "x-gzip") {
        const std::size_t bound = std::min(m_request.pageLimit, kSitemapMaxBytes);
        std::string plain;
        // When Gunzip reports failure with more than the bound unpacked, the text is cut to the
        // bound and marked cut. Otherwise whatever came out is used.
        if (!Gunzip(body, bound, plain) && plain.size() > bound) {
            plain.resize(bound);
            cut = true;
        }
        body = std::move(plain);
    }
    ReadLinks(*page, depth, body, HeaderValue(headers, "Content-Type"), cut);
}

void SiteCrawl::ReadLinks(const SiteUrl& page, int depth, const std::string& body,
                          const std::string& contentType, bool cut) {
    // The insert both checks and marks the page read. Empty bodies add nothing.
    if (body.empty() || !m_pagesRead.insert(page.Text()).second)
        return;
    if (!IsStyleSheetType(contentType))
        ++m_result.pagesRead;  // style sheets are read too, but are no pages
    const int id = PageRead(page);
    // Links found on a page are one level deeper than the page.
    FoundAll(LinksOf(page, body, contentType, cut), id, depth + 1);
}

void SiteCrawl::FoundAll(const PageLinks& links, int page, int depth) {
    // A link repeated as it stands is resolved once.
    const std::string* last = nullptr;
    std::optional<SiteUrl> url;
    for (const FoundLink& link : links.links) {
        // last points into links.links, which does not change during the loop. Equal consecutive
        // link texts reuse the URL resolved before, even when it was nullopt.
        if (last == nullptr || *last != link.url)
            url = ResolveSiteUrl(links.base, link.url);
        last = &link.url;
        if (url) {
            const Referrer at{page, link.line};
            Found(*url, depth, &at);
            // Anchors are checked only for same-site links with a fragment. The fragment is the
            // text after the first "#" of the link as written.
            if (const std::size_t hash = link.url.find('#');
                m_request.checkAnchors && hash != std::string::npos && SameSite(*url, m_start))
                m_anchors.Linked(url->Text(), std::string_view(link.url).substr(hash + 1),
                                 {m_readUrls[static_cast<std::size_t>(page)], link.line});
        }
    }
}

int SiteCrawl::PageRead(const SiteUrl& page) {
    // A page's id is its index in m_readUrls. Referrers keep this id instead of the URL text.
    m_readUrls.push_back(page.Text());
    return static_cast<int>(m_readUrls.size()) - 1;
}

SiteCrawl::PageLinks SiteCrawl::LinksOf(const SiteUrl& page, const std::string& body,
                                        const std::string& contentType, bool cut) {
    PageLinks links{page, {}};
    if (body.empty())
        return links;
    if (cut)
        Warn(SiteWarning::Kind::PageTooLarge, page.Text(), std::to_string(m_request.pageLimit));
    // A style sheet's links resolve against the sheet's own URL; a page's against its <base>.
    HtmlLinks found;
    // A style sheet gives no <base> and no anchors. Its links resolve against the sheet's own URL,
    // kept from links.base.
    if (IsStyleSheetType(contentType))
        found.links = ExtractCssLinks(body);
    else {
        found = ExtractHtmlLinks(body, CharsetParameter(contentType));
        if (m_request.checkAnchors)
            m_anchors.PageRead(page.Text(), found.anchors, !cut);
    }
    if (!found.base.empty()) {
        // A <base> that does not resolve to a site URL leaves the page's own URL as the base.
        if (const std::optional<SiteUrl> given = ResolveSiteUrl(page, found.base))
            links.base = *given;
    }
    links.links = std::move(found.links);
    return links;
}

void SiteCrawl::NoteReferrer(RowEntry& row, const Referrer& from) {
    // The same referrer twice in a row, such as one link repeated, counts once.
    if (row.foundOnCount > 0 && row.lastFoundOn == from)
        return;
    row.lastFoundOn = from;
    ++row.foundOnCount;
    const auto before = [this](const Referrer& a, const Referrer& b) {
        const std::string& pa = m_readUrls[static_cast<std::size_t>(a.page)];
        const std::string& pb = m_readUrls[static_cast<std::size_t>(b.page)];
        return pa != pb ? pa < pb : a.line < b.line;
    };
    // foundOn is kept sorted by page URL, then line, and capped at kSiteReferrersKept entries.
    // foundOnCount counts every referrer. With the list full, one that sorts after every kept
    // entry is only counted.
    const auto at = std::upper_bound(row.foundOn.begin(), row.foundOn.end(), from, before);
    if (at == row.foundOn.end() && row.foundOn.size() >= kSiteReferrersKept)
        return;
    row.foundOn.insert(at, from);
    if (row.foundOn.size() > kSiteReferrersKept)
        row.foundOn.pop_back();
}

void SiteCrawl::Found(const SiteUrl& url, int depth, const Referrer* from) {
    // Left out by the user's patterns: neither listed nor asked for nor read.
    if (!m_urls.Empty() && !m_urls.Keeps(url.Text()) && url.Text() != m_start.Text())
        return;
    if (!SameSite(url, m_start)) {
        // Off-site rows are made only when external links are asked for. They are measured but
        // never read.
        if (m_request.external) {
            if (const int index = AddRow(url); index >= 0 && from != nullptr)
                NoteReferrer(m_rows[static_cast<std::size_t>(index)], *from);
        }
        return;
    }
    const RobotsRules* rules = RulesFor(url, depth, from);
    if (rules == nullptr)
        return;
    // Each URL robots.txt forbids is counted once, however often it is linked.
    if (!rules->Allowed(url.PathAndQuery())) {
        m_robotsLeftOut.insert(url.Text());
        return;
    }
    const int index = AddRow(url);
    if (index < 0)
        return;
    RowEntry& row = m_rows[static_cast<std::size_t>(index)];
    if (from != nullptr) {
        NoteReferrer(row, *from);
        // A style sheet measured before this link was seen is queued now; QueuePage drops repeats.
        if (row.measured && row.css)
            QueuePage(url, m_request.depth + 1);
    }
    // Past the depth limit, or outside the start's path, the URL stays a row but is never read.
    if (depth > m_request.depth || !UnderStartPath(m_start, url))
        return;
    // Read for links only once its measuring has shown an HTML page: files cost one request.
    if (row.measured) {
        if (row.html)
            QueuePage(url, depth);
    } else if (row.pageDepth < 0 || depth < row.pageDepth) {
        row.pageDepth = depth;
    }
}

int SiteCrawl::AddRow(const SiteUrl& url) {
    const std::string text = url.Text();
    if (const auto it = m_rowIndex.find(text); it != m_rowIndex.end())
        return it->second;
    // Past maxUrls no row is made and -1 is returned, with one warning for the whole crawl.
    if (static_cast<int>(m_rows.size()) >= m_request.maxUrls) {
        if (!m_maxUrlsWarned)
            Warn(SiteWarning::Kind::MaxUrlsReached, text, std::to_string(m_request.maxUrls));
        m_maxUrlsWarned = true;
        return -1;
    }
    const int row = static_cast<int>(m_rows.size());
    RowEntry entry;
    entry.url = url;
    m_rows.push_back(std::move(entry));
    m_rowIndex.emplace(text, row);
    // Every new row waits in the measure queue.
    m_measureQueue.push_back({row});
    return row;
}

void SiteCrawl::QueuePage(const SiteUrl& url, int depth) {
    // m_pagesQueued also holds the start page and pages read from the measuring, so no page is
    // fetched twice.
    if (!m_pagesQueued.insert(url.Text()).second)
        return;
    FetchJob job;
    job.kind = JobKind::Page;
    job.url = url;
    job.depth = depth;
    m_fetchQueue.push_back(job);
}

void SiteCrawl::QueueSitemap(const SiteUrl& url, int nesting, bool named) {
    if (!m_sitemapsQueued.insert(url.Text()).second)
        return;
    FetchJob job;
    job.kind = JobKind::Sitemap;
    job.url = url;
    job.nesting = nesting;
    job.named = named;
    m_fetchQueue.push_back(job);
    // Each sitemap queued holds the current phase open until its fetch is done.
    ++m_phaseOpen;
}

void SiteCrawl::PhaseDone() {
    switch (m_phase) {
        case Phase::Robots: {
            if (!m_robots.Allowed(m_start.PathAndQuery()))
                return BadStart(SiteStartProblem::RobotsForbid, m_start.Text());
            m_phase = Phase::StartPage;
            m_phaseOpen = 1;
            if (m_startIsSitemap) {
                // The sitemap given is the start: it must answer as the start page would.
                m_sitemapsQueued.insert(m_start.Text());
                m_fetchQueue.push_back({JobKind::StartPage, m_start});
                m_fetchQueue.back().kind = JobKind::Sitemap;
                m_fetchQueue.back().named = true;
                m_phase = Phase::Sitemaps;
                return;
            }
            m_pagesQueued.insert(m_start.Text());
            AddRow(m_start);
            m_fetchQueue.push_back({JobKind::StartPage, m_start});
            return;
        }
        case Phase::StartPage: {
            m_phase = Phase::Sitemaps;
            for (const std::string& named : m_robots.Sitemaps()) {
                const std::optional<SiteUrl> url = ParseSiteUrl(named);
                if (url && SameSite(*url, m_start))
                    QueueSitemap(*url, 0, true);
            }
            // robots.txt named no usable sitemap: sitemap.xml in the start's folder is guessed,
            // unnamed so a miss stays silent. Example: "/docs/index.html" gives
            // "/docs/sitemap.xml".
            if (m_phaseOpen == 0) {
                SiteUrl guessed = m_start;
                guessed.path = m_start.path.substr(0, m_start.path.rfind('/') + 1) + "sitemap.xml";
                guessed.query.clear();
                QueueSitemap(guessed, 0, false);
            }
            return;
        }
        case Phase::Sitemaps: {
            m_phase = Phase::Crawl;
            m_result.usedSitemap = m_sitemapFound;
            if (m_startIsSitemap && !m_sitemapFound)
                return BadStart(SiteStartProblem::ErrorStatus, "no sitemap");
            // The site is crawled when asked, or when no sitemap turned up, which is warned of
            // unless crawling was asked.
            if (m_request.crawl || !m_sitemapFound) {
                if (!m_request.crawl)
                    Warn(SiteWarning::Kind::NoSitemap, m_start.Text());
                if (m_startIsSitemap) {
                    // Crawling from a sitemap's address starts at its folder.
                    SiteUrl folder = m_start;
                    folder.path = m_start.path.substr(0, m_start.path.rfind('/') + 1);
                    Found(folder, 0);
                }
                // The start page's links enter at depth 1, with the start page as referrer.
                FoundAll(m_startLinks, m_startPageId, 1);
            }
            m_startLinks = {};
            return;
        }
        case Phase::Crawl:
            return;
    }
}

void SiteCrawl::BadStart(SiteStartProblem problem, const std::string& detail) {
    m_result.startProblem = problem;
    m_result.startDetail = detail;
    End(SiteCrawlOutcome::BadStart);
}

void SiteCrawl::End(SiteCrawlOutcome outcome) {
    // Stops the timers, drops every transfer and queue, and ignores any late callback through
    // m_running.
    m_running = false;
    m_wakeTimer.stop();
    m_stopPoll.stop();
    if (m_fetcher)
        m_fetcher->AbandonAll();
    if (m_pool)
        m_pool->AbandonAll();
    m_fetchQueue.clear();
    m_measureQueue.clear();
    m_fetching.clear();
    m_measuring.clear();
    m_result.outcome = outcome;
    // Rows are built only for a finished crawl. A stopped or bad start passes the result with no
    // rows.
    if (outcome == SiteCrawlOutcome::Done) {
        m_result.rows.reserve(m_rows.size());
        for (RowEntry& row : m_rows) {
            // size is moved out, so m_rows cannot be used for a second result.
            SiteRow out{row.url.Text(), std::move(row.size), row.failed, row.status, row.fault, {}, 0};
            if (row.failed) {
                ++m_result.errors;
                for (const Referrer& from : row.foundOn)
                    out.foundOn.push_back({m_readUrls[static_cast<std::size_t>(from.page)], from.line});
                // How many referrers were counted but not kept in foundOn.
                out.foundOnMore = row.foundOnCount - static_cast<int>(row.foundOn.size());
            }
            m_result.rows.push_back(std::move(out));
        }
        std::sort(m_result.rows.begin(), m_result.rows.end(),
                  [](const SiteRow& a, const SiteRow& b) { return a.url < b.url; });
        m_result.leftOutByRobots = static_cast<int>(m_robotsLeftOut.size());
        if (m_request.checkAnchors)
            m_result.missingAnchors = m_anchors.Missing();
    }
    // The callback comes last, after the result is complete.
    if (m_finished)
        m_finished(m_result);
}

void SiteCrawl::Warn(SiteWarning::Kind kind, const std::string& url, const std::string& detail) {
    m_observer.OnWarning({kind, url, detail});
}

void SiteCrawl::Report(const std::string& current) {
    // Progress as rows found, rows measured, pages read and the URL just started or measured.
    m_observer.OnProgress({static_cast<int>(m_rows.size()), m_measured, m_result.pagesRead, current});
}
