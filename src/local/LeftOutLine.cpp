#include "local/LeftOutLine.h"

#include "base/EscapedPath.h"

std::string LeftOutLine(const LeftOutEntry& entry) {
    LeftOutEntry printed = entry;
    printed.path = PrintablePath(entry.path);
    return LeftOutText(printed);
}

Finding LeftOutFinding(const LeftOutEntry& entry) {
    Finding finding;
    finding.kind = FindingKind::LeftOut;
    finding.path = entry.path;
    // The reason alone: the text after the path and its ": ".
    finding.cause = LeftOutText({std::string(), entry.reason, entry.detail}).substr(2);
    return finding;
}
