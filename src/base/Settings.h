#pragma once

#include <string>

// The persisted option boxes, stored per user as "0"/"1" under Dovrex/Settings.
inline constexpr const char* kSettingHtml = "chkHTM";  // default 1
inline constexpr const char* kSettingWsz = "chkWSZ";   // default 0
// The local scan also reports new files below its rows' folder.
inline constexpr const char* kSettingNewFiles = "chkNEW";  // default 0
// Type 4 scans accept any certificate (no check of the authority or the host name).
inline constexpr const char* kSettingAnyCertificate = "chkCRT";  // default 0

// A missing or unreadable value gives the default.
bool ReadSetting(const std::string& key, bool defaultValue);
// Failures are ignored.
void WriteSetting(const std::string& key, bool value);

// The folder each file or folder dialog used last, by the dialog's title, under Dovrex/Dialogs;
// empty when the dialog was never used.
std::string ReadDialogFolder(const std::string& dialogTitle);
// Failures are ignored.
void WriteDialogFolder(const std::string& dialogTitle, const std::string& folder);
