/*
 * Writes a finished search's new files into the list in two steps. KeepMoves first writes the
 * moved rows alone, and a failure there ends the call with its cause. The remaining names, minus
 * those no row can hold, are then appended through AppendCreatedRows. The list's journal is opened
 * beforehand, is fed each row and is committed just before the new list replaces the old one.
 */
#include "local/AddNewFiles.h"

#include <algorithm>

#include "fls/ListJournalEdit.h"
#include "local/AppendCreatedRows.h"

namespace {
// Shared by a failed journal open and a failed journal commit; the cause combines the journal's
// path with its error.
void JournalFailed(AddNewFilesOutcome& outcome, const ListJournalEdit& journal, const JournalError& error) {
    outcome.code = AddNewFilesCode::JournalNotWritten;
    outcome.cause = JournalErrorText(journal.Path(), error);
}
}  // namespace

AddNewFilesOutcome AddNewFiles(FlsTable& table, int rows, const NewFilesWithMoves& found,
                               std::vector<std::string> newFiles, const AddNewFilesRequest& request,
                               const RunContext& context) {
    AddNewFilesOutcome outcome;
    // The rows added next are appended to what is on disk, moved rows included.
    outcome.kept =
        KeepMoves(table, rows, found.moves, {request.flsPath, request.baseFolder, true, false, {}});
    // Only these two moves codes stop the call; any other code still goes on to add rows.
    if (outcome.kept.code == KeptMovesCode::WriteFailed ||
        outcome.kept.code == KeptMovesCode::JournalNotWritten) {
        // WriteFailed becomes MovesNotWritten, and the journal failure keeps its own code.
        outcome.code = outcome.kept.code == KeptMovesCode::WriteFailed ? AddNewFilesCode::MovesNotWritten
                                                                       : AddNewFilesCode::JournalNotWritten;
        outcome.cause = outcome.kept.cause;
        return outcome;
    }
    // No row can hold these names: they are new files all the same, but get no row.
    std::erase_if(newFiles, [&](const std::string& path) {
        return std::find(found.found.unnameable.begin(), found.found.unnameable.end(), path) !=
               found.found.unnameable.end();
    });
    outcome.added = std::move(newFiles);
    // Nothing to add leaves the outcome Done with the kept moves, and the journal is never opened.
    if (outcome.added.empty())
        return outcome;
    // Taken before a digest is made: a journal that cannot be kept in step refuses the rows.
    ListJournalEdit journal;
    if (const auto opened = journal.Open(request.flsPath); !opened) {
        JournalFailed(outcome, journal, opened.Error());
        return outcome;
    }
    std::optional<JournalError> journalError;
    AppendChoices choices;
    choices.recordLinks = request.recordLinks;
    // An inactive journal leaves onRow unset, so no attributes are read beyond what each row
    // needs.
    if (journal.Active()) {
        choices.onRow = [&journal](const std::string&, const std::string& item, const FileAttributes* entry) {
            journal.Added(item, entry);
        };
    }
    // Runs once every row is on disk under a temporary name; returning false keeps the old list,
    // and the stored error lets the failure be reported as the journal's.
    choices.beforeCommit = [&journal, &journalError]() {
        const auto committed = journal.Commit();
        if (!committed)
            journalError = committed.Error();
        return static_cast<bool>(committed);
    };
    if (AppendCreatedRows(request.flsPath, request.folder, request.prefix, outcome.added, nullptr, context,
                          choices) < 0) {
        // A journal error is checked first; otherwise a negative count means either a stop or a
        // failed read or write of the list.
        if (journalError)
            JournalFailed(outcome, journal, *journalError);
        else
            outcome.code =
                context.StopRequested() ? AddNewFilesCode::Stopped : AddNewFilesCode::RowsNotWritten;
    }
    return outcome;
}
