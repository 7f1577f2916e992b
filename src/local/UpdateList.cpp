#include "local/UpdateList.h"

#include <algorithm>
#include <unordered_set>

#include "fls/FlsFile.h"
#include "fls/ListJournalEdit.h"
#include "local/AppendCreatedRows.h"
#include "local/ChangedSinceLoad.h"
#include "local/FollowMoves.h"
#include "local/ForwardingScanObserver.h"
#include "local/NewFilesWithMoves.h"
#include "local/RememberedNames.h"
#include "local/RowPath.h"

namespace {
// Passes every call on, and keeps the rows whose file is gone: those an update drops.
class GoneRows : public ForwardingScanObserver {
public:
    using ForwardingScanObserver::ForwardingScanObserver;

    const std::vector<int>& Rows() const { return m_rows; }

    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override {
        m_row = row;
        ForwardingScanObserver::OnRowStarted(row, rows, folder, name);
    }
    void OnFileError(const std::string& path, const FileFault& fault) override {
        if (fault.code == FileFaultCode::Missing)
            m_rows.push_back(m_row);
        ForwardingScanObserver::OnFileError(path, fault);
    }

private:
    std::vector<int> m_rows;
    int m_row = -1;
};

// The new files (and the moves among them) below the folder, told as they are found.
bool FindNew(const AppState& state, UpdateListOutcome& outcome, const std::string& folder,
             const RunContext& context, const UpdateListSink& sink, std::vector<std::string>& newFiles) {
    const LocalScanResult& scan = outcome.scan;
    NewFilesWithMoves found = SearchNewFiles(
        state.table, scan.rows, {folder, scan.baseFolder, state.FlsPath, true, true},
        [&](const std::string& path) {
            newFiles.push_back(path);
            // A name no row can hold is told once, as left out, not as a file accepted.
            if (sink.onNew && !CannotBeStored(path))
                sink.onNew(path);
        },
        context, sink.onMoves);
    if (found.found.outcome == NewFilesOutcome::Stopped)
        return false;
    outcome.moves = std::move(found.moves);
    outcome.unnameable = std::move(found.found.unnameable);
    outcome.leftOut = std::move(found.found.leftOut);
    return true;
}
}  // namespace

std::string UpdateListFailure(const UpdateListOutcome& outcome, const std::string& fls) {
    switch (outcome.code) {
        case UpdateListCode::Stopped:
            return "stopped; nothing was written to " + fls;
        case UpdateListCode::NotWritten:
            return "cannot rewrite " + fls + ": " + outcome.cause + "; nothing was changed";
        case UpdateListCode::RowsNotAdded:
            return "cannot add the new files' rows to " + fls + ": " + outcome.cause +
                   " (the rest was accepted)";
        case UpdateListCode::NamesNotKept:
            return "cannot keep the names left out: " + outcome.cause + " (the rest was accepted)";
        case UpdateListCode::Done:
        case UpdateListCode::ScanEnded:
            break;
    }
    return {};
}

