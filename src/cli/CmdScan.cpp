/*
 * Runs the scan command. It validates the option combination, detects the list's type, and hands
 * web lists to RunWebScanBranch while scanning local lists here. The order matters: every usage
 * check, the log location and the signature check come before the list is read, and the lock is
 * taken before the scan reads the list whenever the scan may write it. The local scan runs
 * LocalScan with a digest pool and a LocalScanReport that writes its findings through a
 * FindingWriter. After a completed scan, ReportNewFiles may look for new and moved files, reusing
 * the same pool and the missing rows the report held back. Every path after the scan ends in
 * EndScanReport with the summary and the exit status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/WorkFolder.h"
#include "cli/BatchHost.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/FindingWriter.h"
#include "cli/ListLockOption.h"
#include "cli/LocalScanReport.h"
#include "cli/NewFilesReport.h"
#include "cli/OptionTable.h"
#include "cli/ScanFailureText.h"
#include "cli/ScanSummary.h"
#include "cli/SignatureCheck.h"
#include "cli/StopOnSignal.h"
#include "cli/WebCommands.h"
#include "fls/FlsFile.h"
#include "fls/ScanEnding.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/ListRootFolder.h"
#include "local/LocalScan.h"

namespace {
constexpr const char* kName = "dovrex-cli scan: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli scan [--base FOLDER] [--quick] [--yes] [--threads N] [--wait SECONDS] FILE.fls\n"
        "       dovrex-cli scan [--base FOLDER] [--quick] [--yes] [--threads N] --new-files FOLDER\n"
        "                       [--follow-moves] FILE.fls\n"
        "       dovrex-cli scan [--jobs N] [--max-time SECONDS] [--text-sizes-off] [--no-download] [--yes]\n"
        "                       [--fresh-connections] [--insecure] [--user-agent TEXT] FILE.fls\n"
        "       dovrex-cli scan [--forced-errors] [--no-download] [--max-time SECONDS] [--yes] FILE.fls\n"
        "       dovrex-cli scan --check [-q] [--json] [OPTIONS] FILE.fls\n"
        "\n"
        "Scans the FLS file FILE.fls as the window's Scan command does. A local file (type 2 or 3):\n"
        "measures the size and DVXN of every file it lists, counts the different files and the file\n"
        "errors. A web file (type 4): asks every link's server for its size with a HEAD request and\n"
        "counts link errors, different and unknown sizes. A type 1 file (links without http://):\n"
        "asks ten links at once with HTTP/1.0 requests, each up to ten times, and also counts\n"
        "applications, forced errors and repeated tries. Either way it writes the last-scan log\n"
        "Dovrex_lastscan.log into the working folder (or FILE of --log) and rewrites FILE.fls when anything "
        "changed,\n"
        "so that the fresh values become the new ones.\n"
        "\n"
        "The working folder is the window's: %s\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "Each finding is one line on standard output as its row is done, then the counts:\n"
        "  changed: /data/a.txt (size 12 -> 14)\n"
        "  changed: /data/b.txt (content, same size 12)\n"
        "  error: /data/c.txt (no such file)       (web: HTTP status 404, over the time cap...)\n"
        "  removed: /data/c.txt                    (with --check, for a file that is gone)\n"
        "  new: /data/d.txt                        (with --new-files)\n"
        "  moved: /data/e.txt -> /data/f/e.txt     (with --new-files)\n"
        "  2 changed, 1 error, 1 new, 1 moved.\n"
        "  SHA256 (/data/list.fls) = 9f86d0...   (the list as the scan leaves it, as sha256sum tags it)\n"
        "The log and FILE.fls keep the marker \"ERROR\" for an error. An existing empty file is\n"
        "measured (size 0, DVXN D41D8CD98F00B204E9800998ECF8427E), in quick mode too.\n"
        "\n"
        "The scan's messages go to standard output; a progress line goes to standard error when\n"
        "it is a terminal. SIGINT, SIGTERM or SIGHUP stops the scan at once, the requests in flight\n"
        "included; nothing is written then.\n"
        "Exit status: 0 no different file and no file error; 1 different files or file errors\n"
        "(web: different sizes or link errors) found, listed in the log; 2 the scan failed or\n"
        "was refused: one line on standard error (after the scan's \"Error!\" when it had begun),\n"
        "FILE.fls and the log left as they were (the two are written both or neither), or another\n"
        "process writes FILE.fls (named); 2 also when standard output failed: the log and FILE.fls\n"
        "were written then; 130 stopped by SIGINT.\n"
        "With --new-files, new files found give 1 too. With --check the same statuses: 1 for as\n"
        "long as the files differ from FILE.fls; a check never asks about many errors, it reports them.\n",
        WorkFolderForHelp().c_str(), OptionsHelp(CliCommand::Scan).c_str());
}

// A check of a list that knows the folder it was made from looks for new files there unless
// told not to: the folder into folder, true. An older list, or a folder that is gone (told on
// standard error: its rows are all removed then), gives false.
bool DefaultNewFilesFolder(const std::string& fls, int flsType, const std::string& base,
                           std::string& folder) {
    const RootFolderLookup root = LookUpListRootFolder(fls, flsType, base);
    // Only a path that exists but is not a folder is reported; any other state except Found
    // returns false without a message.
    if (root.state == RootFolderState::NotAFolder)
        std::fprintf(stderr, "%sno new files looked for: the list's folder %s is not a folder\n", kName,
                     PrintablePath(root.folder).c_str());
    if (root.state != RootFolderState::Found)
        return false;
    folder = root.folder;
    return true;
}

// The options only a web scan takes; --user-agent and --content are refused separately, each with
// its own message.
bool HasWebScanOptions(const CommandArgs& args) {
    return args.Has("--jobs") || args.Has("--max-time") || args.Has("--text-sizes-off") ||
           args.Has("--no-download") || args.Has("--forced-errors") || args.Has("--fresh-connections") ||
           args.Has("--insecure");
}

// --attributes and --keep-history, checked before anything is read.
std::string JournalOptions(const CommandArgs& args, JournalChoices& journal) {
    if (args.Has("--attributes")) {
        journal.attributes = args.Value("--attributes");
        // The text is parsed against the default attribute set only to validate it; the raw text
        // is what journal.attributes keeps.
        if (const auto parsed = WatchedAttributes::Parse(journal.attributes, WatchedAttributes::Default());
            !parsed)
            return "--attributes: " + parsed.Error();
    }
    if (args.Has("--keep-history")) {
        const std::string days = args.Value("--keep-history");
        // At most six digits, so std::stoi cannot overflow. "0" or "000" fails the lower bound,
        // and "007" gives 7 days.
        const bool digits =
            !days.empty() && days.size() <= 6 && days.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(days) < 1)
            return "--keep-history takes a number of days from 1 to 999999";
        journal.keepHistoryDays = std::stoi(days);
    }
    return {};
}

}  // namespace

int RunScan(int argc, char** argv) {
    CommandArgs args;
    if (const std::optional<int> status =
            StartCommand({CliCommand::Scan, kName, PrintHelp, OperandCount::Exactly(1, "give one FLS file")},
                         argc, argv, args))
        return *status;
    AppState state;
    state.WorkFolder = DefaultWorkFolder();
    const std::string fls = AbsolutePath(args.operands[0]);
    // A failed detection leaves web false, so an unreadable or untyped file takes the local path.
    const FlsResult detected = DetectFlsType(fls, kAnyType);
    const bool web = detected && IsWebType(*detected);
    // -j N: requests in flight for a web list, digest threads for a local one.
    int threads = 1;
    if (const std::string threadsProblem = JobsAndThreadsOption(args, web ? "--jobs" : "--threads", threads);
        !threadsProblem.empty())
        return UsageError(kName, threadsProblem);
    std::string base;
    // A problem with either folder option is reported as a command failure rather than a usage
    // error.
    if (const std::string notFolder = FolderOption(args, "--base", base); !notFolder.empty())
        return CommandFailure(kName, notFolder);
    std::string newFilesFolder;
    if (const std::string notFolder = FolderOption(args, "--new-files", newFilesFolder); !notFolder.empty())
        return CommandFailure(kName, notFolder);
    if (args.Has("--new-files") && args.Has("--no-new-files"))
        return UsageError(kName, "--new-files and --no-new-files exclude each other");
    std::chrono::milliseconds wait{0};
    if (const std::string waitProblem = WaitOption(args, wait); !waitProblem.empty())
        return UsageError(kName, waitProblem);
    if (args.Has("--wait") && args.Has("--check"))
        return UsageError(kName, "--check never writes FILE.fls, so it takes no --wait");
    // Moves are told apart by content and followed only by a scan that accepts its results. So
    // quick mode, --check, or a scan without --new-files is refused.
    if (args.Has("--follow-moves") &&
        (!args.Has("--new-files") || args.Has("--quick") || args.Has("--check")))
        return UsageError(
            kName, "--follow-moves needs --new-files and a scan that accepts (no --quick, no --check)");
    JournalChoices journal;
    // The journal is always on for a local scan; --attributes and --keep-history only adjust it.
    journal.use = true;
    if (const std::string journalProblem = JournalOptions(args, journal); !journalProblem.empty())
        return UsageError(kName, journalProblem);
    // LogOption may set state.LogPath from --log. NoPlaceForLog then checks that the log has
    // somewhere to be written before anything is scanned.
    if (const std::string logProblem = LogOption(args, state); !logProblem.empty())
        return UsageError(kName, logProblem);
    if (const std::string noLog = NoPlaceForLog(state); !noLog.empty())
        return CommandFailure(kName, noLog);

    // A check never writes over the list, and the log would be written over it.
    if (args.Has("--check") && !state.LogPath.empty() && SameFile(state.LogPath, fls))
        return UsageError(kName, "--check never writes FILE.fls, so --log cannot name it");
    // A list that is not what its signer signed is no baseline: refused before it is read.
    if (const std::optional<int> refused = RefuseUnverifiedList(kName, VerifyKeyOf(args), fls))
        return *refused;
    // Both paths point at the list from here on, and the web branch receives the state with them
    // already set.
    state.FlsPath = fls;
    state.CheckedFlsPath = fls;
    if (web)
        return RunWebScanBranch(argc, argv, args, state);
    // Reached only for lists not detected as web, so web-only options are usage errors here.
    if (args.Has("--user-agent"))
        return UsageError(kName, "--user-agent is for web FLS files");
    if (HasWebScanOptions(args))
        return UsageError(
            kName,
            "--jobs, --max-time, --text-sizes-off, --no-download, --forced-errors and --insecure are for web "
            "FLS files");
    if (args.Has("--content"))
        return UsageError(kName,
                          "--content is for type 4 files; a local scan compares contents by their DVXN");
    const bool quick = args.Has("--quick");
    // Short-circuits: with --new-files that option's folder is used, and the list's own folder is
    // never looked up. With --check and no --no-new-files, DefaultNewFilesFolder fills
    // newFilesFolder. An undetected type is passed on as 0.
    const bool lookForNew = args.Has("--new-files") ||
                            (args.Has("--check") && !args.Has("--no-new-files") &&
                             DefaultNewFilesFolder(fls, detected ? *detected : 0, base, newFilesFolder));
    // Held from before the list is read until the command ends (the moves it follows included).
    std::optional<FlsLock> lock;
    // The third argument tells whether the log would be written over the list itself. The helper
    // decides from it, from quick mode and from --check whether the scan needs the lock.
    if (ScanMayWriteScannedFile(quick, args.Has("--check"),
                                !state.LogPath.empty() && SameFile(state.LogPath, fls))) {
        int lockStatus = 0;
        lock = LockListForCommand(kName, fls, wait, lockStatus);
        if (!lock)
            return lockStatus;
    }
    // --yes is passed as the host's answer to the scan's questions, and the base folder goes along
    // with it.
    BatchHost host(std::string(), args.Has("--yes"), base);
    host.SetMessagePrefix(kName);
    const bool quiet = args.Has("--quiet");
    FindingWriter writer(args.Has("--json"));
    LocalScanReport report(state.table, writer, quiet, quick);
    // Moves are told by content, which a quick check never reads.
    const bool moves = lookForNew && !quick;
    // Missing files are held back rather than reported at once, so ReportNewFiles can turn those
    // that reappear elsewhere into moves.
    if (moves)
        report.HoldMissing();
    // In a check, a file that is gone is reported as removed rather than as an error.
    if (args.Has("--check"))
        report.ReportMissingAsRemoved();
    LocalScanResult result;
    // The pool lives for the scan and the digests of moved files; nothing waits for a turn on the
    // command line.
    const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
    {
        // The block ends the StopOnSignal handler together with the scan, so a signal after it no
        // longer reaches this stop token.
        StopToken stop;
        LocalScan scan(state, host, report, RunContext{&stop, pool.get()});
        // --check leaves FILE.fls unwritten. When moves are followed, the loaded values are kept
        // so that moved files can be matched against them.
        scan.KeepFls(args.Has("--check"));
        scan.KeepLoadedValues(moves);
        scan.UseJournal(journal);
        StopOnSignal onSignal(stop);
        result = scan.Run(quick);
    }
    // Called here and again after the new-file search, which can use the same pool for the digests
    // of moved files.
    ReleaseDigestProvider();

    ScanSummary summary;
    summary.rows = result.rows;
    summary.check = args.Has("--check");
    // A scan that did not finish gives status 2; its failure text goes to standard error and also
    // becomes the summary's problem.
    if (result.outcome != ScanOutcome::Done) {
        summary.problem =
            ScanFailureText(result, result.rows, result.errorCount, PrintablePath(fls),
                            PrintablePath(state.LastScanLogPath()),
                            {"files had file errors",
                             "only local FLS files with a type header (types 2 and 3) can be scanned", true});
        CommandFailure(kName, summary.problem);
        return EndScanReport(writer, quiet, state, result, summary, 2);
    }
    // The callback hands the moves that were found back to the report, which then releases the
    // missing rows it held.
    const NewFilesReportOptions options{
        moves, args.Has("--check"), args.Has("--follow-moves"), pool.get(),
        [&report](const std::vector<MovedFile>& m) { report.ReleaseMissing(m); }};
    const int newFiles =
        lookForNew ? ReportNewFiles(state, result, newFilesFolder, writer, quiet, options) : 0;
    ReleaseDigestProvider();
    // A negative count means the search was stopped. The scan itself is still summarized, with
    // status 2.
    if (newFiles < 0) {
        summary.problem = "stopped while looking for new files";
        return EndScanReport(writer, quiet, state, result, summary, 2);
    }
    // Any difference gives 1. For example, no changed file and no error but two attribute changes,
    // or a single new file, still give status 1.
    const int status =
        result.diffCount > 0 || result.errorCount > 0 || result.attributeChanges > 0 || newFiles > 0 ? 1 : 0;
    return EndScanReport(writer, quiet, state, result, summary, status);
}
