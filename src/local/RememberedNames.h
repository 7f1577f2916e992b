#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fls/ListJournal.h"

// The files whose names no row can hold that an update left out, as the list's journal keeps
// them: such a file is not new again until its size or mtime changes.
class RememberedNames {
public:
    // What the journal beside the list keeps; none when there is no journal or it cannot be read
    // (the files are then reported, as before they were kept).
    explicit RememberedNames(std::string flsPath) : m_flsPath(std::move(flsPath)) {}

    // The file at path is one left out before and is as it was then. The journal is read at the
    // first call: a walk that meets no such name never opens it (a reader of a journal in WAL
    // mode leaves its -wal and -shm files beside it).
    bool Unchanged(const std::string& path);

private:
    void Load();

    std::string m_flsPath;
    bool m_loaded = false;
    std::unordered_map<std::string, LeftOutStamp> m_names;
};

// How the file at path looks now; nullopt when it cannot be looked at.
std::optional<LeftOutStamp> LeftOutStampOf(const std::string& path);

// Keeps the files in the list's journal as left out, each with how it looks now. A list without
// a journal keeps none (Missing).
Result<void, JournalError> RememberLeftOutNames(const std::string& flsPath,
                                                const std::vector<std::string>& paths);
