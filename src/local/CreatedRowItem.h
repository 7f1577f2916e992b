#pragma once

#include <string>

// The first field of a local row of a new FLS: the prefix (empty for bare relative paths)
// followed by the path below the chosen folder. An item beginning with "#" would read back as a
// comment row and never be checked, so such an item gets "./" before it, which the scan resolves
// to the same file below its base folder.
std::string LocalRowItem(const std::string& prefix, const std::string& relativePath);
