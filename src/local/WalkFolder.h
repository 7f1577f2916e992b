#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RunContext.h"

class ExcludeRules;

// What a list asks of the walk beyond the defaults: hidden entries too, and entries its rules
// exclude left out (a folder with everything below it, never entered).
struct WalkChoices {
    bool includeHidden = false;
    const ExcludeRules* rules = nullptr;  // none: nothing excluded
    // The next folders are listed on a second thread when there is a second processor; off when
    // the caller keeps that processor busy itself.
    bool listAhead = true;
    // Links (to anything, or dangling), FIFOs, sockets and devices are files of their own, never
    // followed or opened: a list that records links.
    bool recordLinks = false;
};

// Told of every file the walk adds, so a front end can show progress (and tests can stop it).
class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    virtual void OnFileFound(const std::string& path, int count) = 0;
};

// Why an entry found by the walk gets no row.
enum class LeftOutReason {
    UnstorableName,    // the path holds CR, LF or a double quote: no FLS row can name it
    UnreadableFolder,  // the folder cannot be listed (detail: the system's cause)
    PathTooLong,       // the system refuses a path that long
    DanglingLink,      // a symbolic link whose target is gone (detail: the system's cause otherwise)
};

// A line break would split the row and a double quote is dropped by every FLS reader, so a row
// could never name a path that holds one.
bool CannotBeStored(std::string_view text);

struct LeftOutEntry {
    std::string path;  // a folder's ends in "/"
    LeftOutReason reason;
    std::string detail;  // the cause in words, for UnreadableFolder and a link that cannot be followed
};

// "PATH: folder cannot be read (permission denied)" and the like, one entry a line.
std::string LeftOutText(const LeftOutEntry& entry);
// The counts by reason for a status line: "2 names with a line break or a double quote, 1 folder
// that cannot be read"; empty when nothing was left out.
std::string LeftOutSummary(const std::vector<LeftOutEntry>& entries);

struct WalkResult {
    std::vector<std::string> files;     // full paths, in walk order
    std::vector<LeftOutEntry> leftOut;  // found but not listed, in walk order
};

// Appends to result every regular file (or link to one) below folder, a folder ending in "/".
// Entries whose name begins with "." are hidden and skipped, with everything below them.
// Links to folders are not followed; FIFOs, sockets and devices are skipped. A link whose target
// cannot be found is left out (it may have pointed at a file). Each folder's
// own files come before those of its subfolders, and subfolders are walked depth first, all
// in the file system's listing order. excludePath (the FLS being created) is never listed, nor
// its lock, signature and journal beside it (excludePath followed by ".lock", ".sig" or ".journal").
// The context's stop is tested before each entry and each subfolder. A folder that cannot be listed is
// skipped with whatever it had below it, and like every other entry that gets no row it is
// recorded in result.leftOut: nothing is left out without a word.
// The choices, when given, bring hidden entries in and leave excluded ones out without a word:
// the rules are matched against the path below folder.
void WalkFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                WalkObserver* observer = nullptr, const RunContext& context = {},
                const WalkChoices& choices = {});

// The same walk with the same rules and order, handing each file to onFile as it is found
// instead of keeping it: memory stays at the subfolders met, however many files the tree
// holds. result.files stays empty; the counts are kept.
void VisitFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                 const std::function<void(const std::string& path)>& onFile, const RunContext& context = {},
                 const WalkChoices& choices = {});
