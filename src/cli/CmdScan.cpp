#include <cstdio>
#include <string>

#include "base/AppState.h"
#include "base/WorkFolder.h"
#include "cli/BatchHost.h"
#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/NewFilesReport.h"
#include "cli/ProgressLine.h"
#include "cli/ScanFailureText.h"
#include "cli/ScanMessage.h"
#include "cli/StopOnSignal.h"
#include "cli/WebCommands.h"
#include "fls/FlsFile.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/LocalScan.h"
#include "local/ProgressText.h"

namespace {
constexpr const char* kName = "dovrex-cli scan: ";

void PrintHelp(std::FILE* out, const std::string& workFolder) {
    std::fprintf(
        out,
        "usage: dovrex-cli scan [--base FOLDER] [--quick] [--yes] [--threads N] FILE.fls\n"
        "       dovrex-cli scan [--base FOLDER] [--quick] [--yes] [--threads N] --new-files FOLDER FILE.fls\n"
        "       dovrex-cli scan [--jobs N] [--max-time SECONDS] [--text-sizes-off] [--no-download] [--yes]\n"
        "                       [--insecure] FILE.fls\n"
        "       dovrex-cli scan [--forced-errors] [--no-download] [--yes] FILE.fls\n"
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
        "  --base FOLDER  the folder the rows of a type 3 file are below; needed for type 3,\n"
        "                 not used for type 2. A relative FOLDER is taken from the current folder\n"
        "                 (\".\" and \"..\" resolved by name) and one \"/\" is added at the end.\n"
        "  --quick        compare the sizes only: writes the log, leaves FILE.fls untouched\n"
        "  --yes          save the log and FILE.fls even when more than half of the files (or\n"
        "                 links) had errors; without it such a scan writes nothing and exits with 2\n"
        "  --new-files FOLDER\n"
        "                 after the scan, list the files below FOLDER that no row names, one\n"
        "                 path per line as 'dovrex-cli new' does, then the line \"N new files\n"
        "                 found below FOLDER.\"; the log and FILE.fls stay what the scan alone\n"
        "                 writes\n"
        "  --jobs N       web: requests in flight at once, 1 to 64 (default 8); the log and\n"
        "                 FILE.fls are the same for every N, 1 asks one link after the other\n"
        "  --max-time SECONDS\n"
        "                 web: the most one link may take, its HEAD and its body together\n"
        "                 (default 120); past it the link is ERROR; 0 means no cap\n"
        "  --text-sizes-off  web: report 0 for text files (HTML, XML...), only their errors count\n"
        "  --no-download  web: never download a text file whose server gives no size (size 0)\n"
        "  --insecure     web: accept any certificate for https links; without it a certificate\n"
        "                 that the system does not trust, or one for another name, is a link\n"
        "                 error (\"certificate not trusted\")\n"
        "  --log FILE     write the last-scan log to FILE instead of the working folder's\n"
        "                 Dovrex_lastscan.log; FILE is replaced whole, so scans writing one log\n"
        "                 never mix their lines; when FILE is FILE.fls itself, the log is written\n"
        "                 over it and FILE.fls is not rewritten, as for a scan of the log\n"
        "  --forced-errors  type 1: force-error mode, every link that is no application (a\n"
        "                 .zip, .exe... served as \"application/...\") ends as FORCED-ERROR\n"
        "%s"
        "  -h, --help     show this text\n"
        "  --             take every further argument as FILE.fls\n"
        "\n"
        "A file error is named among the scan's messages with its cause, such as \"File error:\n"
        "/data/a.txt (no such file)\"; the log and FILE.fls keep the marker \"ERROR\". An existing\n"
        "empty file is measured (size 0, DVXN D41D8CD98F00B204E9800998ECF8427E), in quick mode too.\n"
        "\n"
        "The scan's messages go to standard output; a progress line goes to standard error when\n"
        "it is a terminal. SIGINT, SIGTERM or SIGHUP stops the scan at once, the requests in flight\n"
        "included; nothing is written then.\n"
        "Exit status: 0 no different file and no file error; 1 different files or file errors\n"
        "(web: different sizes or link errors) found, listed in the log; 2 the scan failed or\n"
        "was refused: one line on standard error (after the scan's \"Error!\" when it had begun),\n"
        "FILE.fls left as it was, and no log written unless only the rewrite failed; 2 also when\n"
        "standard output failed: the log and FILE.fls were written then; 130 stopped by SIGINT.\n"
        "With --new-files, new files found give 1 too.\n",
        workFolder.empty() ? "(unknown: the Documents folder cannot be found)" : workFolder.c_str(),
        ThreadsHelp(17).c_str());
}

// The scan's display messages as lines on standard output, and the row being measured on the
// progress line.
class ScanPrinter : public LocalScanObserver {
public:
    void OnMessage(const std::string& text) override { PrintScanMessage(m_line, text); }
    void OnFailure(const std::string&, const std::string& message) override {
        PrintScanFailure(m_line, message);
    }
    // Rows done of rows, the overall percent and the file being measured.
    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override {
        m_current = folder + name;
        Draw(row, rows, row == 0);
    }
    void OnRowDone(const ScanRowProgress& progress) override {
        m_percent = progress.percent;
        Draw(progress.rowsDone, progress.rows, progress.rowsDone == progress.rows);
    }
    // Named with its cause here; the log and the FLS keep the marker "ERROR" alone.
    void OnFileError(const std::string& path, const FileFault& fault) override {
        PrintScanMessage(m_line, "File error: " + path + " (" + FileFaultText(fault) + ")");
    }
    void OnRunning(bool running) override {
        if (!running)
            m_line.Clear();
    }

private:
    void Draw(int done, int rows, bool force) {
        m_line.Show(CreationCounterText(done, rows) + " " + PercentText(m_percent) + " " + m_current, force);
    }

