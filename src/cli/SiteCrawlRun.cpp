/*
 * Reads the site options into a SiteCrawlRequest, runs the crawl to its end and turns its outcomes
 * into one-line texts. SiteNumberOptions and SiteUrlPatternOptions fill the request first; each
 * returns the first problem, or an empty text. RunSiteCrawl then drives SiteCrawl inside a local
 * event loop, with CrawlPrinter as its observer and StopOnSignal turning a signal into
 * crawl.Stop(). Afterwards SiteCrawlFailure, SiteStartProblemText and SiteRowCause explain the
 * result. CrawlPrinter clears the progress line before each warning and at the end, so that no
 * warning or later output lands on the line's remains.
 */
#include "cli/SiteCrawlRun.h"

#include <QEventLoop>
#include <cstdio>
#include <optional>

#include "base/ListSettings.h"
#include "base/MaskedUrl.h"
#include "cli/EscapedPath.h"
#include "cli/ProgressLine.h"
#include "cli/StopOnSignal.h"
#include "web/site/SiteCrawl.h"
#include "web/site/SiteStartCause.h"

namespace {

// Takes only plain digits, so a sign ("-1", "+3") or a space is refused. The limit of 9 digits
// keeps std::stoi below the int range (999999999), so it cannot throw. Leading zeros pass: "0064"
// with the range 1 to 64 gives 64, while "0100" gives 100 and is refused.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::string WarningText(const SiteWarning& warning) {
    switch (warning.kind) {
        case SiteWarning::Kind::NoSitemap:
            return "no sitemap found; crawling the site from " + MaskedUrl(warning.url);
        case SiteWarning::Kind::SitemapNotXml:
            return "warning: sitemap " + MaskedUrl(warning.url) + " is not a sitemap: " + warning.detail;
        case SiteWarning::Kind::SitemapMissing:
            return "warning: sitemap " + MaskedUrl(warning.url) + " cannot be read: " + warning.detail;
        case SiteWarning::Kind::PageTooLarge:
            return "warning: page " + MaskedUrl(warning.url) + " is larger than " + warning.detail +
                   " bytes; read for links up to there";
        case SiteWarning::Kind::MaxUrlsReached:
            return "warning: " + warning.detail + " URLs listed (--max-urls); further URLs left out";
        case SiteWarning::Kind::RobotsUnreadable:
            return "warning: robots.txt answered " + warning.detail + "; the site may not be crawled";
    }
    // Reached only for a kind that no case names; the caller then prints the name with no text
    // after it.
    return {};
}

class CrawlPrinter : public SiteCrawlObserver {
public:
    explicit CrawlPrinter(const char* name) : m_name(name) {}
    // Each call replaces the one progress line, for example "12 found, 8 measured, 3 pages read
    // URL".
    void OnProgress(const SiteCrawlProgress& progress) override {
        m_line.Show(std::to_string(progress.found) + " found, " + std::to_string(progress.measured) +
                    " measured, " + std::to_string(progress.pagesRead) + " pages read " +
                    MaskedUrl(progress.current));
    }
    void OnWarning(const SiteWarning& warning) override {
        // The progress line is cleared first, so the warning starts at the beginning of the line;
        // the next OnProgress draws the line again.
        m_line.Clear();
        std::fprintf(stderr, "%s%s\n", m_name, WarningText(warning).c_str());
    }
    void Finish() { m_line.Clear(); }

private:
    const char* m_name;
    ProgressLine m_line;
};

}  // namespace

std::string SiteStartProblemText(const SiteCrawlResult& result, const std::string& given) {
    if (result.startProblem == SiteStartProblem::NotAUrl)
        return PrintablePath(MaskedUrl(given)) + ": not an http or https URL";
    return MaskedUrl(result.startUrl) + ": " + SiteStartCause(result);
}

bool AsksSiteHelp(const CommandArgs& args) {
    // With "--site --help", the option parser takes "--help" as the value of --site, so that value
    // counts as a request for help.
    return args.help || args.Value("--site") == "--help" || args.Value("--site") == "-h";
}

