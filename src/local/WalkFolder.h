#pragma once

#include <functional>
#include <string>
#include <vector>

// Told of every file the walk adds, so a front end can show progress (and tests can stop it).
class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    virtual void OnFileFound(const std::string& path, int count) = 0;
};

struct WalkResult {
    std::vector<std::string> files;  // full paths, in walk order
    int leftOut = 0;                 // files whose path holds CR, LF or a double quote: no FLS row can name them
};

// Appends to result every regular file (or link to one) below folder, a folder ending in "/".
// Entries whose name begins with "." are hidden and skipped, with everything below them.
// Links to folders are not followed; FIFOs, sockets and devices are skipped. Each folder's
// own files come before those of its subfolders, and subfolders are walked depth first, all
// in the file system's listing order. excludePath (the FLS being created) is never listed.
// StopFlag is tested before each entry and each subfolder; a folder that cannot be listed
// is skipped quietly with whatever it had below it.
void WalkFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                WalkObserver* observer = nullptr);

// The same walk with the same rules and order, handing each file to onFile as it is found
// instead of keeping it: memory stays at the subfolders met, however many files the tree
// holds. result.files stays empty; the counts are kept.
void VisitFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                 const std::function<void(const std::string& path)>& onFile);