    ProgressLine m_line;
    std::string m_current;
    int m_percent = 0;
};

bool HasWebScanOptions(const CommandArgs& args) {
    return args.Has("--jobs") || args.Has("--max-time") || args.Has("--text-sizes-off") ||
           args.Has("--no-download") || args.Has("--forced-errors") || args.Has("--insecure");
}

}  // namespace

int RunScan(int argc, char** argv) {
    CommandArgs args;
    const std::string problem = ParseCommandArgs(argc, argv,
                                                 {{"--base", true},
                                                  {"--quick", false},
                                                  {"--yes", false},
                                                  {"--new-files", true},
                                                  {"--jobs", true},
                                                  {"--max-time", true},
                                                  {"--text-sizes-off", false},
                                                  {"--no-download", false},
                                                  {"--forced-errors", false},
                                                  {"--insecure", false},
                                                  {"--threads", true},
                                                  {"--log", true}},
                                                 args);
    AppState state;
    state.WorkFolder = DefaultWorkFolder();
    if (!problem.empty())
        return UsageError(kName, problem);
    if (args.help) {
        PrintHelp(stdout, state.WorkFolder);
        return 0;
    }
    if (args.operands.size() != 1)
        return UsageError(kName, "give one FLS file");
    int threads = 1;
    if (const std::string threadsProblem = ThreadsOption(args, threads); !threadsProblem.empty())
        return UsageError(kName, threadsProblem);
    const std::string base = AbsolutePath(args.Value("--base"));
    if (args.Has("--base") && !IsFolder(base))
        return CommandFailure(kName, PrintablePath(args.Value("--base")) + ": not a folder");
    const std::string newFilesFolder = AbsolutePath(args.Value("--new-files"));
    if (args.Has("--new-files") && !IsFolder(newFilesFolder))
        return CommandFailure(kName, PrintablePath(args.Value("--new-files")) + ": not a folder");
    if (const std::string logProblem = LogOption(args, state); !logProblem.empty())
        return UsageError(kName, logProblem);
    if (state.WorkFolder.empty() && state.LogPath.empty())
        return CommandFailure(kName,
                              "the Documents folder cannot be found, so there is no working folder for "
                              "the log; name one with --log FILE");

    const std::string fls = AbsolutePath(args.operands[0]);
    state.FlsPath = fls;
    state.CheckedFlsPath = fls;
    if (const FlsResult detected = DetectFlsType(fls, kAnyType); detected && IsWebType(*detected))
        return RunWebScanBranch(argc, argv, args, state);
    if (HasWebScanOptions(args))
        return UsageError(
            kName,
            "--jobs, --max-time, --text-sizes-off, --no-download, --forced-errors and --insecure are for web "
            "FLS files");
    BatchHost host(std::string(), args.Has("--yes"), base);
    host.SetMessagePrefix(kName);
    ScanPrinter printer;
    LocalScanResult result;
    {
        // The pool lives for the scan alone; nothing waits for a turn on the command line.
        const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
        StopToken stop;
        LocalScan scan(state, host, printer, RunContext{nullptr, &stop, pool.get()});
        StopOnSignal onSignal(stop);
        result = scan.Run(args.Has("--quick"));
    }
    ReleaseDigestProvider();

    if (result.outcome != ScanOutcome::Done)
        return CommandFailure(kName,
                              ScanFailureText(result, result.rows, result.errorCount, PrintablePath(fls),
                                              PrintablePath(state.LastScanLogPath()),
                                              {"files had file errors",
                                               "only local FLS files with a type header (types 2 and 3) "
                                               "can be scanned",
                                               true}));
    const int newFiles = args.Has("--new-files") ? ReportNewFiles(state, result, newFilesFolder) : 0;
    if (newFiles < 0)
        return 2;
    return result.diffCount > 0 || result.errorCount > 0 || newFiles > 0 ? 1 : 0;
}
