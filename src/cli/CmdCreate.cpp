/*
 * Runs the create command for a local folder and writes a new FLS file. Options naming a site are
 * handed to RunCreateSite before any parsing; the rest are checked against each other and turned
 * into CreationSettings. An FlsCreation then runs with a BatchHost whose file dialog answers with
 * the output path and whose questions get no, and a StopOnSignal watches the stop token meanwhile.
 * A CreationPrinter turns the engine's callbacks into a progress line on standard error.
 * PrintCreationEnd maps the creation's outcome to the printed size, the left-out entries and the
 * exit status.
 */
#include <cstdio>
#include <string>

#include "base/AppState.h"
#include "base/WatchedAttributes.h"
#include "cli/BatchHost.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/ExcludeOptions.h"
#include "cli/OptionTable.h"
#include "cli/ProgressLine.h"
#include "cli/SiteOption.h"
#include "cli/StopOnSignal.h"
#include "cli/WebCommands.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/EngineSupport.h"
#include "local/FlsCreation.h"
#include "local/LeftOutLine.h"
#include "local/ProgressText.h"

namespace {
// Prefix of every error, usage and left-out line, and of the engine's messages through the host.
constexpr const char* kName = "dovrex-cli create: ";

// The options table is filled in at the single %s from OptionsHelp for the create command.
void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli create [--relative | --prefix TEXT] [--threads N] [--hidden]\n"
        "                         [--exclude PATTERN]... [--exclude-from FILE]... FOLDER OUTPUT.fls\n"
        "       dovrex-cli create --web BASE-URL FOLDER OUTPUT.fls\n"
        "       dovrex-cli create --site URL [--crawl] [--depth N] [--max-urls N] [--jobs N]\n"
        "                         [--delay MS] [--external] [--user-agent TEXT] [--insecure] [--json]\n"
        "                         [--check-anchors] [--include-url PATTERN]...\n"
        "                         [--exclude-url PATTERN]... OUTPUT.fls\n"
        "\n"
        "Walks FOLDER and all its subfolders and writes the new FLS file OUTPUT.fls with one row\n"
        "per file, as the window's creation panels do: each folder's files before those of its\n"
        "subfolders, in the file system's listing order. Hidden entries (names beginning with \".\")\n"
        "(unless --hidden is given) are left out. An existing OUTPUT.fls is never overwritten.\n"
        "\n"
        "A symbolic link is a row of its own: its target text's length as the size and the MD5 of\n"
        "that text as the DVXN; it is never followed, and a dangling link or a link to a folder\n"
        "is a row too, as are FIFOs, sockets and devices (size 0, never opened). The list keeps\n"
        "this choice (\"#dovrex:links=record\"). With --follow-links, links to files are followed\n"
        "and links to folders, dangling links and special files are left out, as in lists made\n"
        "before.\n"
        "\n"
        "Beside OUTPUT.fls the journal OUTPUT.fls.journal keeps every row's attributes (type,\n"
        "mode, owner, group, link target, inode, hard links, times, file capabilities); scans\n"
        "compare them and keep the history of their findings (see 'dovrex-cli history').\n"
        "\n"
        "FOLDER becomes an absolute path: a relative one is taken from the current folder, \".\"\n"
        "and \"..\" are resolved by name (symbolic links on the way are kept) and one \"/\" is\n"
        "added at the end. The rows are built from that text: FOLDER \"photos\" in /home/u gives\n"
        "rows such as /home/u/photos/2024/a.jpg.\n"
        "\n"
        "Without an option the rows hold each file's absolute path, size and DVXN (type 2); a\n"
        "file that cannot be read gets \"ERROR\" as its DVXN, an empty one the MD5 of no bytes.\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "The list keeps the hidden-files choice and the patterns (see 'dovrex-cli rules'): 'new'\n"
        "and a scan that looks for new files apply them without being told again.\n"
        "\n"
        "Prints the new file's size. Entries that get no row (folders that cannot be read, paths\n"
        "the system refuses as too long, names holding a line break or a double quote, symbolic\n"
        "links whose target is gone) are counted there and listed on standard error, one a line\n"
        "(a path holding a line break or a backslash escaped as md5sum does: \"\\n\", \"\\\\\" and a\n"
        "backslash in front). A progress line goes to standard error when it is a terminal.\n"
        "SIGINT, SIGTERM or SIGHUP stops the creation and leaves no file behind.\n"
        "Exit status: 0 created with every file; 1 created, but entries were left out;\n"
        "2 failed, nothing written, or standard output could not be written (the file was\n"
        "written then); 130 stopped by SIGINT.\n",
        OptionsHelp(CliCommand::Create).c_str());
}

