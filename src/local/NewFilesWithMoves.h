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

// What the local scan panel shows with moves: SummariseNewFiles (the new files counted and the
// first `listed` kept) and the moves among them.
struct NewFilesAndMovesSummary {
    NewFilesSummary summary;
    std::vector<MovedFile> moves;
};
NewFilesAndMovesSummary SummariseNewFilesAndMoves(const FlsTable& table, int rows,
                                                  const std::string& baseFolder,
                                                  const std::string& excludePath, int listed,
                                                  const RunContext& context = {});
