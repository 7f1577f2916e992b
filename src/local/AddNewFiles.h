#pragma once

#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "base/RunContext.h"
#include "local/KeepMoves.h"
#include "local/NewFilesWithMoves.h"

// Where `new --add` writes what it found.
struct AddNewFilesRequest {
    std::string flsPath;
    std::string folder;        // the folder walked
    std::string baseFolder;    // type 3 rows name their files below it
    std::string prefix;        // AddedRowPrefix of the walked folder
    bool recordLinks = false;  // the list records links: links and special files are rows of their own
};

enum class AddNewFilesCode {
    Done,
    MovesNotWritten,    // the moved rows could not be written: the list is as it was
    Stopped,            // stopped while the rows were made: nothing was added
    RowsNotWritten,     // the rows could not be added (after the moves, if any, were written)
    JournalNotWritten,  // the list's journal could not be written: cause names it
};

struct AddNewFilesOutcome {
    AddNewFilesCode code = AddNewFilesCode::Done;
    std::string cause;               // MovesNotWritten: the writer's cause; JournalNotWritten: the journal's
    KeptMoves kept;                  // the moves, followed and written first
    std::vector<std::string> added;  // the files a row was added for, in the walk's order
};

// The new files of a finished search written to the list: the moved rows first, on their own,
// naming the files' new places (the table holds the first rows as read); then a row, made as the
// creation makes it, appended for every other new file whose name a row can hold. newFiles:
// every new file, in the walk's order. The list's journal, when it has one, follows in the same
// step: the moved rows' attributes under their new items, each added row's attributes, and a
// history entry for each.
AddNewFilesOutcome AddNewFiles(FlsTable& table, int rows, const NewFilesWithMoves& found,
                               std::vector<std::string> newFiles, const AddNewFilesRequest& request,
                               const RunContext& context = {});
