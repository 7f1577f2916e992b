#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/WatchedAttributes.h"

// What an audit reports of one row, file or link, for people (one text line) and for machines
// (one JSON object): the same facts in both.
enum class FindingKind {
    Changed,  // the size differs, or the size is the same and the content is not
    Error,    // no size or no DVXN could be had (cause: why); a web link that failed
    New,      // a file below the folder that no row names
    LeftOut,  // an entry the walk could not look at or no row can hold (cause: why)
    Moved,    // a row's missing file found again as a new file (path: where it is, oldPath: the row's)
    Removed,  // a row's file is gone (a check, or the row an update dropped)
};

// A page that links a web link, and the line of the link.
struct FindingPlace {
    std::string url;
    int line = 0;
};

struct Finding {
    FindingKind kind = FindingKind::Changed;
    std::string path;  // a file's path, or a link's URL (web); bytes as the system gives them
    bool url = false;  // path is a web link
    // The row's cells as the list held them (old) and as just measured (new); empty when the
    // finding has none, "ERROR" when the cell says so.
    std::string oldSize;
    std::string newSize;
    std::string oldDvxn;
    std::string newDvxn;
    // Changed: "size" or "content"; Error and LeftOut: the cause in words.
    std::string cause;
    std::string oldPath;  // Moved: where the row names the file
    // Changed: a watched attribute that differs from the one the list's journal kept.
    std::optional<AttributeChange> attribute;
    // Error of a link whose places the list's journal keeps (a site list): the first pages that
    // link it and how many more do.
    std::optional<std::vector<FindingPlace>> foundOn;
    int foundOnMore = 0;
};

// How many findings of each kind were told.
struct FindingCounts {
    int changed = 0;
    int errors = 0;
    int newFiles = 0;
    int leftOut = 0;
    int moved = 0;
    int removed = 0;

    void Add(FindingKind kind);
    int Total() const { return changed + errors + newFiles + leftOut + moved + removed; }
};

// The counts line that follows the findings: "2 changed, 1 error, 3 new.", or "No findings."
std::string FindingCountsText(const FindingCounts& counts);

// A file below the folder that no row names. A list that records links lists FIFOs, sockets
// and devices too: the cause names what they are.
Finding NewFileFinding(const std::string& path, bool recordsLinks = false);

// "changed", "error", "new", "left-out", "moved", "removed": the word that starts the text line and the JSON
// object's "kind".
const char* FindingKindName(FindingKind kind);

// The text line, without its line break: the kind, the path escaped as the command line prints
// paths, and what changed or why:
//   changed: /d/a.txt (size 12 -> 14)
//   changed: /d/b.txt (content, same size 12)
//   changed: /d/c.txt (mode 0755 -> 4755)
//   error: /d/c.txt (no such file)
//   new: /d/e.txt
//   new: /d/p (FIFO)
//   moved: /d/f.txt -> /d/g/f.txt
//   removed: /d/h.txt
std::string FindingText(const Finding& finding);
