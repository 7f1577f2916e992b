#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "base/RunContext.h"

// A row whose file is gone from where the row names it and is found again, same size and same
// DVXN, as a file no row names.
struct MovedFile {
    int row = 0;
    std::string oldPath;  // where the row names it
    std::string newPath;  // where it is now
    std::string size;     // the values the row last held, which the file at newPath has
    std::string dvxn;
};

// Tells moved files from lost ones: knows the rows whose file is missing, holds back the new files
// of the same size as one of them, then digests those candidates alone and pairs them. A row and a
// file are paired only when each is the other's one match: two rows for one file, or two files
// for one row, stay an error and new files, never guessed. Empty files carry no content to know
// them by and are never paired.
class MoveFinder {
public:
    // The rows among the first rows whose file is missing (no such file) and that hold a measured
    // size and DVXN: the previous scan's values, or those of the scan before. scanned: the table
    // holds a scan's fresh values over its old columns (only the rows it found in error are
    // looked at); otherwise it holds the values as read.
    MoveFinder(const FlsTable& table, int rows, const std::string& baseFolder, bool scanned);

    bool HasMissingRows() const { return !m_missing.empty(); }

    // Offers a new file as the walk meets it: true when its size is a missing row's, and it is
    // then kept as a candidate for Pair; false when it cannot be a moved file.
    bool TakeCandidate(const std::string& path);

    // Digests the candidates (on the context's pool, stopped by its stop token) and pairs them.
    // The moves come in the order the walk met their files; Stopped() tells when the stop came.
    std::vector<MovedFile> Pair(const RunContext& context = {});
    bool Stopped() const { return m_stopped; }

private:
    struct Missing {
        int row = 0;
        std::string path;
        std::string size;
        std::string dvxn;
    };

    std::vector<Missing> m_missing;
    std::map<std::string, std::vector<std::size_t>> m_bySize;  // size -> indexes into m_missing
    std::vector<std::string> m_candidates;
    bool m_stopped = false;
};
