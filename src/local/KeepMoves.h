#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "local/FindMoves.h"
#include "local/FollowMoves.h"

// Where and how the moved rows are kept.
struct KeepMovesRequest {
    std::string flsPath;     // the list the table was read from, rewritten in place
    std::string baseFolder;  // type 3 rows name their files below it
    bool follow = false;     // the rows name the files' new places (ApplyMoves)
    bool scanned = false;    // the table holds a scan's fresh values and is written swapped
    // A scanned log is never written over: a list at this path keeps its bytes. Empty: no such log.
    std::string scannedLog;
};

enum class KeptMovesCode {
    Unchanged,  // no move, a scanned log, or no row reads otherwise: the list was not written
    Rewritten,
    WriteFailed,        // the list is left as it was; cause tells why
    JournalNotWritten,  // the list's journal cannot be written: the list is left as it was; cause names it
};

struct KeptMoves {
    KeptMovesCode code = KeptMovesCode::Unchanged;
    std::string cause;
    AppliedMoves applied;      // unfollowed: the rows whose new place the list cannot name
    std::size_t followed = 0;  // with follow: the moves whose rows now name the new place
};

// Applies the moves to the table's first rows as the request says, then rewrites the list when a
// row reads otherwise; followed moves take the journal's attributes to the rows' new items, with a
// history entry each, in the same step. The one way a scan or `new` keeps what it learned of moved files.
KeptMoves KeepMoves(FlsTable& table, int rows, const std::vector<MovedFile>& moves,
                    const KeepMovesRequest& request);
