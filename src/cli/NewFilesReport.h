#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "cli/FindingWriter.h"
#include "local/FindMoves.h"
#include "local/LocalScan.h"

class DigestPool;

// How the new files are reported after a scan.
struct NewFilesReportOptions {
    // Tell moved files from new ones: a full scan (not a quick check, which reads no contents).
    bool moves = false;
    bool keepFls = false;        // --check: the FLS is never written, the moves are only told
    bool follow = false;         // --follow-moves: the moved rows name their files' new places
    DigestPool* pool = nullptr;  // digests the candidates of a move
    // Called once the moves are known, before the new files and the moves are written: the
    // scan's errors for missing files, held back until then, are written for the rows that did
    // not move.
    std::function<void(const std::vector<MovedFile>& moves)> moved;
};

// After a finished local scan: the files below folder that no row of the scanned table names,
// each as a finding "new" as the walk finds them, then (in text, unless quiet) the line that
// names how many ("2 new files found below FOLDER.", "No new files found below FOLDER."). A
// file whose name no row can hold is new too; every entry the walk left out (a folder that
// cannot be read, a dangling link...) is named as `new` names them. With options.moves, a new
// file that is a missing row's file moved is a finding "moved" instead, and the FLS keeps the
// row's values for the next scan, or, with options.follow, names the new place (scan's
// flsRewritten then tells). Returns 1 when new or moved files were found or a folder could not
// be read, 0 when neither, or -1 when the walk was stopped or refused or the FLS could not be
// rewritten (told on standard error).
int ReportNewFiles(AppState& state, LocalScanResult& scan, const std::string& folder, FindingWriter& writer,
                   bool quiet, const NewFilesReportOptions& options = {});
