/*
 * Lists the files that appeared in a folder since a local list was made; the --site form is handed
 * to RunNewSite. ParseNew checks the arguments into a NewCommand, and the list is locked first
 * when --add is given. SearchForNew walks the folder and prints each new file as it is found.
 * ComparedList carries the rows, the read result and the prefix for added rows from the search to
 * AddNewFiles. With --follow-moves the whole list is read before the walk, since moves need every
 * column; otherwise it is read during the walk. One stop token, set by signals, and with --add a
 * digest pool are shared by the walk and the adding.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/FindingWriter.h"
#include "cli/JsonLines.h"
#include "cli/ListLockOption.h"
#include "cli/OptionTable.h"
#include "cli/SiteOption.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "cli/WebCommands.h"
#include "fls/FlsFile.h"
#include "fls/ListSettingsRows.h"
#include "local/AddNewFiles.h"
#include "local/AppendCreatedRows.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/FindNewFiles.h"
#include "local/LeftOutLine.h"
#include "local/MovedFinding.h"
#include "local/NewFilesWithMoves.h"

namespace {
constexpr const char* kName = "dovrex-cli new: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli new [--base FOLDER] [--add [--follow-moves] [--wait SECONDS]] [-q]\n"
                 "                      [--json] FOLDER FILE.fls\n"
                 "       dovrex-cli new --site [URL] [--crawl] [--jobs N] [--delay MS] [--add] [--insecure]\n"
                 "                      [--user-agent TEXT] [--check-anchors] [--json]\n"
                 "                      [--include-url PATTERN]... [--exclude-url PATTERN]... FILE.fls\n"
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
    // Two cases give the same wrong-type message: a list that was read but is not of type 2 or 3,
    // and a read refused only for its type. Any other read failure gives its cause, or a plain
    // text when the cause is empty.
    if (read ? !IsLocalType(table.FlsType) : read.Error().code == FlsErrorCode::WrongType)
        return fls + ": wrong type: only local FLS files with a type header (types 2 and 3) are compared";
    if (!read)
        return fls + ": " +
               (read.Error().cause.empty() ? std::string("cannot read it as an FLS file")
                                           : read.Error().cause);
    return {};
}

// The arguments, checked.
struct NewCommand {
    std::string folderOperand;  // FOLDER as given, for the messages
    // FOLDER made absolute: the root of the walk.
    std::string folder;
    // Set from --base by FolderOption and empty when not given; a type 3 list needs it.
    std::string base;
    std::string fls;
    bool add = false;
    bool follow = false;
    bool quiet = false;
    bool json = false;
    // How long --add waits for the list's lock, set by WaitOption; zero unless --wait is given.
    std::chrono::milliseconds wait{0};
};

// The status to end with when the arguments are not to be run (--help, or refused); none when
// command holds them.
std::optional<int> ParseNew(int argc, char** argv, NewCommand& command) {
    // The checks run in order, and the first refusal ends the parse. FOLDER must be a folder
    // before --base is looked at, and the option pairs are checked last.
    CommandArgs args;
    if (const std::optional<int> status = StartCommand(
            {CliCommand::New, kName, PrintHelp, OperandCount::Exactly(2, "give FOLDER and FILE.fls")}, argc,
            argv, args))
        return *status;
    command.folderOperand = args.operands[0];
    command.folder = AbsolutePath(args.operands[0]);
    if (!IsFolder(command.folder))
        return CommandFailure(kName, PrintablePath(args.operands[0]) + ": not a folder");
    if (const std::string notFolder = FolderOption(args, "--base", command.base); !notFolder.empty())
        return CommandFailure(kName, notFolder);
    command.fls = AbsolutePath(args.operands[1]);
    command.follow = args.Has("--follow-moves");
    command.add = args.Has("--add");
    command.quiet = args.Has("--quiet");
    command.json = args.Has("--json");
    // --follow-moves and --wait are only meaningful with --add, and each is refused as a usage
    // error without it.
    if (command.follow && !command.add)
        return UsageError(kName, "--follow-moves needs --add");
    if (const std::string waitProblem = WaitOption(args, command.wait); !waitProblem.empty())
        return UsageError(kName, waitProblem);
    if (args.Has("--wait") && !command.add)
        return UsageError(kName, "--wait needs --add: without it FILE.fls is only read");
    return std::nullopt;
}

// The list compared with FOLDER: its rows as read, and the prefix of the rows --add makes.
struct ComparedList {
    FlsTable table;
    // When the read succeeds, its value is what Read returns and what SearchNewFiles and
    // AddNewFiles receive; otherwise it holds the error that ReadProblem reports.
    FlsResult read = 0;
    // Set only by Refusal, and only when --add is given and FOLDER can be named in the list's
    // rows.
    std::string prefix;

    // Only the items are compared: the other columns would cost time and memory for nothing;
    // following moves needs the rows' values, which tell a moved file.
    std::optional<int> Read(FlsTable& into, const NewCommand& command) {
        // read is kept on the object so that Refusal and the adding can consult it after the table
        // is filled.
        read = ReadFls(into, command.fls, 0, kTypedFile,
                       command.follow ? TableColumns::All : TableColumns::ItemsOnly);
        return read ? std::optional<int>(*read) : std::nullopt;
    }

    // Why the rows read cannot be compared (or added to), in the order it is asked; empty when
    // they can.
    std::string Refusal(const NewCommand& command) {
        // The checks run in this order: an unreadable or wrong-type list, then type 3 without
        // --base, then (only with --add) a FOLDER the rows cannot name, then a list that cannot be
        // opened for writing. The first that applies is the refusal.
        if (std::string unread = ReadProblem(read, table, PrintablePath(command.fls)); !unread.empty())
            return unread;
        if (table.FlsType == 3 && command.base.empty())
            return PrintablePath(command.fls) + ": a type 3 file needs --base FOLDER";
        if (!command.add)
            return {};
        const std::optional<std::string> added = AddedRowPrefix(table.FlsType, command.base, command.folder);
        // No value means the list's rows could not name FOLDER's files from --base.
        if (!added)
            return PrintablePath(command.folderOperand) +
                   " is not the --base folder or below it: its files cannot be named in the rows of a type 3 "
                   "file";
        prefix = *added;
        // Checked before the walk, so a refused --add has printed nothing and measured nothing.
        if (!WriterCanOpen(command.fls))
            return PrintablePath(command.fls) + ": cannot be written (read-only?); nothing was added";
        return {};
    }
};

// The new files below FOLDER (and the moves among them, when followed), handed to onNew as they
// are found. Without moves to follow the rows are read while the folder is walked; refused (why
// in refused) when the rows cannot be compared.
std::optional<NewFilesWithMoves> SearchForNew(const NewCommand& command, ComparedList& list,
                                              const std::function<void(const std::string&)>& onNew,
                                              const RunContext& context, std::string& refused) {
    // Read's return is not checked here: a failed read shows up in Refusal through ReadProblem.
    // *list.read is only dereferenced after Refusal came back empty, which requires a successful
    // read.
    if (command.follow) {
        list.Read(list.table, command);
        if (refused = list.Refusal(command); !refused.empty())
            return std::nullopt;
        return SearchNewFiles(list.table, *list.read,
                              {command.folder, command.base, command.fls, true, false}, onNew, context);
    }
    // The first callback reads the rows and the second decides whether they may be compared. The
    // second stores Refusal's text in refused, which RunNew prints when the search gives no value.
    const ListInReading reading{[&](FlsTable& into) { return list.Read(into, command); },
                                [&](const FlsTable&) {
                                    refused = list.Refusal(command);
                                    return refused.empty();
                                }};
    std::optional<NewFilesResult> compared =
        FindNewFilesWhileReading(list.table, ReadListSettings(command.fls), reading, command.base,
                                 command.folder, command.fls, onNew, context);
    if (!compared)
        return std::nullopt;
    // The walk without moves is wrapped with no moves set, so RunNew handles both ways alike.
    NewFilesWithMoves found;
    found.found = std::move(*compared);
    return found;
}

// Why AddNewFiles left the list short of what it found, as the line on standard error.
std::string AddFailure(const AddNewFilesOutcome& written, const std::string& fls, bool moved) {
    // Each failure code names what stayed unchanged. Done gives an empty string; RunNew calls this
    // only when the code is not Done.
    switch (written.code) {
        case AddNewFilesCode::MovesNotWritten:
            return "cannot write " + fls + ": " + written.cause + "; nothing was changed";
        case AddNewFilesCode::Stopped:
            return "stopped; nothing was added to " + fls;
        case AddNewFilesCode::RowsNotWritten:
            return "cannot write " + fls + "; nothing was added" +
                   (moved ? " (the moves were followed)" : "");
        case AddNewFilesCode::JournalNotWritten:
            // Here whether moves were followed comes from kept, whereas the rows-not-written case
            // takes it from the caller.
            return written.cause + "; nothing was added to " + fls +
                   (written.kept.code == KeptMovesCode::Rewritten ? " (the moves were followed)" : "");
        case AddNewFilesCode::Done:
            break;
    }
    return {};
}

// --json: the summary after the new files; text: nothing more. Returns status.
int NewSummary(const FindingWriter& writer, int status, const std::string& fls, const std::string& folder,
               std::optional<std::size_t> added) {
    // In text mode the paths are already printed, so only the status is passed back.
    if (!writer.Json())
        return status;
    QJsonObject summary;
    summary.insert("counts", writer.CountsJson());
    PutName(summary, "fls", fls);
    PutName(summary, "folder", folder);
    // "added" is null when --add was not given or the walk stopped, and the row count otherwise.
    summary.insert("added", added ? QJsonValue(static_cast<qint64>(*added)) : QJsonValue(QJsonValue::Null));
    return PrintJsonSummary("new", status, summary);
}
}  // namespace

int RunNew(int argc, char** argv) {
    if (NamesSiteOption(argc, argv))
        return RunNewSite(argc, argv);
    NewCommand command;
    if (const std::optional<int> status = ParseNew(argc, argv, command))
        return *status;
    // --add holds the list from before it is read until the rows are appended.
    std::optional<FlsLock> lock;
    // The lock is taken before the list is read, so the rows compared are still the rows when the
    // append happens. Without --add the list is only read and no lock is taken.
    if (command.add) {
        int lockStatus = 0;
        lock = LockListForCommand(kName, command.fls, command.wait, lockStatus);
        if (!lock)
            return lockStatus;
    }
    const std::string fls = PrintablePath(command.fls);
    FindingWriter writer(command.json);
    ComparedList list;
    std::vector<std::string> newFiles;
    std::optional<NewFilesWithMoves> found;
    AddNewFilesOutcome written;
    {
        // Large files added are digested block by block on a pool of one worker per processor.
        const std::unique_ptr<DigestPool> pool = command.add ? MakeDigestPool(CoreCount()) : nullptr;
        StopToken stop;
        const RunContext context{&stop, pool.get()};
        StopOnSignal onSignal(stop);
        // Read once before the walk; the same flag goes to every JSON finding and to AddNewFiles.
        const bool records = ReadListSettings(command.fls).RecordsLinks();
        // Each path is printed as soon as the walk finds it, escaped through PrintablePath in text
        // mode. With --add it is also kept for the rows.
        const auto onNew = [&](const std::string& path) {
            if (writer.Json()) {
                writer.Write(NewFileFinding(path, records));
            } else {
                std::fputs(PrintablePath(path).c_str(), stdout);
                std::fputc('\n', stdout);
            }
            if (command.add)
                newFiles.push_back(path);
        };
        std::string refused;
        found = SearchForNew(command, list, onNew, context, refused);
        // refused holds the reason ComparedList::Refusal gave.
        if (!found)
            return CommandFailure(kName, refused);
        for (const MovedFile& move : found->moves)
            writer.Write(MovedFinding(move));
        // Rows are added only when the walk finished; a stopped walk adds nothing to the list.
        if (found->found.outcome == NewFilesOutcome::Done && command.add) {
            // newFiles is moved in here, so RunNew does not use it after this call.
            written = AddNewFiles(list.table, *list.read, *found, std::move(newFiles),
                                  {command.fls, command.folder, command.base, list.prefix, records}, context);
            if (!written.added.empty())
                ReleaseDigestProvider();
            // FOLDER is below --base, so every new place can be named.
            if (written.kept.code == KeptMovesCode::Rewritten && !command.quiet && !writer.Json())
                std::printf("Followed %zu moved %s in %s.\n", written.kept.followed,
                            written.kept.followed == 1 ? "file" : "files", fls.c_str());
            // Any code but Done ends the run with status 2's message from AddFailure; the summary
            // is not printed then.
            if (written.code != AddNewFilesCode::Done)
                return CommandFailure(kName, AddFailure(written, fls, !found->moves.empty()));
        }
    }
    // The paths printed so far are written out before the lines that follow, which go to standard
    // error.
    FlushStandardOutput();
    const NewFilesResult& result = found->found;
    // A stopped walk ends with CommandFailure's status. In JSON it also prints a summary with
    // "added" null.
    if (result.outcome == NewFilesOutcome::Stopped)
        return NewSummary(writer, CommandFailure(kName, "stopped; nothing was written"), command.fls,
                          command.folder, {});
    for (const LeftOutEntry& entry : result.leftOut)
        writer.WriteLeftOut(LeftOutFinding(entry), kName);
    if (command.add) {
        // Files whose names no row can hold are named on standard error as not added.
        for (const std::string& path : result.unnameable)
            std::fprintf(stderr, "%snot added: %s\n", kName,
                         LeftOutLine({path, LeftOutReason::UnstorableName, {}}).c_str());
        if (!command.quiet && !writer.Json())
            std::printf("Added %zu %s to %s.\n", written.added.size(),
                        written.added.size() == 1 ? "row" : "rows", fls.c_str());
    }
    // For example, no new file and one move followed gives 1; no new file, no move and every
    // folder read gives 0.
    const int status = result.newFiles > 0 || !found->moves.empty() || HasUnreadableFolder(result) ? 1 : 0;
    return NewSummary(writer, status, command.fls, command.folder,
                      command.add ? std::optional<std::size_t>(written.added.size()) : std::nullopt);
}
