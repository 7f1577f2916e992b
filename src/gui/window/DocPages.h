#pragma once

#include <QString>
#include <string>

// The HTML manuals of the Help menu live in share/doc/dovrex/ beside the program's bin/
// folder once installed; the build writes them to the same place below the build folder.
// So the nearest share/doc/dovrex/ at or above the program's folder holds them.
inline constexpr const char* kDocFolder = "share/doc/dovrex";

// The file URL of a manual page ("user-guide.html"), fully encoded so that it survives any
// path; empty when no folder above programFolder has the page.
std::string DocPageUrl(const QString& programFolder, const QString& page);
