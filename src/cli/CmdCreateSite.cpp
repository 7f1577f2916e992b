// create --site: a type 4 list from the live site. Built into dovrex-cli-web alone.
#include <cstdio>
#include <string>

#include "base/MaskedUrl.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/EscapedPath.h"
#include "cli/JsonLines.h"
#include "cli/OptionTable.h"
#include "cli/SiteCrawlRun.h"
#include "cli/SiteErrorReport.h"
#include "cli/UserAgentOption.h"
#include "cli/WebCommands.h"
#include "local/EngineSupport.h"
#include "local/FlsCreation.h"
#include "web/site/SiteCrawl.h"
#include "web/site/SiteErrorPlaces.h"
#include "web/site/SiteFls.h"

namespace {
// Prefix of every message of the site variant, the same text the local create uses.
constexpr const char* kName = "dovrex-cli create: ";

// Reached through RunCreate when the arguments name --site; the options table comes from
// OptionsHelp for the site variant.
void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli create --site URL [--crawl] [--depth N] [--max-urls N] [--jobs N]\n"
        "                         [--delay MS] [--external] [--user-agent TEXT] [--insecure] [--json]\n"
        "                         [--check-anchors] [--include-url PATTERN]...\n"
        "                         [--exclude-url PATTERN]... OUTPUT.fls\n"
        "\n"
        "Lists the live web site at URL and writes the new type 4 FLS file OUTPUT.fls: one row per\n"
        "URL of the site found, sorted, with the size a web scan measures. The site is URL's host;\n"
        "http and https of it count as one. URLs are written in one canonical form (scheme and host\n"
        "in lower case, no default port, no \"./\" or \"../\", percent-encoding as --web writes it,\n"
        "no fragment), so each resource gives one row.\n"
        "\n"
        "robots.txt is read first and honoured for the agent Dovrex (Allow, Disallow, Crawl-delay);\n"
        "URLs it disallows are neither requested nor listed; another scheme or port of the host is\n"
        "ruled by its own robots.txt, read before the first request there. Then the start page is\n"
        "read: when it gives no answer or an error, nothing is written. The sitemaps follow: those\n"
        "robots.txt names, else sitemap.xml beside URL (or URL itself when it ends in .xml or\n"
        ".xml.gz); sitemap index files and gzip-compressed sitemaps are read. Without a sitemap, or with\n"
        "--crawl, the pages are read for their links (a, area, link, img and source with every\n"
        "srcset candidate, script, iframe, frame, embed, object data, video, audio, track, input,\n"
        "a meta refresh, and the url() and @import of <style> elements and style attributes),\n"
        "resolved against the page and its <base>. Only pages below URL's folder are read, each up\n"
        "to 10 MB and never kept. The style sheets the pages link are read for their url() and\n"
        "@import wherever they lie on the site, resolved against the sheet's own URL.\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "The crawl's requests, the measuring's too, carry the user agent Dovrex/VERSION (or\n"
        "--user-agent's TEXT). An answer 429 or 503 with a\n"
        "Retry-After of at most 60 s (seconds or an HTTP date) is waited for and asked again, up\n"
        "to 3 times. A URL whose final answer was 400 or above, or that gave none, is listed\n"
        "with \"ERROR\" and named on standard error with the pages that link it, the first five\n"
        "by URL and line:\n"
        "  error: URL (HTTP status 404) found on PAGE:LINE\n"
        "then \"found in N more places\" (with --json: found_on [{url, line}], found_on_more).\n"
        "The list keeps the site's URL and the crawl's choices in rows of its own after the\n"
        "header, and its journal OUTPUT.fls.journal those places, for a later scan to name.\n"
        "Warnings (no sitemap, a sitemap that is not XML, a page too large) go\n"
        "to standard error, and so does a progress line when it is a terminal. An existing\n"
        "OUTPUT.fls is never overwritten. SIGINT, SIGTERM or SIGHUP stops and leaves no file.\n"
        "Exit status: 0 created, no URL gave \"ERROR\"; 1 created, some did (or, with\n"
        "--check-anchors, an anchor is missing); 2 failed (not a URL,\n"
        "no answer, the start page an error, the file not written), nothing written; 130 stopped\n"
        "by SIGINT.\n",
        OptionsHelp(CliCommand::CreateSite).c_str());
}

// The last JSON line: the counts of the run, as the text line gives them.
int CreateSiteSummary(const SiteCrawlResult& result, int status, bool anchors) {
    // Returns what PrintJsonSummary returns for the given status, so callers return this as their
    // exit status.
    QJsonObject counts;
    counts.insert("listed", static_cast<int>(result.rows.size()));
    counts.insert("error", result.errors);
    // The missing-anchor count appears only when --check-anchors was given, so a plain run's
    // summary has no such field.
    if (anchors)
        counts.insert("missing_anchor", static_cast<int>(result.missingAnchors.size()));
    counts.insert("pages_read", result.pagesRead);
    counts.insert("left_out_by_robots", result.leftOutByRobots);
    QJsonObject summary;
    summary.insert("counts", counts);
    summary.insert("from_sitemap", result.usedSitemap);
    return PrintJsonSummary("create", status, summary);
}

}  // namespace

