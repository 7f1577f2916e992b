#pragma once

#include <string>
#include <string_view>

// The path of a row's file: baseFolder (empty for type 2) and the item joined as they stand.
// Relative items made on Windows separate their levels with "\": such an item is taken with
// "/" unless a file whose name really holds the "\" is there.
std::string RowPath(const std::string& baseFolder, std::string_view item, int flsType);