// Shows the walk's count, then the row being written.
class CreationPrinter : public CreationObserver {
public:
    // With quiet the line is disabled from the start; the callbacks still arrive and the percent
    // is still kept.
    explicit CreationPrinter(bool quiet) {
        if (quiet)
            m_line.Disable();
    }
    // The walk reports a running count before any row is written; the line is only shown when Due
    // allows it. For example, count 1 reads "1 file found" and 7 reads "7 files found".
    void OnFileFound(const std::string&, int count) override {
        if (m_line.Due())
            m_line.Show(std::to_string(count) + (count == 1 ? " file" : " files") + " found");
    }
    // Due and Show get true for the first row and for the last (row == rows), false in between;
    // the percent shown is the last one OnPercent stored, not one computed from row and rows.
    void OnRow(int row, int rows, const std::string& subfolder, const std::string& name) override {
        if (m_line.Due(row == 1 || row == rows))
            m_line.Show(
                CreationCounterText(row, rows) + " " + PercentText(m_percent) + " " + subfolder + name,
                row == 1 || row == rows);
    }
    // Only stored: it appears with the next row the line shows.
    void OnPercent(int percent) override { m_percent = percent; }
    // Called once the creation has ended, so the progress line is cleared before the result is
    // printed to standard output or the left-out entries to standard error.
    void Finish() { m_line.Clear(); }

private:
    ProgressLine m_line;
    int m_percent = 0;
};

// The rows the options ask for: web links, a prefix before the path below FOLDER, that path
// alone, or (without an option) the absolute path.
void ChooseRows(const CommandArgs& args, CreationSettings& settings) {
    // --web is tested first, then --prefix, then --relative; RunCreate has already refused any two
    // of them together. With none of them the settings keep their defaults, which give absolute
    // paths.
    if (args.Has("--web")) {
        settings.mode = CreationMode::Web;
        settings.baseUrl = args.Value("--web");
    } else if (args.Has("--prefix")) {
        settings.prefixOption = PrefixOption::EditablePrefix;
        settings.prefixText = args.Value("--prefix");
    } else if (args.Has("--relative")) {
        settings.prefixOption = PrefixOption::Relative;
    }
}

// The end of a creation as the command tells it; returns the exit status.
int PrintCreationEnd(const CreationResult& result, bool quiet, const std::string& output) {
    // Only Done prints a result. Exists and Error return 2 with no text of their own, because the
    // engine's message has already reached standard error through the host's prefix.
    switch (result.outcome) {
        case CreationOutcome::Done:
            if (!quiet)
                std::printf("%s\n", result.status.c_str());
            for (const LeftOutEntry& entry : result.leftOut)
                std::fprintf(stderr, "%sleft out: %s\n", kName, LeftOutLine(entry).c_str());
            // A finished list with any left-out entry still exits 1, so a script can tell an
            // incomplete list from a complete one.
            return result.leftOut.empty() ? 0 : 1;
        case CreationOutcome::Exists:
        case CreationOutcome::Error:
            return 2;  // the engine has told why already
        case CreationOutcome::Stopped:
            return CommandFailure(kName, "stopped; nothing was written");
        // Any other outcome is reported as a failure to write the output file.
        default:
            return CommandFailure(kName, "cannot write " + PrintablePath(output));
    }
}
}  // namespace

