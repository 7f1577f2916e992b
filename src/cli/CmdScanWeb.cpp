/*
 * Handles the web half of the scan command. RunWebScan refuses options that belong to local lists
 * or to the other web type, and fills WebProbeSettings and the state's web options from the
 * arguments. It takes the list lock unless --check is given, and with --content it checks the
 * list's journal before any request. ScanWebFile runs a WebScan inside a local QEventLoop until
 * the scan's end callback fires. It then names the pages of broken links from the journal, writes
 * the findings, and ends the report with the exit status. Because ScanWebFile takes a prepared
 * request, settings and output choices, it depends on nothing else from the command line.
 */
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/MaskedUrl.h"
#include "cli/BatchHost.h"
#include "cli/CmdScanWeb.h"
#include "cli/EscapedPath.h"
#include "cli/ListLockOption.h"
#include "cli/MaxTimeOption.h"
#include "cli/ScanFailureText.h"
#include "cli/ScanSummary.h"
#include "cli/SiteCrawlRun.h"
#include "cli/StopOnSignal.h"
#include "cli/UserAgentOption.h"
#include "cli/WebScanReport.h"
#include "fls/FlsFile.h"
#include "web/LinkContentJournal.h"
#include "web/WebScan.h"
#include "web/site/SiteErrorPlaces.h"

namespace {
constexpr const char* kName = "dovrex-cli scan: ";
constexpr int kMaxJobs = 64;

// --jobs N: a whole number from 1 to kMaxJobs.
int ParseJobs(const std::string& text) {
    // Returns 0 for anything invalid: empty, non-digit, longer than three digits, or above
    // kMaxJobs. The length check keeps atoi's input small. For example, "064" gives 64, while "65"
    // and "0" give 0, which the caller rejects.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3)
        return 0;
    const int jobs = std::atoi(text.c_str());
    return jobs <= kMaxJobs ? jobs : 0;
}

}  // namespace