UpdateListOutcome UpdateList(AppState& state, Host& host, LocalScanObserver& observer,
                             const RunContext& context, const UpdateListRequest& request,
                             const UpdateListSink& sink) {
    UpdateListOutcome outcome;
    GoneRows gone(observer);
    {
        // Measured as a check measures, keeping the list: this writes it once, with everything.
        LocalScan scan(state, host, gone, context);
        scan.KeepFls(true);
        scan.KeepLoadedValues(true);
        // The attributes are accepted too, so that the next check does not report them again.
        JournalChoices journal;
        journal.use = true;
        scan.UseJournal(journal);
        scan.AcceptJournal(true);
        outcome.scan = scan.Run(false);
    }
    if (outcome.scan.outcome != ScanOutcome::Done) {
        outcome.code = UpdateListCode::ScanEnded;
        return outcome;
    }
    FlsTable& table = state.table;
    const int rows = outcome.scan.rows;
    std::vector<std::string> newFiles;
    if (!request.newFilesFolder.empty() &&
        !FindNew(state, outcome, request.newFilesFolder, context, sink, newFiles)) {
        outcome.code = UpdateListCode::Stopped;
        return outcome;
    }

    // The journal follows the rows that are renamed, dropped or added, in the same steps as the list.
    ListJournalEdit journal;
    if (const auto opened = journal.Open(state.FlsPath); !opened) {
        outcome.code = UpdateListCode::NotWritten;
        outcome.cause = JournalErrorText(journal.Path(), opened.Error());
        outcome.moves.clear();
        return outcome;
    }
    std::vector<std::string> before;
    before.reserve(outcome.moves.size());
    for (const MovedFile& move : outcome.moves)
        before.emplace_back(table.Item[static_cast<std::size_t>(move.row)]);
    // Moves first: a followed row names the new place and holds its values as measured.
    const AppliedMoves applied = ApplyMoves(table, outcome.moves, outcome.scan.baseFolder, true, true);
    std::unordered_set<int> followed;
    for (const MovedFile& move : outcome.moves)
        if (std::find(applied.unfollowed.begin(), applied.unfollowed.end(), move.row) ==
            applied.unfollowed.end())
            followed.insert(move.row);
    for (std::size_t i = 0; i < outcome.moves.size(); ++i)
        journal.Moved(before[i], table.Item[static_cast<std::size_t>(outcome.moves[i].row)]);
    std::erase_if(outcome.moves, [&](const MovedFile& move) { return followed.count(move.row) == 0; });
    // Every other row whose file is gone is dropped: the writer skips a row without an item.
    const bool changed = outcome.scan.diffCount > 0 || ChangedSinceLoad(table, rows) || applied.changed;
    for (int row : gone.Rows()) {
        if (followed.count(row) != 0)
            continue;
        const auto r = static_cast<std::size_t>(row);
        outcome.removed.push_back(RowPath(outcome.scan.baseFolder, table.Item[r], table.FlsType));
        journal.Dropped(table.Item[r], "gone");
        table.Item.Set(r, "");
    }
    if (changed || !outcome.removed.empty()) {
        if (const InStepOutcome written = WriteFlsInStep(table, rows, state.FlsPath, true, journal);
            !written) {
            outcome.code = UpdateListCode::NotWritten;
            outcome.cause = written.cause;
            outcome.removed.clear();
            outcome.moves.clear();
            return outcome;
        }
        outcome.rewritten = true;
    }
    // Nothing to commit when the list was not rewritten; the rows added take the journal anew.
    journal.Rollback();

    // Names no row can hold are new files all the same, but get no row.
    std::erase_if(newFiles, [&](const std::string& path) {
        return std::find(outcome.unnameable.begin(), outcome.unnameable.end(), path) !=
               outcome.unnameable.end();
    });
    // Kept in the journal, so that the next runs do not tell them again until they change.
    if (auto kept = RememberLeftOutNames(state.FlsPath, outcome.unnameable);
        !kept && kept.Error().code != JournalErrorCode::Missing) {
        outcome.code = UpdateListCode::NamesNotKept;
        outcome.cause = JournalErrorText(ListJournal::PathFor(state.FlsPath), kept.Error());
    }
    if (newFiles.empty())
        return outcome;
    const std::optional<std::string> prefix =
        AddedRowPrefix(table.FlsType, outcome.scan.baseFolder, request.newFilesFolder);
    if (!prefix) {
        outcome.code = UpdateListCode::RowsNotAdded;
        outcome.cause = "the folder is not below the base folder, so its files cannot be named in the rows";
        return outcome;
    }
    ListJournalEdit adding;
    if (const auto opened = adding.Open(state.FlsPath); !opened) {
        outcome.code = UpdateListCode::RowsNotAdded;
        outcome.cause = JournalErrorText(adding.Path(), opened.Error());
        return outcome;
    }
    std::optional<JournalError> journalError;
    AppendChoices choices;
    choices.recordLinks = table.Settings.RecordsLinks();
    if (adding.Active())
        choices.onRow = [&adding](const std::string&, const std::string& item, const FileAttributes* entry) {
            adding.Added(item, entry);
        };
    choices.beforeCommit = [&adding, &journalError]() {
        const auto committed = adding.Commit();
        if (!committed)
            journalError = committed.Error();
        return static_cast<bool>(committed);
    };
    if (AppendCreatedRows(state.FlsPath, request.newFilesFolder, *prefix, newFiles, nullptr, context,
                          choices) < 0) {
        outcome.code = context.StopRequested() ? UpdateListCode::Stopped : UpdateListCode::RowsNotAdded;
        outcome.cause =
            journalError ? JournalErrorText(adding.Path(), *journalError) : "the rows could not be added";
        return outcome;
    }
    outcome.added = std::move(newFiles);
    outcome.rewritten = true;
    return outcome;
}
