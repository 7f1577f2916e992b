/*
 * Scans a list of typed or piped links as the window's clipboard panel does. All option pairs and
 * values are checked before any input is read, so a usage error reads and writes nothing. The
 * links are then read from FILE or standard input, and the working folder is chosen: the log's
 * folder when --log names one, the default one otherwise. The clipboard FLS is locked before
 * PrepareClipboardScan writes it, so two runs cannot mix their links. ScanWebFile then scans it
 * with the clipboard's rules, and its status is the command's status.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/AppState.h"
#include "base/WorkFolder.h"
#include "cli/CmdScanWeb.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/ListLockOption.h"
#include "cli/MaxTimeOption.h"
#include "cli/OptionTable.h"
#include "cli/UserAgentOption.h"
#include "web/ClipboardFls.h"

namespace {
constexpr const char* kName = "dovrex-cli links: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli links [--max-time SECONDS] [--type1 | [--fresh-connections] [--insecure]]\n"
        "                       [--user-agent TEXT] [--log LOG] [FILE]\n"
        "\n"
        "Scans a list of web links as the window's clipboard panel does. The links, one per line,\n"
        "are read from FILE, or from standard input when FILE is missing or \"-\". Blanks around a\n"
        "link are dropped and empty lines skipped; a line beginning with \"#\" stays as a comment.\n"
        "The links are written as the FLS file Dovrex_clipboard.txt in the working folder, of\n"
        "type 4 (links as they stand), or of type 1 with --type1 (\"http://\" and \"https://\"\n"
        "removed). The scan then measures every link, writes the last-scan log Dovrex_lastscan.log\n"
        "beside it and rewrites Dovrex_clipboard.txt with the sizes. However many links fail, the\n"
        "results are saved.\n"
        "\n"
        "The working folder is the window's: %s\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "The scan's messages go to standard output; a progress line goes to standard error when\n"
        "it is a terminal. SIGINT, SIGTERM or SIGHUP stops the scan at once; the log is not\n"
        "written and the sizes are not saved then.\n"
        "Exit status: 0 no link error and no different size; 1 link errors or different sizes\n"
        "(forced errors included), listed in the log; 2 failed: no links given, FILE unreadable,\n"
        "or the files could not be written; 2 also when standard output failed: the files\n"
        "were written then; 130 stopped by SIGINT.\n",
        WorkFolderForHelp().c_str(), OptionsHelp(CliCommand::Links).c_str());
}

// Reads the stream to its end into text. Reaching the end is not counted as a failure; only a bad
// stream is. Empty input gives true and an empty text, which the caller refuses separately.
bool ReadAll(std::istream& in, std::string& text) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
}  // namespace

int RunLinks(int argc, char** argv) {
    CommandArgs args;
    if (const std::optional<int> status =
            StartCommand({CliCommand::Links, kName, PrintHelp,
                          OperandCount::Between(0, 1, "give at most one FILE of links")},
                         argc, argv, args))
        return *status;
    AppState state;
    // This is the default folder, replaced below by the log's folder when --log is given.
    state.WorkFolder = DefaultWorkFolder();
    // --type1 excludes both connection options, each refused with its own message before anything
    // is read or written.
    if (args.Has("--type1") && args.Has("--fresh-connections"))
        return UsageError(kName, "--fresh-connections is for type 4 links; type 1 opens one per request");
    if (args.Has("--type1") && args.Has("--insecure"))
        return UsageError(kName, "--insecure is for type 4 links; type 1 links are plain HTTP");
    // With --type1 this is always false here, since --insecure was refused with it above.
    state.WebOptions.AcceptAnyCertificate = args.Has("--insecure");
    WebProbeSettings settings;
    settings.freshConnections = args.Has("--fresh-connections");
    // Each option helper fills its setting in place and returns an empty string when the value is
    // accepted, or the refusal text otherwise.
    if (const std::string agent = UserAgentOption(args, settings.userAgent); !agent.empty())
        return UsageError(kName, agent);
    if (const std::string maxTime = MaxTimeOption(args, settings.maxTime); !maxTime.empty())
        return UsageError(kName, maxTime);
    if (const std::string logProblem = LogOption(args, state); !logProblem.empty())
        return UsageError(kName, logProblem);

    std::string links;
    // No operand and "-" both mean standard input.
    const std::string file = args.operands.empty() ? "-" : args.operands[0];
    if (file == "-") {
        if (!ReadAll(std::cin, links))
            return CommandFailure(kName, "standard input cannot be read");
    } else {
        // Opened in binary mode so the bytes reach links exactly as stored.
        std::ifstream in(file, std::ios::binary);
        if (!in || !ReadAll(in, links))
            return CommandFailure(kName, PrintablePath(file) + ": cannot be read");
    }
    // As the panel beeps at an empty box: nothing is written.
    if (links.empty())
        return CommandFailure(kName, "no links given");
    // The clipboard's FLS goes beside a log chosen with --log.
    if (!state.LogPath.empty())
        state.WorkFolder = state.LogPath.substr(0, state.LogPath.rfind('/') + 1);
    // When --log was given, the folder kept above is the log path up to and including its last
    // '/'. For example, "/tmp/run/scan.log" gives "/tmp/run/", and the clipboard file name is then
    // appended to that folder.
    if (state.WorkFolder.empty())
        return CommandFailure(kName,
                              "the Documents folder cannot be found, so there is no working folder for "
                              "the files; name a log with --log LOG");

    // Two runs would write over each other's links: the file is held from before it is written.
    EnsureWorkFolder(state.WorkFolder);
    // With a zero wait, a run that finds the clipboard file held ends at once with lockStatus
    // rather than waiting for it.
    int lockStatus = 0;
    const std::optional<FlsLock> lock = LockListForCommand(kName, state.WorkFolder + kClipboardFileName,
                                                           std::chrono::milliseconds(0), lockStatus, false);
    if (!lock)
        return lockStatus;
    // Writes the links as the clipboard FLS in the working folder, of type 1 with --type1 and of
    // type 4 otherwise; the lock above is still held.
    if (!PrepareClipboardScan(state, links, args.Has("--type1")))
        return CommandFailure(kName, "cannot write " + state.WorkFolder + kClipboardFileName);
    // The clipboard scan's rules, and its results saved however many links fail.
    WebScanRequest request;
    // The scan reads the file PrepareClipboardScan left in state.FlsPath.
    request.path = state.FlsPath;
    request.fromClipboard = true;
    request.askBeforeSaving = false;
    // ScanWebFile's status is returned unchanged; the last group passes --quiet, --json and the
    // command's name for its output.
    return ScanWebFile(state, request, settings, false, kName,
                       {args.Has("--quiet"), args.Has("--json"), "links"});
}
