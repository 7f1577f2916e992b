#include "local/RowPath.h"

#include "base/PlainText.h"
#include "local/EngineSupport.h"

std::string RowPath(const std::string& baseFolder, std::string_view item, int flsType) {
    // The system would read a NUL byte as the end of the path and measure another file: such a
    // row names no file at all, and the empty path makes it a file error.
    if (item.find('\0') != std::string_view::npos)
        return {};
    std::string path = baseFolder;
    path.append(item);
    if (flsType != 3 || item.find('\\') == std::string_view::npos || EntryExists(path))
        return path;
    return baseFolder + ReplaceChar(std::string(item), '\\', '/');
}
