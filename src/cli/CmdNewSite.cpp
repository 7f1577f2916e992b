// new --site: the URLs a live site has that a type 4 list does not. Built into dovrex-cli-web alone.
#include <cstdio>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/FlsTable.h"
#include "base/MaskedUrl.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/EscapedPath.h"
#include "cli/JsonLines.h"
#include "cli/ListLockOption.h"
#include "cli/OptionTable.h"
#include "cli/SiteCrawlRun.h"
#include "cli/SiteErrorReport.h"
#include "cli/StandardOutput.h"
#include "cli/UserAgentOption.h"
#include "cli/WebCommands.h"
#include "fls/FlsFile.h"
#include "web/site/SiteErrorPlaces.h"
#include "web/site/SiteListUpdate.h"

namespace {
constexpr const char* kName = "dovrex-cli new: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli new --site [URL] [--crawl] [--jobs N] [--delay MS] [--add [--wait SECONDS]]\n"
        "                     [--user-agent TEXT] [--insecure] [--check-anchors] [--json]\n"
        "                     [--include-url PATTERN]... [--exclude-url PATTERN]... FILE.fls\n"
        "\n"
        "Lists the live web site again as 'create --site' does and prints, one a line, every URL\n"
        "of the site that no row of the type 4 file FILE.fls names: what appeared since the list\n"
        "was made. Rows and URLs are compared in their canonical form, so a list made from a\n"
        "folder with --web matches the site's escaped and non-ASCII names. The URLs of FILE.fls on\n"
        "the site's host that the site no longer gives are named after them on standard error.\n"
        "Without URL the site and the crawl's choices (--crawl, the depth) are those FILE.fls\n"
        "keeps from 'create --site'. Every URL of the site that ends as \"ERROR\" is named on\n"
        "standard error with the pages that link it, as 'create --site' names it.\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "A progress line goes to standard error when it is a terminal. SIGINT, SIGTERM or SIGHUP\n"
        "stops; nothing is written then.\n"
        "Exit status: 0 no new URL; 1 new URLs found (also when --add added them); 2 failed or\n"
        "refused (the site's start gave no answer or an error, FILE.fls is not of type 4): one\n"
        "line on standard error, FILE.fls left as it was; 130 stopped by SIGINT.\n",
        OptionsHelp(CliCommand::NewSite).c_str());
}

// In JSON the URL is masked through MaskedUrl, as in the text output.
void PrintUrlJson(const char* kind, const std::string& url) {
    QJsonObject object;
    object.insert("kind", kind);
    PutName(object, "url", MaskedUrl(url));
    PrintJsonLine(object);
}

// The last JSON line; added is the number of rows --add appended, or -1 without --add.
int NewSiteSummary(int newCount, int goneCount, int errorCount, int status, int added = -1) {
    QJsonObject counts;
    counts.insert("new", newCount);
    counts.insert("gone", goneCount);
    counts.insert("error", errorCount);
    QJsonObject summary;
    summary.insert("counts", counts);
    if (added >= 0)
        summary.insert("added", added);
    return PrintJsonSummary("new", status, summary);
}

}  // namespace

