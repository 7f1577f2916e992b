#include "local/RowPath.h"

#include "local/EngineSupport.h"
#include "shell/PlainText.h"

std::string RowPath(const std::string& baseFolder, const std::string& item, int flsType) {
    std::string path = baseFolder + item;
    if (flsType != 3 || item.find('\\') == std::string::npos || EntryExists(path))
        return path;
    return baseFolder + ReplaceChar(item, '\\', '/');
}
