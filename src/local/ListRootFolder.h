#pragma once

#include <optional>
#include <string>

#include "base/ListSettings.h"

// The folder a local list was made from, where its new files are looked for, when the list
// knows it: its root for type 2, the base folder followed by the root for type 3 (which needs the
// base folder). Ends in "/". Nothing for a list that keeps no root (one made before lists kept
// it), and for a root that names no folder of its own (a prefix such as "/data/img-").
std::optional<std::string> ListRootFolder(const ListSettings& settings, int flsType,
                                          const std::string& baseFolder);

// The folder where a list's new files are looked for when none is named: the one it was made
// from (ListRootFolder of its settings), if that is a folder now.
enum class RootFolderState {
    Found,       // folder: where to look
    NotKept,     // the list keeps no folder (made before lists kept it, or a prefix)
    NotAFolder,  // folder: what the list names, which is no folder now
};
struct RootFolderLookup {
    RootFolderState state = RootFolderState::NotKept;
    std::string folder;
};
RootFolderLookup LookUpListRootFolder(const std::string& flsPath, int flsType, const std::string& baseFolder);
