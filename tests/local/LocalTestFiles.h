#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// Fixture texts and folder checks shared by the local tests.

// DVXN of a file holding the three bytes "abc".
inline const std::string kAbc = "EC0405C5AEF93E771CD80E0DB180B88B";

// One FLS line of quoted fields with its CR LF.
inline std::string Q(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& f : fields)
        line += (line.empty() ? "\"" : ",\"") + f + "\"";
    return line + "\r\n";
}

inline std::string Header(int type) {
    return "\"Type\"," + std::to_string(type) + "\r\n";
}

// Names in a folder, sorted.
inline std::vector<std::string> EntriesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