int RunNewSite(int argc, char** argv) {
    RepeatedOptions patterns;
    CommandArgs args;
    if (const std::optional<int> status =
            StartCommand({CliCommand::NewSite, kName, PrintHelp, OperandCount{}, AsksSiteHelp}, argc, argv,
                         patterns, args))
        return *status;
    // "--site FILE.fls": the site is the one the file keeps.
    std::string given = args.Value("--site");
    // With one operand that operand is the list, and --site's value, if any, is the start URL.
    // With no operand, --site's value is taken as the list and the start URL comes from the file;
    // for example, "new --site list.fls" crawls the site that list.fls keeps. Any other shape is a
    // usage error.
    std::string file;
    if (args.operands.size() == 1) {
        file = args.operands[0];
    } else if (args.operands.empty() && !given.empty()) {
        file = given;
        given.clear();
    } else {
        return UsageError(kName, "give --site [URL] and FILE.fls");
    }
    SiteCrawlRequest request;
    // The site crawl's default agent, replaced when --user-agent is given.
    request.userAgent = SiteUserAgent();
    if (const std::string agent = UserAgentOption(args, request.userAgent); !agent.empty())
        return UsageError(kName, agent);
    request.measure.acceptAnyCertificate = args.Has("--insecure");
    request.checkAnchors = args.Has("--check-anchors");
    const bool json = args.Has("--json");
    if (const std::string numbers = SiteNumberOptions(args, request); !numbers.empty())
        return UsageError(kName, numbers);
    const std::string fls = AbsolutePath(file);
    std::chrono::milliseconds wait{0};
    if (const std::string waitProblem = WaitOption(args, wait); !waitProblem.empty())
        return UsageError(kName, waitProblem);
    if (args.Has("--wait") && !args.Has("--add"))
        return UsageError(kName, "--wait needs --add: without it FILE.fls is only read");
    // --add holds the list from before it is read until the rows are appended.
    std::optional<FlsLock> lock;
    if (args.Has("--add")) {
        int lockStatus = 0;
        lock = LockListForCommand(kName, fls, wait, lockStatus);
        if (!lock)
            return lockStatus;
    }

    FlsTable table;
    // Only the items are read, and the expected type 4 is passed to the reader.
    const FlsResult read = ReadFls(table, fls, 0, ExpectedFlsType::Exactly(4), TableColumns::ItemsOnly);
    if (!read)
        return CommandFailure(kName,
                              PrintablePath(file) + ": " +
                                  (read.Error().cause.empty() ? std::string("cannot read it as an FLS file")
                                                              : read.Error().cause));
    // A URL given on the command line wins over the kept site. --crawl can only turn crawling on,
    // since it is ORed with the kept choice. A kept depth is applied whenever the file has one.
    const KeptSiteChoices kept = KeptSiteChoicesOf(table);
    request.startUrl = given.empty() ? kept.site : given;
    if (request.startUrl.empty())
        return UsageError(kName, PrintablePath(file) + " keeps no site: give --site URL");
    request.crawl = args.Has("--crawl") || kept.crawl;
    if (kept.depth)
        request.depth = *kept.depth;
    // The list's patterns, and those given for this run.
    request.includeUrls = kept.includeUrls;
    request.excludeUrls = kept.excludeUrls;
    if (const std::string urls = SiteUrlPatternOptions(patterns, request); !urls.empty())
        return UsageError(kName, urls);
    const bool add = args.Has("--add");
    // Checked before the crawl, so a refused --add has spent no time on the network.
    if (add && !WriterCanOpen(fls))
        return CommandFailure(kName,
                              PrintablePath(file) + ": cannot be written (read-only?); nothing was added");

    // The whole crawl finishes before anything is compared or printed.
    const SiteCrawlResult result = RunSiteCrawl(request, kName);
    // A failure after the crawl began still ends the JSON with its summary.
    const auto fail = [&](const std::string& why, const SiteListChanges& changes) {
        const int status = CommandFailure(kName, why);
        return json ? NewSiteSummary(static_cast<int>(changes.added.size()),
                                     static_cast<int>(changes.gone.size()), result.errors, status)
                    : status;
    };
    if (const std::string failure = SiteCrawlFailure(result, request); !failure.empty())
        return fail(failure, {});
    // Compared with the rows as read: added holds the site's URLs that no row names, gone holds
    // the list's URLs on the site's host that the crawl no longer gave.
    const SiteListChanges changes = CompareSiteWithList(table, *read, result);
    for (const SiteRow& row : changes.added) {
        if (json)
            PrintUrlJson("new", row.url);
        else
            std::printf("%s\n", MaskedUrl(row.url).c_str());
    }
    // New URLs on standard output are written out before the gone lines and error reports go to
    // standard error.
    FlushStandardOutput();
    for (const std::string& url : changes.gone) {
        if (json)
            PrintUrlJson("gone", url);
        else
            std::fprintf(stderr, "%sgone: %s\n", kName, MaskedUrl(url).c_str());
    }
    PrintSiteErrors(result, json, kName);
    // The places of today's broken links replace those an earlier crawl kept for the list's scans.
    if (const auto kept = KeepSiteErrorPlaces(fls, result, false); !kept)
        std::fprintf(stderr, "%sthe places of the links that gave ERROR are not kept: %s\n", kName,
                     JournalErrorText(ListJournal::PathFor(fls), kept.Error()).c_str());
    const std::vector<SiteRow>& added = changes.added;
    if (add) {
        // When nothing is new, nothing is written, yet the text line still reports "Added 0 rows".
        if (!added.empty() && !AppendSiteRows(fls, added))
            return fail("cannot write " + PrintablePath(file) + "; nothing was added", changes);
        if (!json)
            std::printf("Added %zu %s to %s.\n", added.size(), added.size() == 1 ? "row" : "rows",
                        PrintablePath(fls).c_str());
    }
    // The status depends only on new URLs: gone URLs or URLs ending in "ERROR" alone leave it 0.
    const int status = added.empty() ? 0 : 1;
    if (json)
        return NewSiteSummary(static_cast<int>(added.size()), static_cast<int>(changes.gone.size()),
                              result.errors, status, add ? static_cast<int>(added.size()) : -1);
    return status;
}
