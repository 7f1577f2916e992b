/*
 * Keeps a scan's detected moves in the FLS: ApplyMoves updates the table, the journal edit records
 * each renamed item, and WriteFlsInStep writes the list and its journal together, with the
 * outcome's code and cause reported back.
 */
#include "local/KeepMoves.h"

#include "fls/FlsFile.h"
#include "fls/ListJournalEdit.h"
#include "fls/ScanEnding.h"

KeptMoves KeepMoves(FlsTable& table, int rows, const std::vector<MovedFile>& moves,
                    const KeepMovesRequest& request) {
    KeptMoves kept;
    // No moves, or an FLS that SameFile matches with the scanned log, leaves everything as it is.
    if (moves.empty() || (!request.scannedLog.empty() && SameFile(request.flsPath, request.scannedLog)))
        return kept;
    // A followed move renames the row's item: the journal's attributes follow it in the same step.
    ListJournalEdit journal;
    if (request.follow) {
        // Opened before the table changes, so a journal that cannot be opened leaves the table
        // untouched.
        if (const auto opened = journal.Open(request.flsPath); !opened) {
            kept.code = KeptMovesCode::JournalNotWritten;
            kept.cause = JournalErrorText(journal.Path(), opened.Error());
            return kept;
        }
    }
    // Items taken before ApplyMoves renames them, to pair old with new in the journal.
    std::vector<std::string> before;
    before.reserve(moves.size());
    for (const MovedFile& move : moves)
        before.emplace_back(table.Item[static_cast<std::size_t>(move.row)]);
    kept.applied = ApplyMoves(table, moves, request.baseFolder, request.follow, request.scanned);
    // For example, 5 moves with 2 unfollowed count 3 followed.
    if (request.follow)
        kept.followed = moves.size() - kept.applied.unfollowed.size();
    if (!kept.applied.changed)
        return kept;
    for (std::size_t i = 0; i < moves.size(); ++i)
        journal.Moved(before[i], table.Item[static_cast<std::size_t>(moves[i].row)]);
    const InStepOutcome written = WriteFlsInStep(table, rows, request.flsPath, request.scanned, journal);
    if (!written) {
        kept.code = written.code == InStepCode::JournalNotWritten ? KeptMovesCode::JournalNotWritten
                                                                  : KeptMovesCode::WriteFailed;
        kept.cause = written.cause;
        return kept;
    }
    kept.code = KeptMovesCode::Rewritten;
    return kept;
}
