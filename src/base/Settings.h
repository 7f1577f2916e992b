#pragma once

#include <string>

// The persisted option boxes, stored per user as "0"/"1" under Dovrex/Settings.
inline constexpr const char* kSettingHtml = "chkHTM";  // default 1
inline constexpr const char* kSettingWsz = "chkWSZ";   // default 0
// The local scan also reports new files below its rows' folder.
inline constexpr const char* kSettingNewFiles = "chkNEW";  // default 0
// A list made on a creation panel is loaded into the Main panel once it is written.
inline constexpr const char* kSettingLoadCreated = "chkLDC";  // default 1
// Type 4 scans accept any certificate (no check of the authority or the host name).
inline constexpr const char* kSettingAnyCertificate = "chkCRT";  // default 0

// A missing or unreadable value gives the default.
bool ReadSetting(const std::string& key, bool defaultValue);
// Failures are ignored.
void WriteSetting(const std::string& key, bool value);

// The folder the dialogs open in: one for every dialog that opens or saves an FLS (so that Browse
// after a save starts where the file went) and one for every folder choice. Stored under
// Dovrex/LastFolder as "Fls" and "Folder"; empty when no such dialog was used yet.
enum class LastFolder { Fls, Folder };
std::string ReadLastFolder(LastFolder which);
// Failures are ignored.
void WriteLastFolder(LastFolder which, const std::string& folder);
