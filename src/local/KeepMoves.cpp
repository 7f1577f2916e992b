#include "local/KeepMoves.h"

#include "fls/FlsFile.h"
#include "fls/ScanEnding.h"

KeptMoves KeepMoves(FlsTable& table, int rows, const std::vector<MovedFile>& moves,
                    const KeepMovesRequest& request) {
    KeptMoves kept;
    if (moves.empty() || (!request.scannedLog.empty() && SameFile(request.flsPath, request.scannedLog)))
        return kept;
    kept.applied = ApplyMoves(table, moves, request.baseFolder, request.follow, request.scanned);
    if (request.follow)
        kept.followed = moves.size() - kept.applied.unfollowed.size();
    if (!kept.applied.changed)
        return kept;
    if (const FlsWriteResult written = WriteFls(table, rows, request.flsPath, request.scanned); !written) {
        kept.code = KeptMovesCode::WriteFailed;
        kept.cause = written.Error().cause;
        return kept;
    }
    kept.code = KeptMovesCode::Rewritten;
    return kept;
}
