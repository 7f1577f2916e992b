#pragma once

#include <string>

#include "base/ListSettings.h"

// A list's settings are annotation rows right after the type header, one per key:
//   "#dovrex:exclude=*.log","#","#","#","#"
// Their third field "#" makes every reader that does not know them drop them, so they are
// never rows to scan, and a list without them reads as it always did.
inline constexpr const char* kSettingRowPrefix = "#dovrex:";

enum class SettingRow {
    NotASetting,  // no "#dovrex:key=" item: an ordinary annotation
    Taken,
    Refused,  // a setting ListSettings::Problem refuses, or a second value of a single-valued key
};

// Takes the item of an annotation row into settings when it is a setting; when it is refused,
// problem says why.
SettingRow TakeSettingRow(const std::string& item, ListSettings& settings, std::string& problem);

// The settings' rows, each ending in CR LF, with as many fields as the type's rows have; empty
// for type 1, which has no header to put them after.
std::string FormatSettingRows(const ListSettings& settings, int flsType);

// The settings of the list at path, read from the rows after its header alone: empty when it
// has none, cannot be read or has no header; those before a refused one.
ListSettings ReadListSettings(const std::string& path);
