/*
 * Reports what a finished local scan's folder walk found. New files are written as findings while
 * the walk runs; the moves, the count line and the left-out entries follow. Unless options.keepFls
 * is set, the moves are then kept in the FLS. The local KeepMoves wraps the shared ::KeepMoves,
 * turns its code into messages on standard error and marks the scan's FLS as rewritten.
 */
#include "cli/NewFilesReport.h"

#include <cstdio>

#include "base/PlainText.h"
#include "cli/EscapedPath.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "local/FindNewFiles.h"
#include "local/KeepMoves.h"
#include "local/LeftOutLine.h"
#include "local/MovedFinding.h"
#include "local/NewFilesWithMoves.h"

namespace {
// Prefix of every message this file writes on standard error, also handed to WriteLeftOut for the
// left-out entries.
constexpr const char* kName = "dovrex-cli scan: ";

// The moved rows as the FLS keeps them (KeepMoves), told on the standard streams. False when the
// write failed.
bool KeepMoves(AppState& state, LocalScanResult& scan, const std::vector<MovedFile>& moves, bool follow,
               bool quiet, bool json) {
    // Hands the moves to the shared KeepMoves with the FLS path, the base folder, the follow
    // choice and the last-scan log path; its code and cause decide what is told below.
    const KeptMoves kept =
        ::KeepMoves(state.table, scan.rows, moves,
                    {state.FlsPath, scan.baseFolder, follow, true, state.LastScanLogPath()});
    // Each row that could not be followed is matched back to its moves, naming each such move's
    // new path beside the base folder.
    for (int row : kept.applied.unfollowed)
        for (const MovedFile& move : moves)
            if (move.row == row)
                std::fprintf(stderr, "%snot followed: %s is not below the base folder %s\n", kName,
                             PrintablePath(move.newPath).c_str(), PrintablePath(scan.baseFolder).c_str());
    // Only Rewritten goes on to mark the scan. Unchanged returns true without setting
    // flsRewritten, and both failures return false, so ReportNewFiles returns -1.
    switch (kept.code) {
        case KeptMovesCode::Unchanged:
            return true;
        case KeptMovesCode::WriteFailed:
            std::fprintf(stderr, "%scannot rewrite %s for the moved files: %s\n", kName,
                         PrintablePath(state.FlsPath).c_str(), kept.cause.c_str());
            return false;
        case KeptMovesCode::JournalNotWritten:
            std::fprintf(stderr, "%s%s; %s left as it was\n", kName, kept.cause.c_str(),
                         PrintablePath(state.FlsPath).c_str());
            return false;
        case KeptMovesCode::Rewritten:
            break;
    }
    scan.flsRewritten = true;
    // The count is printed only when following, and never with quiet or JSON; kept.followed 1
    // prints "file", 3 prints "files".
    if (follow && !quiet && !json)
        std::printf("Followed %zu moved %s in %s.\n", kept.followed, kept.followed == 1 ? "file" : "files",
                    PrintablePath(state.FlsPath).c_str());
    return true;
}
}  // namespace

int ReportNewFiles(AppState& state, LocalScanResult& scan, const std::string& folder, FindingWriter& writer,
                   bool quiet, const NewFilesReportOptions& options) {
    // The slashed folder is both the root handed to the search and the name shown in the count
    // line.
    const std::string shown = WithTrailingSlash(folder);
    NewFilesWithMoves found;
    StopToken stop;
    const RunContext context{&stop, options.pool};
    {
        // The block limits onSignal's lifetime to the search, so a signal is tied to stop only
        // while the walk runs.
        StopOnSignal onSignal(stop);
        // Read once before the walk: whether each new-file finding carries its link, per the
        // table's settings.
        const bool records = state.table.Settings.RecordsLinks();
        const auto write = [&](const std::string& path) { writer.Write(NewFileFinding(path, records)); };
        found = SearchNewFiles(state.table, scan.rows,
                               {shown, scan.baseFolder, state.FlsPath, options.moves, true}, write, context,
                               options.moved);
    }
    // Standard output is flushed before any message on standard error, so the findings already
    // written come first.
    FlushStandardOutput();
    if (found.found.outcome == NewFilesOutcome::Stopped) {
        // No move was told: the held errors are errors as the scan found them.
        if (options.moved)
            options.moved({});
        std::fprintf(stderr, "%sstopped while looking for new files; the scan's log and FLS are written\n",
                     kName);
        return -1;
    }
    // Moves are written after the walk's new-file findings, since they are known only once the
    // search has returned.
    for (const MovedFile& move : found.moves)
        writer.Write(MovedFinding(move));
    if (!quiet && !writer.Json()) {
        std::printf("%s\n",
                    NewFilesLine(found.found.newFiles, PrintablePath(shown), found.found.newFiles).c_str());
        FlushStandardOutput();
    }
    // What was below an unreadable folder went unseen, and the status tells of it.
    for (const LeftOutEntry& entry : found.found.leftOut)
        writer.WriteLeftOut(LeftOutFinding(entry), kName);
    // With keepFls (--check) the moves are only told and the FLS is left alone. Otherwise a failed
    // rewrite makes the whole report -1, though its findings are already out.
    if (!options.keepFls && !KeepMoves(state, scan, found.moves, options.follow, quiet, writer.Json()))
        return -1;
    FlushStandardOutput();
    // Example: 0 new files, 1 move and every folder read returns 1; 0 new files, no move and every
    // folder read returns 0.
    return found.found.newFiles > 0 || !found.moves.empty() || HasUnreadableFolder(found.found) ? 1 : 0;
}
