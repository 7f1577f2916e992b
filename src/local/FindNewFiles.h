#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "base/ListSettings.h"
#include "local/WalkFolder.h"

enum class NewFilesOutcome { Done, Stopped };

struct NewFilesResult {
    NewFilesOutcome outcome = NewFilesOutcome::Done;
    int newFiles = 0;  // unnameable ones included
    // New files whose names (a line break or a double quote) no row can hold: handed to onNew
    // and counted like the others, since a file that cannot be listed is still new.
    std::vector<std::string> unnameable;
    std::vector<LeftOutEntry> leftOut;  // the other entries the walk could not list (folders, links)
};

// True when the walk left out a folder it could not read: whatever was below it went unseen.
bool HasUnreadableFolder(const NewFilesResult& result);

// Walks folder with the creation's rules and in its order (links to folders and FIFOs left
// out, excludePath and its lock and signature never listed; hidden entries and what the exclusion rules
// match, below folder, as the table's settings say) and hands onNew, as the walk meets them, the files whose
// path no row among the first rows of the loaded local table names, those whose names no row can hold
// included. A comment row's file counts as listed. For type 3 the items are taken below baseFolder; for type
// 2 they are compared as they stand. Memory stays at one hash set of the rows' paths: the walk keeps none of
// the files it meets. A file whose name no row can hold that the journal beside excludePath (the
// list) keeps as left out by an update, unchanged since, is not new. The context's stop ends the
// walk.
NewFilesResult FindNewFiles(const FlsTable& table, int rows, const std::string& baseFolder,
                            const std::string& folder, const std::string& excludePath,
                            const std::function<void(const std::string& path)>& onNew,
                            const RunContext& context = {});

// A list that FindNewFilesWhileReading reads while it walks.
struct ListInReading {
    // Fills the table, on a thread of its own: the rows read, or nullopt when there are none to
    // compare (the caller keeps why).
    std::function<std::optional<int>(FlsTable& table)> read;
    // Called on the walk's thread once read has returned, whatever it gave, before any file is
    // handed on: false refuses the rows (the caller keeps why).
    std::function<bool(const FlsTable& table)> accept;
};

// FindNewFiles for a list not yet read: the walk runs with the choices of settings (the list's
// own, read ahead with its header) while list.read fills table on a second thread, so the two
// take about the time of the longer. The files met before the rows are in are held, in the
// walk's order, and compared when they are; past 16 MB of them the walk waits for the rows. Nothing is handed
// to onNew until list.accept took the rows; when it or list.read refused them the context's stop is
// requested, which ends the walk, and the result is nullopt.
std::optional<NewFilesResult> FindNewFilesWhileReading(
    FlsTable& table, const ListSettings& settings, const ListInReading& list, const std::string& baseFolder,
    const std::string& folder, const std::string& excludePath,
    const std::function<void(const std::string& path)>& onNew, const RunContext& context);

// The longest folder (ending in "/") that holds the file of every row that is no comment, or
// empty when there is no such row or the rows share no folder.
std::string RowsCommonFolder(const FlsTable& table, int rows, const std::string& baseFolder);

// What the local scan panel shows: the new files below the rows' common folder.
struct NewFilesSummary {
    NewFilesResult result;
    std::string folder;              // the rows' common folder; empty when there is none
    std::vector<std::string> first;  // the first files found, their paths below folder
};

// The line that names how many new files were found below folder, listed being how many of
// them were listed before it: "2 new files found below /data/.", "12 new files found below
// /data/, the first 10 listed above.", "No new files found below /data/.".
std::string NewFilesLine(int count, const std::string& folder, int listed);
