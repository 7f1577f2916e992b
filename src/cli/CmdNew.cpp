#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/FindingWriter.h"
#include "cli/JsonLines.h"
#include "cli/LeftOutLine.h"
#include "cli/ListLockOption.h"
#include "cli/MovedFinding.h"
#include "cli/OptionTable.h"
#include "cli/SiteOption.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "cli/WebCommands.h"
#include "fls/FlsFile.h"
#include "fls/ListSettingsRows.h"
#include "local/AppendCreatedRows.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/FindNewFiles.h"
#include "local/FollowMoves.h"
#include "local/NewFilesWithMoves.h"

namespace {
constexpr const char* kName = "dovrex-cli new: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli new [--base FOLDER] [--add [--follow-moves] [--wait SECONDS]] [-q]\n"
                 "                      [--json] FOLDER FILE.fls\n"
                 "       dovrex-cli new --site [URL] [--crawl] [--jobs N] [--delay MS] [--add] [--insecure]\n"
                 "                      [--json] FILE.fls\n"
                 "\n"
                 "Walks FOLDER as the creation does (each folder's files before those of its subfolders,\n"
                 "in the file system's listing order; links to folders and FIFOs left out, hidden\n"
                 "entries too unless the list says to walk them, and what the list's exclusion rules\n"
                 "match below FOLDER) and prints, one path per line, every file that no row of the\n"
                 "local FLS file FILE.fls (type 2 or 3) names: the files that appeared since the list\n"
                 "was made. A\n"
                 "commented row's file is known, not new. A file whose name holds a line break or a\n"
                 "double quote, which no row can hold, is new too. A folder that cannot be read is\n"
                 "named on standard error. FILE.fls itself is never listed.\n"
                 "\n"
                 "options:\n"
                 "%s"
                 "\n"
                 "Relative FOLDERs are taken from the current folder (\".\" and \"..\" resolved by name).\n"
                 "A path holding a line break or a backslash is printed as md5sum prints it: \"\\n\",\n"
                 "\"\\\\\" and a backslash at the start of the line.\n"
                 "SIGINT or SIGTERM stops the walk; nothing is written then.\n"
                 "Exit status: 0 no new file; 1 new files found (also when --add added them), moves\n"
                 "followed, or a folder could not be read; 2 failed or refused: one line on standard\n"
                 "error, FILE.fls left as it was, or standard output could not be written; 130\n"
                 "stopped by SIGINT.\n",
                 OptionsHelp(CliCommand::New).c_str());
}

// The reader's refusal as one line; empty when the rows were read.
std::string ReadProblem(const FlsResult& read, const FlsTable& table, const std::string& fls) {
    if (read ? !IsLocalType(table.FlsType) : read.Error().code == FlsErrorCode::WrongType)
        return fls + ": wrong type: only local FLS files with a type header (types 2 and 3) are compared";
    if (!read)
        return fls + ": " +
               (read.Error().cause.empty() ? std::string("cannot read it as an FLS file")
                                           : read.Error().cause);
    return {};
}

// --json: the summary after the new files; text: nothing more. Returns status.
int NewSummary(const FindingWriter& writer, int status, const std::string& fls, const std::string& folder,
               std::optional<std::size_t> added) {
    if (!writer.Json())
        return status;
    QJsonObject summary;
    summary.insert("counts", writer.CountsJson());
    PutName(summary, "fls", fls);
    PutName(summary, "folder", folder);
    summary.insert("added", added ? QJsonValue(static_cast<qint64>(*added)) : QJsonValue(QJsonValue::Null));
    return PrintJsonSummary("new", status, summary);
}

// The same check the writer makes when it opens the file, made before the walk, so a refused
// --add has printed nothing and measured nothing.
bool Writable(const std::string& fls) {
    AtomicFileWriter probe(fls);
    return probe.Open();
}
}  // namespace

