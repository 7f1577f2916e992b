#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/Gcc12Restrict.h"

// Label texts of the local scan and creation panels. The engines report numbers; the panels
// and the command line turn them into text with these, so every front end shows the same.

inline constexpr const char* kNotAvailableText = " n/a";
inline constexpr const char* kFolderPlaceholder = "<Folder>";
inline constexpr const char* kSubfolderPlaceholder = "<Subfolder>";
inline constexpr const char* kFilePlaceholder = "<File>";

// done * 100 / total rounded to the nearest whole number, a half going to the even neighbour.
inline int RoundedPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0)
        return 0;
    const std::int64_t scaled = done * 100;
    std::int64_t quotient = scaled / total;
    const std::int64_t twiceRest = 2 * (scaled % total);
    if (twiceRest > total || (twiceRest == total && quotient % 2 != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

// done * 100 / total rounded down.
inline int FloorPercent(std::int64_t done, std::int64_t total) {
    return total <= 0 ? 0 : static_cast<int>(done * 100 / total);
}

// " 37/120": the scan panel's counters.
inline std::string ScanCounterText(std::int64_t count, std::int64_t total) {
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    return " " + std::to_string(count) + "/" + std::to_string(total);
    DOVREX_GCC12_RESTRICT_ON
}

// "7/120": the creation panels' row counters.
inline std::string CreationCounterText(std::int64_t row, std::int64_t total) {
    return std::to_string(row) + "/" + std::to_string(total);
}

inline std::string PercentText(int percent) {
    return std::to_string(percent) + "%";
}

// Widths of the green bar over its 1,500-unit track (the scan's bar starts one step in).
inline int ScanBarWidth(int percent) {
    return 15 * percent + 15;
}
inline int CreationBarWidth(int percent) {
    return 15 * percent;
}

// The scan panel shows the size followed by one blank.
inline std::string ScanSizeText(const std::string& size) {
    return size + " ";
}

// Folder part (up to and including the last "/", empty when there is none) and name part.
inline std::pair<std::string, std::string> SplitAtLastSlash(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}