int RunWebScan(const CommandArgs& args, AppState& state) {
    if (args.Has("--base") || args.Has("--quick") || args.Has("--new-files"))
        return CommandFailure(kName,
                              "--base, --quick and --new-files are for local FLS files (types 2 and 3)");
    const FlsResult detected = DetectFlsType(state.FlsPath, kAnyType);
    // An undetected type counts as not type 1, so the type 4 option rules below apply to it.
    const bool type1 = detected && *detected == 1;
    if (type1 && (args.Has("--jobs") || args.Has("--text-sizes-off")))
        return CommandFailure(
            kName, "--jobs and --text-sizes-off are for type 4 files; type 1 always asks ten links at once");
    if (type1 && args.Has("--fresh-connections"))
        return CommandFailure(
            kName, "--fresh-connections is for type 4 files; type 1 opens a connection per request");
    if (type1 && args.Has("--insecure"))
        return CommandFailure(kName, "--insecure is for type 4 files; type 1 links are plain HTTP");
    if (type1 && args.Has("--content"))
        return CommandFailure(kName, "--content is for type 4 files (links with http:// or https://)");
    if (!type1 && args.Has("--forced-errors"))
        return CommandFailure(kName,
                              "--forced-errors is for type 1 files (links without http:// or https://)");
    WebProbeSettings settings;
    if (args.Has("--jobs")) {
        // Without --jobs, settings keeps its own default count.
        settings.jobs = ParseJobs(args.Value("--jobs"));
        if (settings.jobs == 0)
            return CommandFailure(kName, "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs));
    }
    if (const std::string problem = MaxTimeOption(args, settings.maxTime); !problem.empty())
        return CommandFailure(kName, problem);
    settings.freshConnections = args.Has("--fresh-connections");
    if (const std::string problem = UserAgentOption(args, settings.userAgent); !problem.empty())
        return UsageError(kName, problem);
    // Filled from SiteUserAgent whether or not --user-agent was given.
    settings.siteUserAgent = SiteUserAgent();
    state.WebOptions.HideTextSizes = args.Has("--text-sizes-off");
    state.WebOptions.DownloadText = !args.Has("--no-download");
    state.WebOptions.ForcedErrors = args.Has("--forced-errors");
    state.WebOptions.AcceptAnyCertificate = args.Has("--insecure");
    std::chrono::milliseconds wait{0};
    if (const std::string problem = WaitOption(args, wait); !problem.empty())
        return UsageError(kName, problem);
    // Held from before the list is read until the command ends.
    std::optional<FlsLock> lock;
    // A check never writes the list, so it reads without the lock.
    if (!args.Has("--check")) {
        int lockStatus = 0;
        lock = LockListForCommand(kName, state.FlsPath, wait, lockStatus);
        if (!lock)
            return lockStatus;
    }
    // A scan of an FLS, not of pasted links: the error-rate question applies.
    WebScanRequest request;
    request.path = state.FlsPath;
    request.keepFls = args.Has("--check");
    request.content = args.Has("--content");
    if (request.content) {
        // Refused before any request when the stamps have nowhere to go or nothing to compare with.
        LinkContentJournal journal;
        // The second argument allows the journal to be made only by a scan that writes. A check
        // needs an existing journal, and a missing one gets the hint that a plain scan makes it.
        if (const auto opened = journal.Open(state.FlsPath, !request.keepFls); !opened)
            return CommandFailure(kName, "--content keeps the links' stamps in the list's journal, and " +
                                             JournalErrorText(journal.Path(), opened.Error()) +
                                             (opened.Error().code == JournalErrorCode::Missing
                                                  ? " (a scan without --check makes it)"
                                                  : ""));
    }
    return ScanWebFile(state, request, settings, args.Has("--yes"), kName,
                       {args.Has("--quiet"), args.Has("--json"), "scan"});
}

int ScanWebFile(AppState& state, const WebScanRequest& request, const WebProbeSettings& settings,
                bool answerYes, const std::string& name, const WebScanOutput& output) {
    BatchHost host(std::string(), answerYes);
    host.SetMessagePrefix(name);
    FindingWriter writer(output.json);
    WebScanReport report(writer, output.quiet);
    WebScan scan(state, host, report);
    scan.SetProbeSettings(settings);
    WebScanResult result;
    {
        // The scan goes on in this loop's events; it ends the loop with its result.
        QEventLoop loop;
        bool ended = false;
        StopToken stop;
        // A signal only asks the scan to stop; the loop still ends through the scan's end
        // callback.
        StopOnSignal onSignal(stop, [&scan] { scan.Stop(); });
        scan.StartWebScan(request, [&](const WebScanResult& end) {
            result = end;
            ended = true;
            loop.quit();
        });
        // The end callback may run before StartWebScan returns. Then ended skips exec, which would
        // otherwise wait for a quit that had already happened.
        if (!ended)
            loop.exec();
    }
    // A site list's journal names the pages where its broken links were found.
    SiteErrorPlaces places;
    // Places are looked up only when every row was done and at least one link error was found. A
    // missing journal is passed over silently, and any other open failure is reported while the
    // command goes on.
    if (report.RowsDone() && result.counters.ErrorCount > 0) {
        if (const auto opened = places.Open(request.path); opened)
            report.NamePlaces([&places](const std::string& item) { return places.Of(item); }, name);
        else if (opened.Error().code != JournalErrorCode::Missing)
            std::fprintf(stderr, "%sthe places of the link errors are not named: %s\n", name.c_str(),
                         JournalErrorText(places.Path(), opened.Error()).c_str());
    }
    // The findings once every row is done, also when the save then failed.
    if (report.RowsDone())
        report.WriteFindings(state.table, result.rows);
    ScanSummary summary;
    summary.command = output.command;
    summary.rows = result.rows;
    summary.check = request.keepFls;
    // A scan that did not finish gives status 2, with its failure text on standard error and in
    // the summary.
    if (result.outcome != ScanOutcome::Done) {
        summary.problem = ScanFailureText(
            result, result.rows, result.counters.ErrorCount, PrintablePath(state.FlsPath),
            PrintablePath(state.LastScanLogPath()),
            {"links had link errors", "only web FLS files of type 1 or 4 can be scanned here", false});
        CommandFailure(name, summary.problem);
        return EndScanReport(writer, output.quiet, state, result, summary, 2);
    }
    // Link errors, different sizes or changed content each make the status 1.
    const int status =
        result.counters.ErrorCount > 0 || result.counters.DiffCount > 0 || result.contentChanged > 0 ? 1 : 0;
    return EndScanReport(writer, output.quiet, state, result, summary, status);
}
