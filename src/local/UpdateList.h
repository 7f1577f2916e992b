#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/Host.h"
#include "base/RunContext.h"
#include "local/FindMoves.h"
#include "local/LocalScan.h"
#include "local/WalkFolder.h"

// What an update looks at besides the rows.
struct UpdateListRequest {
    // Where new files are looked for and added from (ListRootFolder, or a folder the user named);
    // empty: none are looked for, and no move can be told.
    std::string newFilesFolder;
};

enum class UpdateListCode {
    Done,
    ScanEnded,     // the scan ended otherwise (refused, failed, stopped): scan tells how; nothing written
    Stopped,       // stopped while new files were looked for: nothing was written
    NotWritten,    // the list could not be rewritten: it is as it was (cause)
    RowsNotAdded,  // the rows of the new files could not be added (cause); the rest is written
    NamesNotKept   // the names left out could not be kept in the journal (cause); the rest is written
};

struct UpdateListOutcome {
    UpdateListCode code = UpdateListCode::Done;
    std::string cause;
    LocalScanResult scan;
    std::vector<MovedFile> moves;      // followed: the rows name the files' new places
    std::vector<std::string> removed;  // the files that are gone, whose rows were dropped
    std::vector<std::string> added;    // the new files a row was added for, in the walk's order
    // New files no row can hold: left out, and kept in the journal (RememberedNames) so that
    // they are not new again until they change. Those kept before, unchanged, are not here.
    std::vector<std::string> unnameable;
    std::vector<LeftOutEntry> leftOut;  // what else the walk could not look at
    bool rewritten = false;             // the list's bytes changed
};

// What an update tells as it goes, beside the scan's own calls.
struct UpdateListSink {
    // A new file, as the walk meets it (one that turns out moved is told as a move instead; one
    // whose name no row can hold only in the outcome's unnameable).
    std::function<void(const std::string& path)> onNew;
    // The moves, once known, before the new files that waited for them.
    std::function<void(const std::vector<MovedFile>& moves)> onMoves;
};

// Accepts everything a check of the local list at state.FlsPath reports, in one step: the fresh
// values become the stored ones, moved files are followed (their rows name the new places), rows
// whose files are gone are dropped, and a row is added for every new file a row can hold. Files
// that exist but cannot be read keep their "ERROR" rows. The last-scan log is written as a
// check writes it. The caller holds the list's lock from before this reads it until it returns.
// Afterwards a check of the same files reports nothing but unreadable files and the names no
// row can hold.
UpdateListOutcome UpdateList(AppState& state, Host& host, LocalScanObserver& observer,
                             const RunContext& context, const UpdateListRequest& request,
                             const UpdateListSink& sink = {});

// Why the update stopped short, in words without a capital or a full stop ("cannot rewrite
// /d/l.fls: ...; nothing was changed"); empty when it did not (a scan that ended otherwise has
// told why on its own).
std::string UpdateListFailure(const UpdateListOutcome& outcome, const std::string& fls);
