/*
 * Runs `update`, which accepts everything a check of a local FLS would find. Several checks come
 * before the list is locked, each ending with one stderr line and status 2: options, log place,
 * type, signature, then the new-files folder. Under the lock, UpdateList checks the list and
 * rewrites it. Meanwhile a LocalScanReport and a FindingWriter print the findings, and the moves,
 * names that cannot be stored and left-out files follow once UpdateList returns. EndScanReport
 * then writes the summary; with --key the accepted list is signed again first.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/PlainText.h"
#include "base/WorkFolder.h"
#include "cli/BatchHost.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/FindingWriter.h"
#include "cli/ListLockOption.h"
#include "cli/LocalScanReport.h"
#include "cli/OptionTable.h"
#include "cli/ScanFailureText.h"
#include "cli/ScanSummary.h"
#include "cli/SignatureCheck.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "fls/FlsFile.h"
#include "fls/ScanEnding.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/EngineSupport.h"
#include "local/LeftOutLine.h"
#include "local/ListRootFolder.h"
#include "local/MovedFinding.h"
#include "local/UpdateList.h"

namespace {
constexpr const char* kName = "dovrex-cli update: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli update [--base FOLDER] [--new-files FOLDER] [--log FILE] [--wait SECONDS]\n"
        "                         [--threads N] [--verify-key PUBLIC.pem] [--key PRIVATE.pem] [-q]\n"
        "                         [--json] FILE.fls\n"
        "\n"
        "Accepts in one step everything a check (a 'scan' that only reports) finds in the local\n"
        "FLS file FILE.fls (type 2 or 3): the fresh sizes and DVXNs are stored, moved files are\n"
        "followed (their rows name the new places), the rows of files that are gone are\n"
        "removed, and a row is added for every new file below the folder the list was made\n"
        "from (or FOLDER of --new-files). A file whose name no row can hold is left out, named\n"
        "once on standard error. A file that exists but cannot be read keeps its ERROR row. The\n"
        "last-scan log is written as a check writes it, into the working folder (or FILE of\n"
        "--log).\n"
        "\n"
        "The working folder is the window's: %s\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "What was accepted is printed with the check's finding lines, then the counts and the\n"
        "list's new SHA-256:\n"
        "  changed: /data/a.txt (size 12 -> 14)\n"
        "  removed: /data/c.txt\n"
        "  new: /data/d.txt\n"
        "  moved: /data/e.txt -> /data/f/e.txt\n"
        "  1 changed, 1 new, 1 moved, 1 removed.\n"
        "  SHA256 (/data/list.fls) = 9f86d0...\n"
        "SIGINT, SIGTERM or SIGHUP stops the update before it writes; FILE.fls is left as it was.\n"
        "Exit status: 0 accepted (the next check finds nothing but files that cannot be read);\n"
        "2 failed or refused: one line on standard error, FILE.fls left as it was (a list that\n"
        "does not match its signature is refused before it is read), or the list was accepted\n"
        "but could not be signed again, or standard output could not be written; 130 stopped by\n"
        "SIGINT.\n",
        WorkFolderForHelp().c_str(), OptionsHelp(CliCommand::Update).c_str());
}

// The folder new files are added from: the one named, else the one the list was made from; empty
// (told on standard error) when the list knows none.
std::optional<std::string> NewFilesFolder(const CommandArgs& args, const std::string& fls, int flsType,
                                          const std::string& base) {
    // There are three outcomes. nullopt means failure, already written, and the caller returns 2.
    // An empty string means no new files are added, after a stderr line. Otherwise it is the
    // folder.
    if (args.Has("--new-files")) {
        std::string folder;
        if (const std::string notFolder = FolderOption(args, "--new-files", folder); !notFolder.empty()) {
            CommandFailure(kName, notFolder);
            return std::nullopt;
        }
        // Only the --new-files folder gets a trailing slash added here; a folder found by the
        // lookup is returned as it comes.
        return WithTrailingSlash(folder);
    }
    const RootFolderLookup root = LookUpListRootFolder(fls, flsType, base);
    switch (root.state) {
        case RootFolderState::Found:
            return root.folder;
        case RootFolderState::NotKept:
            std::fprintf(stderr,
                         "%s%s keeps no folder it was made from: no new files added (give --new-files "
                         "FOLDER)\n",
                         kName, PrintablePath(fls).c_str());
            break;
        case RootFolderState::NotAFolder:
            std::fprintf(stderr, "%sno new files added: the list's folder %s is not a folder\n", kName,
                         PrintablePath(root.folder).c_str());
            break;
    }
    // Empty is not a failure: the update goes on, only without adding rows for new files.
    return std::string();
}

}  // namespace

int RunUpdate(int argc, char** argv) {
    CommandArgs args;
    if (const std::optional<int> status = StartCommand(
            {CliCommand::Update, kName, PrintHelp, OperandCount::Exactly(1, "give one FLS file")}, argc, argv,
            args))
        return *status;
    AppState state;
    state.WorkFolder = DefaultWorkFolder();
    const std::string fls = AbsolutePath(args.operands[0]);
    // This is overwritten by ThreadsOption, which falls back to CoreCount when --threads is
    // absent.
    int threads = 1;
    // "-j N" is moved to --threads first, so "-j 4 --threads 4" is refused as given twice.
    if (const std::string threadsProblem = JobsAndThreadsOption(args, "--threads", threads);
        !threadsProblem.empty())
        return UsageError(kName, threadsProblem);
    std::chrono::milliseconds wait{0};
    if (const std::string waitProblem = WaitOption(args, wait); !waitProblem.empty())
        return UsageError(kName, waitProblem);
    std::string base;
    // A --base that names no folder is a failure, not a usage error, so no pointer to --help is
    // printed.
    if (const std::string notFolder = FolderOption(args, "--base", base); !notFolder.empty())
        return CommandFailure(kName, notFolder);
    if (const std::string logProblem = LogOption(args, state); !logProblem.empty())
        return UsageError(kName, logProblem);
    // The log must not be the list itself, because the update rewrites the list.
    if (!state.LogPath.empty() && SameFile(state.LogPath, fls))
        return UsageError(kName, "--log cannot name FILE.fls, which the update rewrites");
    if (const std::string noLog = NoPlaceForLog(state); !noLog.empty())
        return CommandFailure(kName, noLog);
    const FlsResult detected = DetectFlsType(fls, kAnyType);
    // When the type cannot be detected the file is not refused here. NewFilesFolder is then given
    // type 0, and the failure surfaces from UpdateList.
    if (detected && !IsLocalType(*detected))
        return CommandFailure(
            kName, PrintablePath(fls) + ": wrong type: only local FLS files (types 2 and 3) are updated");
    // A list that does not match its signature is refused before it is locked or read.
    if (const std::optional<int> refused = RefuseUnverifiedList(kName, VerifyKeyOf(args), fls))
        return *refused;
    const std::optional<std::string> folder = NewFilesFolder(args, fls, detected ? *detected : 0, base);
    if (!folder)
        return 2;

    // Held from before the list is read until the new rows are written.
    int lockStatus = 0;
    // On failure lockStatus holds the status to return. The lock lives until RunUpdate returns,
    // past the rewrite.
    const std::optional<FlsLock> lock = LockListForCommand(kName, fls, wait, lockStatus);
    if (!lock)
        return lockStatus;
    state.FlsPath = fls;
    state.CheckedFlsPath = fls;
    // The host gets no FLS path, only --base, and its messages carry the update's prefix.
    BatchHost host(std::string(), false, base);
    host.SetMessagePrefix(kName);
    const bool quiet = args.Has("--quiet");
    FindingWriter writer(args.Has("--json"));
    // The scan's own messages speak of a check; what the update did is its findings and counts.
    LocalScanReport report(state.table, writer, true, false);
    // Rows of missing files are held back. The move sink and the later ReleaseMissing call release
    // them against the moves UpdateList reports, and they are reported as removals.
    report.HoldMissing();
    report.ReportMissingAsRemoved();
    UpdateListOutcome outcome;
    {
        // The pool, stop token and signal watch live only in this block, so they end before the
        // findings after UpdateList are written.
        const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
        StopToken stop;
        StopOnSignal onSignal(stop);
        // New files are written as findings as UpdateList reports them; moves reported mid-run
        // release the held missing rows.
        const UpdateListSink sink{
            [&writer](const std::string& path) { writer.Write(NewFileFinding(path)); },
            [&report](const std::vector<MovedFile>& moves) { report.ReleaseMissing(moves); }};
        outcome = UpdateList(state, host, report, RunContext{&stop, pool.get()}, {*folder}, sink);
    }
    // Called after the pool has been destroyed at the end of the block above.
    ReleaseDigestProvider();
    // A final release with every move, so that missing rows still held after the run are reported.
    report.ReleaseMissing(outcome.moves);
    for (const MovedFile& move : outcome.moves)
        writer.Write(MovedFinding(move));
    // Names no row can hold and other left-out files each get one left-out finding, which also
    // uses the command prefix.
    for (const std::string& path : outcome.unnameable)
        writer.WriteLeftOut(LeftOutFinding({path, LeftOutReason::UnstorableName, {}}), kName);
    for (const LeftOutEntry& entry : outcome.leftOut)
        writer.WriteLeftOut(LeftOutFinding(entry), kName);
    // Findings reach standard output before the summary or any failure line on standard error.
    FlushStandardOutput();

    ScanSummary summary;
    summary.command = "update";
    summary.rows = outcome.scan.rows;
    const LocalScanResult& scan = outcome.scan;
    // ScanEnded means the check itself did not finish. ScanFailureText builds the reason from the
    // rows and error count seen and the paths of the list and the last-scan log.
    if (outcome.code == UpdateListCode::ScanEnded) {
        summary.problem = ScanFailureText(scan, scan.rows, scan.errorCount, PrintablePath(fls),
                                          PrintablePath(state.LastScanLogPath()),
                                          {"files had file errors",
                                           "only local FLS files with a type header (types 2 and 3) can be "
                                           "updated",
                                           true});
        CommandFailure(kName, summary.problem);
        return EndScanReport(writer, quiet, state, scan, summary, 2);
    }
    // Any other failure is worded by UpdateListFailure; an empty result means the list was
    // accepted.
    if (const std::string failure = UpdateListFailure(outcome, PrintablePath(fls)); !failure.empty()) {
        summary.problem = failure;
        CommandFailure(kName, failure);
        return EndScanReport(writer, quiet, state, scan, summary, 2);
    }
    // The list as accepted is the new baseline: signed again, or a check would refuse it.
    int status = 0;
    // A signing failure makes the status 2, but the accepted list stays rewritten and the findings
    // and summary are still printed.
    if (args.Has("--key"))
        status = SignListFor(kName, AbsolutePath(args.Value("--key")), fls);
    // A copy of the scan result is marked with whether the list was rewritten, for EndScanReport.
    LocalScanResult accepted = scan;
    accepted.flsRewritten = outcome.rewritten;
    return EndScanReport(writer, quiet, state, accepted, summary, status);
}
