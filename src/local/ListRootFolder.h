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
