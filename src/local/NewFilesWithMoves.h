#pragma once

#include <functional>
#include <string>
#include <vector>

#include "local/FindMoves.h"
#include "local/FindNewFiles.h"

// The new files, with the moved files told apart from them.
struct NewFilesWithMoves {
    NewFilesResult found;  // newFiles counts the new files that are no moved files
    std::vector<MovedFile> moves;
};

// FindNewFiles, pairing the new files with the rows whose file is missing (MoveFinder; scanned as
// there). onNew gets every new file that is no moved file, in the walk's order: as the walk meets
// them when no row's file is missing, otherwise after the pairing, once onMoves has been told the
// moves. The context's pool digests the candidates and its stop ends the walk and the pairing.
NewFilesWithMoves FindNewFilesAndMoves(
    const FlsTable& table, int rows, const std::string& baseFolder, const std::string& folder,
    const std::string& excludePath, bool scanned, const std::function<void(const std::string& path)>& onNew,
    const RunContext& context = {}, const std::function<void(const std::vector<MovedFile>&)>& onMoves = {});

// What to look for new files in, and how.
struct NewFilesSearch {
    std::string folder;       // the folder walked
    std::string baseFolder;   // type 3 rows name their files below it
    std::string excludePath;  // the list itself, never a new file
    // Tell moved files from new ones: digests the candidates, so only where contents are read.
    bool moves = false;
    bool scanned = false;  // the table holds a scan's fresh values over its old columns
};

// The new files below search.folder that no row among the first rows names (FindNewFiles), with
// the moved files told apart when search.moves says so (FindNewFilesAndMoves; onMoves is told them
// before the new files that wait for the pairing). The one way the scans and `new` look for them.
NewFilesWithMoves SearchNewFiles(const FlsTable& table, int rows, const NewFilesSearch& search,
                                 const std::function<void(const std::string& path)>& onNew,
                                 const RunContext& context = {},
                                 const std::function<void(const std::vector<MovedFile>&)>& onMoves = {});

// What the local scan panel shows: SearchNewFiles below the rows' common folder (search.folder
// is not used), the new files counted and the first `listed` kept, and the moves among them.
struct NewFilesAndMovesSummary {
    NewFilesSummary summary;
    std::vector<MovedFile> moves;
};
NewFilesAndMovesSummary SummariseNewFiles(const FlsTable& table, int rows, NewFilesSearch search, int listed,
                                          const RunContext& context = {});
