#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "local/FindMoves.h"
#include "local/LocalScan.h"

class DigestPool;

// How the new files are reported after a scan.
struct NewFilesReportOptions {
    // Tell moved files from new ones: a full scan that may rewrite the FLS (not a quick check).
    bool moves = false;
    bool follow = false;         // --follow-moves: the moved rows name their files' new places
    DigestPool* pool = nullptr;  // digests the candidates of a move
    // Called once the moves are known, before they are printed: the scan's errors for missing
    // files, held back until then, are printed for the rows that did not move.
    std::function<void(const std::vector<MovedFile>& moves)> moved;
};

// After a finished local scan: the files below folder that no row of the scanned table names,
// on standard output, one path per line as the walk finds them, then the line that names how
// many ("2 new files found below FOLDER.", "No new files found below FOLDER."). A file whose
// name no row can hold is new too; a folder that cannot be read is named on standard error.
// With options.moves, a new file that is a missing row's file moved is printed as "moved: OLD ->
// NEW" instead, and the FLS keeps the row's values for the next scan, or, with options.follow,
// names the new place. Returns 1 when new or moved files were found or a folder could not be
// read, 0 when neither, or -1 when the walk was stopped or refused or the FLS could not be
// rewritten (told on standard error).
int ReportNewFiles(AppState& state, const LocalScanResult& scan, const std::string& folder,
                   const NewFilesReportOptions& options = {});