std::string SiteCrawlFailure(const SiteCrawlResult& result, const SiteCrawlRequest& request) {
    switch (result.outcome) {
        case SiteCrawlOutcome::Stopped:
            return "stopped; nothing was written";
        case SiteCrawlOutcome::BadStart:
            return SiteStartProblemText(result, request.startUrl);
        case SiteCrawlOutcome::Done:
            break;
    }
    // A Done crawl returns the empty text, which callers read as "the crawl has a list".
    return {};
}

std::string SiteUrlPatternOptions(const RepeatedOptions& options, SiteCrawlRequest& request) {
    for (const auto& [name, pattern] : options.given) {
        if (const std::string problem = ListSettings::UrlPatternProblem(pattern); !problem.empty())
            return name + " '" + PrintablePath(pattern) + "': " + problem;
        (name == "--include-url" ? request.includeUrls : request.excludeUrls).push_back(pattern);
    }
    return {};
}

std::string SiteNumberOptions(const CommandArgs& args, SiteCrawlRequest& request) {
    // Each entry is checked against its range and is written through its pointer only when valid.
    // An option that is not given leaves the request's default as it is.
    const struct {
        const char* name;
        int low;
        int high;
        int* value;
    } numbers[] = {{"--depth", 0, 1000, &request.depth},
                   {"--max-urls", 1, 100000000, &request.maxUrls},
                   {"--jobs", 1, 64, &request.jobs}};
    for (const auto& number : numbers) {
        if (!args.Has(number.name))
            continue;
        const std::optional<int> value = WholeNumber(args.Value(number.name), number.low, number.high);
        if (!value)
            return std::string(number.name) + " takes a whole number from " + std::to_string(number.low) +
                   " to " + std::to_string(number.high);
        *number.value = *value;
    }
    // --delay is checked on its own because it is stored as a duration, not as an int.
    if (args.Has("--delay")) {
        const std::optional<int> delay = WholeNumber(args.Value("--delay"), 0, 3600000);
        if (!delay)
            return "--delay takes milliseconds from 0 to 3600000";
        request.delay = std::chrono::milliseconds(*delay);
    }
    return {};
}

SiteCrawlResult RunSiteCrawl(const SiteCrawlRequest& request, const char* name) {
    CrawlPrinter printer(name);
    StopToken stop;
    QEventLoop loop;
    std::optional<SiteCrawlResult> result;
    SiteCrawl crawl(printer, RunContext{&stop, nullptr});
    // The signal handlers stay installed only while this function runs. crawl.Stop() runs from the
    // event loop, not inside the handler.
    StopOnSignal onSignal(stop, [&crawl] { crawl.Stop(); });
    crawl.Start(request, [&](const SiteCrawlResult& done) {
        result = done;
        loop.quit();
    });
    // The loop is entered again until the completion callback has stored a result, so a return
    // from exec() before that cannot end the wait.
    while (!result)
        loop.exec();
    // Clears the progress line so that the caller's output starts on a clean line.
    printer.Finish();
    return *result;
}

std::string SiteRowCause(const SiteRow& row) {
    if (row.fault.code != LinkFaultCode::None)
        return LinkFaultText(row.fault);
    // When the row has no fault code, its status chooses the cause: 404 gives an HttpStatus fault
    // with 404, and any status below 400 counts as no response.
    return row.status >= 400 ? LinkFaultText({LinkFaultCode::HttpStatus, row.status})
                             : LinkFaultText({LinkFaultCode::NoResponse, 0});
}

std::string SiteUserAgent() {
    // The guide URL comes from the build; when it is empty, the agent is just "Dovrex/" followed
    // by the version, with no "(+URL)" part.
    const std::string guide = DOVREX_GUIDE_URL;
    return std::string("Dovrex/") + DOVREX_VERSION + (guide.empty() ? "" : " (+" + guide + ")");
}