// The output is tested for existence twice: once before the crawl, so nothing is fetched for a
// name that is taken, and again after it, because the crawl can take long.
int RunCreateSite(int argc, char** argv) {
    RepeatedOptions patterns;
    CommandArgs args;
    // Exactly one operand, OUTPUT.fls; the URL comes from --site's value, and AsksSiteHelp is
    // passed for help about --site.
    if (const std::optional<int> status =
            StartCommand({CliCommand::CreateSite, kName, PrintHelp,
                          OperandCount::Exactly(1, "give --site URL and OUTPUT.fls"), AsksSiteHelp},
                         argc, argv, patterns, args))
        return *status;
    SiteCrawlRequest request;
    request.startUrl = args.Value("--site");
    request.crawl = args.Has("--crawl");
    request.external = args.Has("--external");
    request.checkAnchors = args.Has("--check-anchors");
    // The default agent is set first; UserAgentOption replaces it when --user-agent is given and
    // returns a problem text for a bad one.
    request.userAgent = SiteUserAgent();
    if (const std::string agent = UserAgentOption(args, request.userAgent); !agent.empty())
        return UsageError(kName, agent);
    request.measure.acceptAnyCertificate = args.Has("--insecure");
    const bool json = args.Has("--json");
    // Number and URL pattern options are checked before any request is made, so a usage error
    // fetches nothing.
    if (const std::string numbers = SiteNumberOptions(args, request); !numbers.empty())
        return UsageError(kName, numbers);
    if (const std::string urls = SiteUrlPatternOptions(patterns, request); !urls.empty())
        return UsageError(kName, urls);
    // Made absolute before the crawl so the later write and the second existence test use the same
    // path whatever the crawl does.
    const std::string output = AbsolutePath(args.operands[0]);
    if (EntryExists(output))
        return CommandFailure(kName, PrintablePath(args.operands[0]) + ": " + kOverwriteRefusedMessage);

    // Every failure from here on is routed through fail, so a --json run still ends with its
    // summary line.
    const SiteCrawlResult result = RunSiteCrawl(request, kName);
    // A failure after the crawl began still ends the JSON with its summary.
    const auto fail = [&](const std::string& why) {
        // With --json the summary is printed after the error and its return value is used; it was
        // given CommandFailure's status.
        const int status = CommandFailure(kName, why);
        return json ? CreateSiteSummary(result, status, request.checkAnchors) : status;
    };
    // Nothing is written when SiteCrawlFailure finds the crawl unusable, such as no answer from
    // the start page.
    if (const std::string failure = SiteCrawlFailure(result, request); !failure.empty())
        return fail(failure);
    if (EntryExists(output))
        return fail(PrintablePath(args.operands[0]) + ": " + kOverwriteRefusedMessage);
    // why is filled by WriteSiteFls when the write fails and is added to the message.
    if (std::string why; !WriteSiteFls(result, request, output, why))
        return fail("cannot write " + PrintablePath(args.operands[0]) + ": " + why);
    // The list and its journal come together: a later scan names the pages of its broken links.
    if (const auto kept = KeepSiteErrorPlaces(output, result, true); !kept) {
        // The list is removed when its journal cannot be kept, so no list is left without the
        // places of its errors.
        std::remove(output.c_str());
        return fail(JournalErrorText(ListJournal::PathFor(output), kept.Error()) + "; nothing was written");
    }
    // Exit 1 for any URL that gave ERROR or, with --check-anchors, any missing anchor; 0
    // otherwise. The file is written either way.
    const int status = result.errors > 0 || !result.missingAnchors.empty() ? 1 : 0;
    // The error lines are printed before the summary or the text line, in the chosen format.
    PrintSiteErrors(result, json, kName);
    if (json)
        return CreateSiteSummary(result, status, request.checkAnchors);
    // For example 12 rows, 1 error, 5 pages, a sitemap and no robots exclusions print "12 URLs
    // listed, 1 ERROR, 5 pages read, from the sitemap". The temporary strings behind c_str() live
    // until the end of this full expression, so the pointers stay valid during printf.
    std::printf("%zu URLs listed, %d ERROR, %d pages read%s%s%s\n", result.rows.size(), result.errors,
                result.pagesRead, result.usedSitemap ? ", from the sitemap" : "",
                result.leftOutByRobots > 0
                    ? (", " + std::to_string(result.leftOutByRobots) + " left out by robots.txt").c_str()
                    : "",
                request.checkAnchors
                    ? (", " + std::to_string(result.missingAnchors.size()) + " missing anchors").c_str()
                    : "");
    return status;
}
