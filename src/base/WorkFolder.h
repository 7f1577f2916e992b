#pragma once

#include <string>

// The user's home: HOME when it names an existing folder, else the password database's entry
// when that exists; empty when neither does (a system user whose home is /nonexistent).
std::string HomeFolder();

// The user's Documents folder, or empty when the system cannot tell it.
std::string SpecialFolderPath();

// Documents + "/Calvenor/"; empty when the Documents folder is unknown.
std::string DefaultWorkFolder();

// Creates the folder with any missing parents (Documents itself is often absent on Linux).
// Failures are ignored: the later file open reports them.
void EnsureWorkFolder(const std::string& workFolder);

inline constexpr const char* kLastScanLogName = "Dovrex_lastscan.log";
inline constexpr const char* kShowReportName = "Dovrex_show.txt";
inline constexpr const char* kClipboardFileName = "Dovrex_clipboard.txt";
