/*
 * Turns an audit's findings into the words people read. A finding is built elsewhere, or by
 * NewFileFinding for a file no row names, and is printed by FindingText, which takes its leading
 * word from FindingKindName. Each finding told is counted with FindingCounts::Add, and
 * FindingCountsText then sums the counts into the closing line.
 */
#include "local/Finding.h"

#include "base/EscapedPath.h"

Finding NewFileFinding(const std::string& path, bool recordsLinks) {
    Finding finding;
    finding.kind = FindingKind::New;
    finding.path = path;
    if (recordsLinks) {
        // The entry itself is read, not what a link leads to, so a FIFO, socket or device is named
        // as what it is; when no attributes can be had, the finding gets no cause.
        const auto entry = ReadFileAttributes(path, false);
        if (entry && (entry->kind == FileKind::Fifo || entry->kind == FileKind::Socket ||
                      entry->kind == FileKind::Device))
            finding.cause = FileKindName(entry->kind);
    }
    return finding;
}

const char* FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Changed:
            return "changed";
        case FindingKind::Error:
            return "error";
        case FindingKind::New:
            return "new";
        case FindingKind::LeftOut:
            return "left-out";
        case FindingKind::Moved:
            return "moved";
        case FindingKind::Removed:
            return "removed";
    }
    // Reached only for a value outside the six kinds that the switch covers.
    return "";
}

std::string FindingText(const Finding& finding) {
    if (finding.kind == FindingKind::Moved)
        return "moved: " + PrintablePath(finding.oldPath) + " -> " + PrintablePath(finding.path);
    // A URL is printed as it stands in the list; a file's path as every path is.
    std::string text = std::string(FindingKindName(finding.kind)) + ": " +
                       (finding.url ? finding.path : PrintablePath(finding.path));
    // Changed shows one detail: a watched attribute first, then a content change at the same size,
    // else the two sizes, as in "changed: /d/a.txt (size 12 -> 14)".
    if (finding.kind == FindingKind::Changed) {
        if (finding.attribute)
            text += " (" + AttributeChangeText(*finding.attribute) + ")";
        else if (finding.cause == "content")
            text += " (content, same size " + finding.newSize + ")";
        else
            text += " (size " + finding.oldSize + " -> " + finding.newSize + ")";
    } else if (!finding.cause.empty()) {
        text += " (" + finding.cause + ")";
    }
    return text;
}

void FindingCounts::Add(FindingKind kind) {
    switch (kind) {
        case FindingKind::Changed:
            ++changed;
            break;
        case FindingKind::Error:
            ++errors;
            break;
        case FindingKind::New:
            ++newFiles;
            break;
        case FindingKind::LeftOut:
            ++leftOut;
            break;
        case FindingKind::Moved:
            ++moved;
            break;
        case FindingKind::Removed:
            ++removed;
            break;
    }
}

std::string FindingCountsText(const FindingCounts& counts) {
    if (counts.Total() == 0)
        return "No findings.";
    std::string text;
    const auto add = [&text](int count, const std::string& one, const std::string& many) {
        if (count == 0)
            return;
        // Zero counts are skipped, and ", " goes only before a later part, so changed 2, errors 1
        // and newFiles 3 give "2 changed, 1 error, 3 new."
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
    };
    // The line follows the order of these calls, not the order of the fields, so left out comes
    // last.
    add(counts.changed, "changed", "changed");
    add(counts.errors, "error", "errors");
    add(counts.newFiles, "new", "new");
    add(counts.moved, "moved", "moved");
    add(counts.removed, "removed", "removed");
    add(counts.leftOut, "left out", "left out");
    return text + ".";
}
