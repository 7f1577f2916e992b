/*
 * Formats a left-out entry with its path escaped for printing.
 */
#include "cli/LeftOutLine.h"

#include "cli/EscapedPath.h"

std::string LeftOutLine(const LeftOutEntry& entry) {
    LeftOutEntry printed = entry;
    printed.path = PrintablePath(entry.path);
    return LeftOutText(printed);
}
