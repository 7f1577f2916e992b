#include "local/AddNewFiles.h"

#include <algorithm>

#include "local/AppendCreatedRows.h"

AddNewFilesOutcome AddNewFiles(FlsTable& table, int rows, const NewFilesWithMoves& found,
                               std::vector<std::string> newFiles, const AddNewFilesRequest& request,
                               const RunContext& context) {
    AddNewFilesOutcome outcome;
    // The rows added next are appended to what is on disk, moved rows included.
    outcome.kept =
        KeepMoves(table, rows, found.moves, {request.flsPath, request.baseFolder, true, false, {}});
    if (outcome.kept.code == KeptMovesCode::WriteFailed) {
        outcome.code = AddNewFilesCode::MovesNotWritten;
        outcome.cause = outcome.kept.cause;
        return outcome;
    }
    // No row can hold these names: they are new files all the same, but get no row.
    std::erase_if(newFiles, [&](const std::string& path) {
        return std::find(found.found.unnameable.begin(), found.found.unnameable.end(), path) !=
               found.found.unnameable.end();
    });
    outcome.added = std::move(newFiles);
    if (outcome.added.empty())
        return outcome;
    if (AppendCreatedRows(request.flsPath, request.folder, request.prefix, outcome.added, nullptr, context) <
        0)
        outcome.code = context.StopRequested() ? AddNewFilesCode::Stopped : AddNewFilesCode::RowsNotWritten;
    return outcome;
}
