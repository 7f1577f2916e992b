#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// Fixture texts in FLS syntax, and what a folder holds, for tests that compare written files.

// DVXN of a file holding the three bytes "abc".
inline const std::string kAbc = "EC0405C5AEF93E771CD80E0DB180B88B";

// One line of quoted fields with its CR LF.
inline std::string Q(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& f : fields)
        line += (line.empty() ? "\"" : ",\"") + f + "\"";
    return line + "\r\n";
}

inline std::string Header(int type) {
    return "\"Type\"," + std::to_string(type) + "\r\n";
}

// The three first lines of a local last-scan log.
inline std::string LogHead(int type, int diffs, int errors, int rows) {
    const std::string n = " from " + std::to_string(rows);
    return Header(type) + Q({"#Different files:" + std::to_string(diffs) + n, "#", "#", "#", "#"}) +
           Q({"#File errors:" + std::to_string(errors) + n, "#", "#", "#", "#"});
}

// Names of the entries in a folder, sorted.
inline std::vector<std::string> EntriesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
