#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fls/ListJournal.h"

// The files whose names no row can hold that an update left out, as the list's journal keeps
// them: such a file is not new again until its size or mtime changes.
class RememberedNames {
public:
    // What the journal beside the list keeps; none when there is no journal or it cannot be read
    // (the files are then reported, as before they were kept).
    static RememberedNames Of(const std::string& flsPath);

    // The file at path is one left out before and is as it was then.
    bool Unchanged(const std::string& path) const;

private:
    std::unordered_map<std::string, LeftOutStamp> m_names;
};

// How the file at path looks now; nullopt when it cannot be looked at.
std::optional<LeftOutStamp> LeftOutStampOf(const std::string& path);

// Keeps the files in the list's journal as left out, each with how it looks now. A list without
// a journal keeps none (Missing).
Result<void, JournalError> RememberLeftOutNames(const std::string& flsPath,
                                                const std::vector<std::string>& paths);
