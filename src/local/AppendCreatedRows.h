#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/FileAttributes.h"
#include "base/RunContext.h"

class DigestObserver;

// The text written before a file's path below folder in the rows added to a local FLS, as the
// creation's prefix: for type 2 the folder itself (absolute paths), for type 3 the folder's
// path below baseFolder. None when folder is not baseFolder or below it: such files cannot be
// named relative to it.
std::optional<std::string> AddedRowPrefix(int flsType, const std::string& baseFolder,
                                          const std::string& folder);

// How the rows are made, and who is told of them.
struct AppendChoices {
    // The list records links: a link, FIFO, socket or device is a row measured by itself (a
    // link by its target text), never opened or followed, as the creation makes it.
    bool recordLinks = false;
    // Each row as it is made: the file, the row's item and the entry's attributes (the entry
    // itself for a recording list, else what a link leads to; null when it cannot be looked at).
    // Unset: no attributes are read beyond what the row needs.
    std::function<void(const std::string& path, const std::string& item, const FileAttributes* entry)> onRow;
    // Once every row is on disk under a temporary name, before it replaces the list: false
    // leaves the list as it was.
    std::function<bool()> beforeCommit;
};

// Appends to the local FLS at flsPath one row per file below folder, made as the creation
// makes them: the prefix and the file's path below folder, the size twice and the DVXN twice
// ("ERROR" when none can be made). The file is replaced through the atomic writer once every
// row is made, so a stop, a read-only file or a failed write leaves it byte for byte as it
// was (the context's stop ends it so too). Returns the rows added, or -1.
int AppendCreatedRows(const std::string& flsPath, const std::string& folder, const std::string& prefix,
                      const std::vector<std::string>& files, DigestObserver* observer = nullptr,
                      const RunContext& context = {}, const AppendChoices& choices = {});
