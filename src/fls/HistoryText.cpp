/*
 * Turns history entries of a list journal into the text shown in reports and in the main panel.
 * Timestamps are printed in UTC, and each entry is formatted through HistoryChange and then
 * HistoryLine. HistoryOfFile filters the entries for a single file.
 */
#include "fls/HistoryText.h"

#include <ctime>

#include "base/EscapedPath.h"

// gmtime_r gives UTC no matter what the local zone is. The 32-byte buffer holds the 20-character
// result and its NUL.
std::string HistoryTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Any cause other than "type" and "target" is printed in front of the values. For example, cause
// "mode", old "644" and new "600" give "mode 644 -> 600".
std::string HistoryChange(const HistoryEntry& entry) {
    if (entry.oldValue.empty() && entry.newValue.empty())
        return entry.cause;
    if (entry.cause == "type")
        return "now a " + entry.newValue;
    if (entry.cause == "target")
        return "link target " + entry.oldValue + " -> " + entry.newValue;
    return entry.cause + " " + entry.oldValue + " -> " + entry.newValue;
}

// The parenthesised part is left out when HistoryChange gives empty text, that is, for an entry
// with no cause and no values.
std::string HistoryLine(const HistoryEntry& entry) {
    const std::string change = HistoryChange(entry);
    return HistoryTime(entry.time) + " " + entry.kind + ": " + PrintablePath(entry.item) +
           (change.empty() ? "" : " (" + change + ")");
}

// The first scan follows a space and later ones follow "; ". A count of exactly 1 takes the
// singular.
std::string LastScansText(const std::vector<KeptScan>& scans) {
    if (scans.empty())
        return {};
    std::string text = "Last scans in the list's journal:";
    for (std::size_t i = 0; i < scans.size(); ++i) {
        const int n = scans[i].findings;
        text += (i == 0 ? " " : "; ") + HistoryTime(scans[i].time) + ", " + std::to_string(n) +
                (n == 1 ? " finding" : " findings");
    }
    return text + ". Show the history lists them.";
}

// An item equal to path matches, and so does an item that is a suffix of path right after a '/'.
// For example, item "a.txt" matches "/data/a.txt" but not "/data/xa.txt". An empty item never
// matches.
bool HistoryOfFile(const HistoryEntry& entry, const std::string& path) {
    const std::string& item = entry.item;
    if (item.empty() || path.size() < item.size())
        return false;
    if (path == item)
        return true;
    return path.size() > item.size() && path.ends_with(item) && path[path.size() - item.size() - 1] == '/';
}

// Filters entries only when a file is given. The closing count is of the entries shown, not of all
// entries passed in.
std::string HistoryReportText(const std::string& flsPath, const std::string& file,
                              const std::vector<HistoryEntry>& entries) {
    constexpr const char* kLineEnd = "\r\n";
    std::string text = "History of " + flsPath + (file.empty() ? "" : " for " + file) + ":" + kLineEnd;
    int shown = 0;
    for (const HistoryEntry& entry : entries) {
        if (!file.empty() && !HistoryOfFile(entry, file))
            continue;
        text += HistoryLine(entry) + kLineEnd;
        ++shown;
    }
    return text + "There were " + std::to_string(shown) + (shown == 1 ? " finding." : " findings.") +
           kLineEnd;
}
