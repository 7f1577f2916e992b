/*
 * Finds new files below a folder and, when asked, tells moved files apart from them.
 * FindNewFilesAndMoves walks with a callback that either passes each new path straight on or,
 * while some row's file is missing, gives it to MoveFinder as a candidate and holds it back. After
 * the walk, Pair matches candidates to missing rows, onMoves hears the moves, and only held paths
 * that were not paired reach onNew. SearchNewFiles chooses between this and a plain walk, and
 * SummariseNewFiles keeps the first few paths relative to the rows' common folder.
 */
#include "local/NewFilesWithMoves.h"

#include <unordered_set>

NewFilesWithMoves FindNewFilesAndMoves(const FlsTable& table, int rows, const std::string& baseFolder,
                                       const std::string& folder, const std::string& excludePath,
                                       bool scanned,
                                       const std::function<void(const std::string& path)>& onNew,
                                       const RunContext& context,
                                       const std::function<void(const std::vector<MovedFile>&)>& onMoves) {
    NewFilesWithMoves result;
    MoveFinder finder(table, rows, baseFolder, scanned);
    // Any new file may be a moved one while a row's file is missing: the new files wait for the
    // pairing, and come after it in the walk's order. Without a missing row nothing waits.
    const bool wait = finder.HasMissingRows();
    std::vector<std::string> waiting;
    result.found = FindNewFiles(
        table, rows, baseFolder, folder, excludePath,
        [&](const std::string& path) {
            if (!wait)
                return onNew(path);
            finder.TakeCandidate(path);
            waiting.push_back(path);
        },
        context);
    // A stopped walk returns before pairing, so no moves are found and no held path reaches onNew.
    if (result.found.outcome == NewFilesOutcome::Stopped)
        return result;
    result.moves = finder.Pair(context);
    // A stop during pairing skips onMoves and every held path.
    if (finder.Stopped()) {
        result.found.outcome = NewFilesOutcome::Stopped;
        return result;
    }
    if (onMoves)
        onMoves(result.moves);
    std::unordered_set<std::string> moved;
    for (const MovedFile& move : result.moves)
        moved.insert(move.newPath);
    for (const std::string& path : waiting)
        if (moved.count(path) == 0)
            onNew(path);
    // The walk counted moved files as new, so 10 found with 3 moves leaves 7.
    result.found.newFiles -= static_cast<int>(result.moves.size());
    return result;
}

NewFilesWithMoves SearchNewFiles(const FlsTable& table, int rows, const NewFilesSearch& search,
                                 const std::function<void(const std::string& path)>& onNew,
                                 const RunContext& context,
                                 const std::function<void(const std::vector<MovedFile>&)>& onMoves) {
    if (search.moves)
        return FindNewFilesAndMoves(table, rows, search.baseFolder, search.folder, search.excludePath,
                                    search.scanned, onNew, context, onMoves);
    NewFilesWithMoves result;
    // Without moves nothing is digested: the pool is not needed.
    result.found = FindNewFiles(table, rows, search.baseFolder, search.folder, search.excludePath, onNew,
                                RunContext{context.stop, nullptr});
    return result;
}

NewFilesAndMovesSummary SummariseNewFiles(const FlsTable& table, int rows, NewFilesSearch search, int listed,
                                          const RunContext& context) {
    NewFilesAndMovesSummary result;
    NewFilesSummary& summary = result.summary;
    summary.folder = RowsCommonFolder(table, rows, search.baseFolder);
    // No common folder: nothing is walked and the summary stays empty.
    if (summary.folder.empty())
        return result;
    search.folder = summary.folder;
    // Cut from the front of each path: with a folder of "/data/", "/data/a.txt" is listed as
    // "a.txt".
    const auto below = summary.folder.size();
    NewFilesWithMoves found = SearchNewFiles(
        table, rows, search,
        [&](const std::string& path) {
            // The callback runs for every new file; only the listing stops at listed, while the
            // count comes from the result.
            if (static_cast<int>(summary.first.size()) < listed)
                summary.first.push_back(path.substr(below));
        },
        context);
    summary.result = std::move(found.found);
    result.moves = std::move(found.moves);
    return result;
}
