#include "local/NewFilesWithMoves.h"

NewFilesWithMoves FindNewFilesAndMoves(const FlsTable& table, int rows, const std::string& baseFolder,
                                       const std::string& folder, const std::string& excludePath,
                                       bool scanned,
                                       const std::function<void(const std::string& path)>& onNew,
                                       const RunContext& context) {
    NewFilesWithMoves result;
    MoveFinder finder(table, rows, baseFolder, scanned);
    result.found = FindNewFiles(
        table, rows, baseFolder, folder, excludePath,
        [&](const std::string& path) {
            if (!finder.TakeCandidate(path))
                onNew(path);
        },
        context);
    if (result.found.outcome == NewFilesOutcome::Stopped)
        return result;
    result.moves = finder.Pair(context);
    if (finder.Stopped()) {
        result.found.outcome = NewFilesOutcome::Stopped;
        return result;
    }
    for (const std::string& path : finder.Unpaired())
        onNew(path);
    result.found.newFiles -= static_cast<int>(result.moves.size());
    return result;
}

NewFilesAndMovesSummary SummariseNewFilesAndMoves(const FlsTable& table, int rows,
                                                  const std::string& baseFolder,
                                                  const std::string& excludePath, int listed,
                                                  const RunContext& context) {
    NewFilesAndMovesSummary result;
    NewFilesSummary& summary = result.summary;
    summary.folder = RowsCommonFolder(table, rows, baseFolder);
    if (summary.folder.empty())
        return result;
    const auto below = summary.folder.size();
    NewFilesWithMoves found = FindNewFilesAndMoves(
        table, rows, baseFolder, summary.folder, excludePath, true,
        [&](const std::string& path) {
            if (static_cast<int>(summary.first.size()) < listed)
                summary.first.push_back(path.substr(below));
        },
        context);
    summary.result = std::move(found.found);
    result.moves = std::move(found.moves);
    return result;
}
