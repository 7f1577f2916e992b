#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "local/WalkFolder.h"

enum class NewFilesOutcome { Done, Stopped };

struct NewFilesResult {
    NewFilesOutcome outcome = NewFilesOutcome::Done;
    int newFiles = 0;
    std::vector<LeftOutEntry> leftOut;  // entries the walk could not list, as creation leaves them out
};

// Walks folder with the creation's rules and in its order (hidden entries, links to folders,
// FIFOs and unnameable files left out, excludePath never listed) and hands onNew, as the walk
// meets them, the files whose path no row among the first rows of the loaded local table
// names. A comment row's file counts as listed. For type 3 the items are taken below
// baseFolder; for type 2 they are compared as they stand. Memory stays at one hash set of
// the rows' paths: the walk keeps none of the files it meets. The context's stop ends the walk.
NewFilesResult FindNewFiles(const FlsTable& table, int rows, const std::string& baseFolder,
                            const std::string& folder, const std::string& excludePath,
                            const std::function<void(const std::string& path)>& onNew,
                            const RunContext& context = {});

// The longest folder (ending in "/") that holds the file of every row that is no comment, or
// empty when there is no such row or the rows share no folder.
std::string RowsCommonFolder(const FlsTable& table, int rows, const std::string& baseFolder);

// What the local scan panel shows: the new files below the rows' common folder.
struct NewFilesSummary {
    NewFilesResult result;
    std::string folder;              // the rows' common folder; empty when there is none
    std::vector<std::string> first;  // the first files found, their paths below folder
};

// FindNewFiles below the rows' common folder, keeping only the first `listed` files.
NewFilesSummary SummariseNewFiles(const FlsTable& table, int rows, const std::string& baseFolder,
                                  const std::string& excludePath, int listed, const RunContext& context = {});

// The line that names how many new files were found below folder, listed being how many of
// them were listed before it: "2 new files found below /data/.", "12 new files found below
// /data/, the first 10 listed above.", "No new files found below /data/.".
std::string NewFilesLine(int count, const std::string& folder, int listed);