// Each check that fails returns before anything is created; the existence test of the output comes
// last, right before the engine starts.
int RunCreate(int argc, char** argv) {
    // Site options are looked for in the raw arguments, before StartCommand parses them with the
    // create command's own table.
    if (NamesSiteOption(argc, argv))
        return RunCreateSite(argc, argv);
    RepeatedOptions excludes;
    CommandArgs args;
    // A value means the command already ended (help shown or a parse error) with that status.
    if (const std::optional<int> status =
            StartCommand({CliCommand::Create, kName, PrintHelp}, argc, argv, excludes, args))
        return *status;
    // Kept once, because several of the checks below refuse options that --web does not take.
    const bool web = args.Has("--web");
    // -j N: the digest threads; the walk of every mode digests or measures local files.
    if (const std::string jobs = ResolveShortOption(args, "-j", "--threads"); !jobs.empty())
        return UsageError(kName, jobs);
    // --relative and --prefix both set the prefix option, so only one may be given.
    if (args.Has("--relative") && args.Has("--prefix"))
        return UsageError(kName, "--relative and --prefix exclude each other");
    if (web && (args.Has("--relative") || args.Has("--prefix")))
        return UsageError(kName, "--web takes no --relative or --prefix");
    if (web && (args.Has("--hidden") || !excludes.given.empty()))
        return UsageError(kName, "--web takes no --hidden, --exclude or --exclude-from");
    if (web && (args.Has("--follow-links") || args.Has("--attributes")))
        return UsageError(kName, "--web takes no --follow-links or --attributes");
    // Parsed here only to refuse a bad value before any other check; the text kept in the list is
    // parsed again below.
    if (args.Has("--attributes")) {
        if (const auto parsed =
                WatchedAttributes::Parse(args.Value("--attributes"), WatchedAttributes::Default());
            !parsed)
            return UsageError(kName, "--attributes: " + parsed.Error());
    }
    // FOLDER and OUTPUT.fls are the only operands; more or fewer is a usage error.
    if (args.operands.size() != 2)
        return UsageError(kName, "give FOLDER and OUTPUT.fls");
    // Stays 1 unless ThreadsOption sets it; a problem text from it ends the command.
    int threads = 1;
    if (const std::string threadsProblem = ThreadsOption(args, threads); !threadsProblem.empty())
        return UsageError(kName, threadsProblem);

    CreationSettings settings;
    settings.includeHidden = args.Has("--hidden");
    settings.keepRoot = true;
    // Links are recorded as rows of their own unless --follow-links is given.
    settings.recordLinks = !args.Has("--follow-links");
    // Web lists get no journal; local lists keep their rows' attributes in one.
    settings.journal = !web;
    // The set as it stands after the +/- changes: what the list keeps.
    if (args.Has("--attributes"))
        settings.attributes =
            WatchedAttributes::Parse(args.Value("--attributes"), WatchedAttributes::Default())->Text();
    if (const std::string rulesProblem = CollectExcludeRules(excludes, settings.excludeRules);
        !rulesProblem.empty())
        return CommandFailure(kName, rulesProblem);
    // The rows are built from this absolute text, so the folder is made absolute before the folder
    // test and before the engine sees it.
    settings.folder = AbsolutePath(args.operands[0]);
    if (!IsFolder(settings.folder))
        return CommandFailure(kName, PrintablePath(args.operands[0]) + ": not a folder");
    ChooseRows(args, settings);
    // Made absolute as well, so the engine and the batch host's file dialog get the same path that
    // is tested for existence.
    const std::string output = AbsolutePath(args.operands[1]);
    // Refused here with the name typed: a script that makes many lists must see which one. The
    // engine refuses it all the same should one appear meanwhile.
    if (EntryExists(output))
        return CommandFailure(kName, PrintablePath(args.operands[1]) + ": " + kOverwriteRefusedMessage);

    AppState state;
    // The file dialog answers with output; questions, such as whether to overwrite, get no.
    BatchHost host(output, false);
    // The engine's messages (a refusal, the cause of a failed write) go to standard error.
    host.SetMessagePrefix(kName);
    CreationPrinter printer(args.Has("--quiet"));
    CreationResult result;
    {
        // The pool, the stop token and the creation live in this block. Locals are destroyed in
        // reverse order, so the signal watcher goes first, then the creation, the stop token and
        // the pool; the pool is gone before ReleaseDigestProvider runs.
        const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
        StopToken stop;
        FlsCreation creation(state, host, printer, RunContext{&stop, pool.get()});
        // Declared after the creation, so a signal during RunTo sets the stop token the creation
        // was given.
        StopOnSignal onSignal(stop);
        result = creation.RunTo(settings, output);
    }
    printer.Finish();
    // Runs after the pool is destroyed; dvxn does the same after its digests.
    ReleaseDigestProvider();

    // Quiet also holds back the printed file size, not only the progress line.
    return PrintCreationEnd(result, args.Has("--quiet"), output);
}