int RunNew(int argc, char** argv) {
    if (NamesSiteOption(argc, argv))
        return RunNewSite(argc, argv);
    CommandArgs args;
    const std::string problem = ParseCommandArgs(argc, argv, KnownOptionsOf(CliCommand::New), args);
    if (!problem.empty())
        return UsageError(kName, problem);
    if (args.help) {
        PrintHelp(stdout);
        return 0;
    }
    if (args.operands.size() != 2)
        return UsageError(kName, "give FOLDER and FILE.fls");
    const std::string folder = AbsolutePath(args.operands[0]);
    if (!IsFolder(folder))
        return CommandFailure(kName, PrintablePath(args.operands[0]) + ": not a folder");
    const std::string base = AbsolutePath(args.Value("--base"));
    if (args.Has("--base") && !IsFolder(base))
        return CommandFailure(kName, PrintablePath(args.Value("--base")) + ": not a folder");
    const std::string fls = AbsolutePath(args.operands[1]);
    const bool follow = args.Has("--follow-moves");
    if (follow && !args.Has("--add"))
        return UsageError(kName, "--follow-moves needs --add");

    const bool add = args.Has("--add");
    std::chrono::milliseconds wait{0};
    if (const std::string waitProblem = WaitOption(args, wait); !waitProblem.empty())
        return UsageError(kName, waitProblem);
    if (args.Has("--wait") && !add)
        return UsageError(kName, "--wait needs --add: without it FILE.fls is only read");
    // --add holds the list from before it is read until the rows are appended.
    std::optional<FlsLock> lock;
    if (add) {
        int lockStatus = 0;
        lock = LockListForCommand(kName, fls, wait, lockStatus);
        if (!lock)
            return lockStatus;
    }
    FlsTable table;
    FlsResult read = 0;
    std::optional<std::string> prefix;
    // Why the rows read cannot be compared (or added to), in the order it is asked; empty when
    // they can.
    const auto refusal = [&]() -> std::string {
        if (std::string unread = ReadProblem(read, table, PrintablePath(fls)); !unread.empty())
            return unread;
        if (table.FlsType == 3 && base.empty())
            return PrintablePath(fls) + ": a type 3 file needs --base FOLDER";
        if (!add)
            return {};
        prefix = AddedRowPrefix(table.FlsType, base, folder);
        if (!prefix)
            return PrintablePath(args.operands[0]) +
                   " is not the --base folder or below it: its files cannot be named in the rows of a type 3 "
                   "file";
        if (!Writable(fls))
            return PrintablePath(fls) + ": cannot be written (read-only?); nothing was added";
        return {};
    };
    // Only the items are compared: the other columns would cost time and memory for nothing.
    // Without moves to follow the rows are read while the folder is walked.
    const auto readRows = [&](FlsTable& into) {
        read = ReadFls(into, fls, 0, kTypedFile, follow ? TableColumns::All : TableColumns::ItemsOnly);
        return read ? std::optional<int>(*read) : std::nullopt;
    };
    std::string refused;
    int rows = 0;
    // Following moves needs the rows' values, which tell a moved file, before the walk.
    if (follow) {
        readRows(table);
        if (refused = refusal(); !refused.empty())
            return CommandFailure(kName, refused);
        rows = *read;
    }

    FindingWriter writer(args.Has("--json"));
    std::vector<std::string> added;
    NewFilesResult found;
    std::vector<MovedFile> moves;
    {
        // Large files added are digested block by block on a pool of one worker per processor.
        const std::unique_ptr<DigestPool> pool = add ? MakeDigestPool(CoreCount()) : nullptr;
        StopToken stop;
        const RunContext context{nullptr, &stop, pool.get()};
        StopOnSignal onSignal(stop);
        const auto onNew = [&](const std::string& path) {
            if (writer.Json()) {
                writer.Write(NewFileFinding(path));
            } else {
                std::fputs(PrintablePath(path).c_str(), stdout);
                std::fputc('\n', stdout);
            }
            if (add)
                added.push_back(path);
        };
        if (follow) {
            NewFilesWithMoves withMoves =
                FindNewFilesAndMoves(table, rows, base, folder, fls, false, onNew, context);
            found = std::move(withMoves.found);
            moves = std::move(withMoves.moves);
        } else {
            const ListInReading list{readRows, [&](const FlsTable&) {
                                         refused = refusal();
                                         return refused.empty();
                                     }};
            std::optional<NewFilesResult> compared = FindNewFilesWhileReading(
                table, ReadListSettings(fls), list, base, folder, fls, onNew, context);
            if (!compared)
                return CommandFailure(kName, refused);
            found = std::move(*compared);
            rows = *read;
        }
        for (const MovedFile& move : moves)
            writer.Write(MovedFinding(move));
        // The moved rows first, on their own: the rows added next are appended to what is on disk.
        if (found.outcome == NewFilesOutcome::Done && !moves.empty()) {
            const AppliedMoves applied = ApplyMoves(table, moves, base, true, false);
            if (applied.changed) {
                if (const FlsWriteResult written = WriteFls(table, rows, fls, false, context); !written)
                    return CommandFailure(kName, "cannot write " + PrintablePath(fls) + ": " +
                                                     written.Error().cause + "; nothing was changed");
                // FOLDER is below --base, so every new place can be named.
                const std::size_t followed = moves.size() - applied.unfollowed.size();
                if (!args.Has("--quiet") && !writer.Json())
                    std::printf("Followed %zu moved %s in %s.\n", followed, followed == 1 ? "file" : "files",
                                PrintablePath(fls).c_str());
            }
        }
        // No row can hold these names: they are new files all the same, named below as not added.
        std::erase_if(added, [&](const std::string& path) {
            return std::find(found.unnameable.begin(), found.unnameable.end(), path) !=
                   found.unnameable.end();
        });
        if (found.outcome == NewFilesOutcome::Done && add && !added.empty()) {
            const int count = AppendCreatedRows(fls, folder, *prefix, added, nullptr, context);
            ReleaseDigestProvider();
            if (count < 0)
                return CommandFailure(
                    kName, stop.Requested() ? "stopped; nothing was added to " + PrintablePath(fls)
                                            : "cannot write " + PrintablePath(fls) + "; nothing was added" +
                                                  (moves.empty() ? "" : " (the moves were followed)"));
        }
    }
    FlushStandardOutput();
    if (found.outcome == NewFilesOutcome::Stopped)
        return NewSummary(writer, CommandFailure(kName, "stopped; nothing was written"), fls, folder, {});
    for (const LeftOutEntry& entry : found.leftOut)
        writer.WriteLeftOut(LeftOutFinding(entry), kName);
    if (add) {
        for (const std::string& path : found.unnameable)
            std::fprintf(stderr, "%snot added: %s\n", kName,
                         LeftOutLine({path, LeftOutReason::UnstorableName, {}}).c_str());
        if (!args.Has("--quiet") && !writer.Json())
            std::printf("Added %zu %s to %s.\n", added.size(), added.size() == 1 ? "row" : "rows",
                        PrintablePath(fls).c_str());
    }
    const int status = found.newFiles > 0 || !moves.empty() || HasUnreadableFolder(found) ? 1 : 0;
    return NewSummary(writer, status, fls, folder,
                      add ? std::optional<std::size_t>(added.size()) : std::nullopt);
}
