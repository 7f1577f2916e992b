/*
 * Reads and writes a list's settings, which are kept as annotation rows right after the FLS
 * header. TakeSettingRow parses one item of the form prefix, key, "=", value, and refuses a second
 * value of a single-valued key or a value ListSettings::Problem rejects. FormatSettingRows turns
 * the settings back into rows with the field count of the list's type. ReadListSettings reads the
 * rows after the header and stops at the first one that is not a well-formed setting.
 */
#include "fls/ListSettingsRows.h"

#include <string_view>

#include "base/FlsTable.h"
#include "fls/FlsFile.h"
#include "fls/FlsLineReader.h"

SettingRow TakeSettingRow(const std::string& item, ListSettings& settings, std::string& problem) {
    const std::string_view text(item);
    if (!text.starts_with(kSettingRowPrefix))
        return SettingRow::NotASetting;
    // For example, "#dovrex:exclude=*.log" gives "exclude=*.log", so the key is "exclude" and the
    // value is "*.log"; an equals sign at position 0 would mean an empty key, which is no setting,
    // while an empty value passes on to Problem.
    const std::string_view setting = text.substr(std::string_view(kSettingRowPrefix).size());
    const auto equals = setting.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return SettingRow::NotASetting;
    std::string key(setting.substr(0, equals));
    std::string value(setting.substr(equals + 1));
    if (ListSettings::SingleValued(key)) {
        // The settings taken so far are searched for the key, so a single-valued key is refused on
        // its second row, while other keys may repeat.
        for (const auto& entry : settings.Entries()) {
            if (entry.first == key) {
                problem = "\"" + key + "\" is set twice";
                return SettingRow::Refused;
            }
        }
    }
    if (const std::string cause = ListSettings::Problem(key, value); !cause.empty()) {
        problem = "the setting \"" + key + "\": " + cause;
        return SettingRow::Refused;
    }
    settings.Add(std::move(key), std::move(value));
    return SettingRow::Taken;
}

std::string FormatSettingRows(const ListSettings& settings, int flsType) {
    // Only types 2 to 4 get rows; any other type gives an empty string.
    if (flsType < 2 || flsType > 4)
        return {};
    const bool local = IsLocalType(flsType);
    std::string rows;
    for (const auto& [key, value] : settings.Entries()) {
        const std::string item = kSettingRowPrefix + key + "=" + value;
        // Local types have five fields and the others three; either way every field after the item
        // is "#".
        rows += local ? FormatFields({item, "#", "#", "#", "#"}) : FormatFields({item, "#", "#"});
        rows += "\r\n";
    }
    return rows;
}

ListSettings ReadListSettings(const std::string& path) {
    ListSettings settings;
    FlsLineReader reader(path);
    std::string line;
    // An unreadable or empty file gives no settings; the line just read is the header, which is
    // skipped.
    if (!reader.IsOpen() || reader.Next(line) != FlsLineReader::Result::Line)
        return settings;
    // A type 1 list has no header, so its first line is a row and no settings can follow it.
    const FlsResult type = DetectFlsType(path, kAnyType);
    if (!type || *type == 1)
        return settings;
    // A setting's value holds no double quote, so its item ends at the first one.
    const std::string opening = std::string("\"") + kSettingRowPrefix;
    while (reader.Next(line) == FlsLineReader::Result::Line && line.starts_with(opening)) {
        // The search starts at 1 to pass the opening quote, and the closing quote must be followed
        // by a second field that is exactly "#", so a row such as "#dovrex:a=b","x",... ends the
        // settings.
        const auto close = line.find('"', 1);
        if (close == std::string::npos || line.compare(close, 6, "\",\"#\",") != 0)
            break;
        std::string problem;
        // A refused setting ends the reading, so only the settings taken before it are returned;
        // the problem text is not used.
        if (TakeSettingRow(line.substr(1, close - 1), settings, problem) == SettingRow::Refused)
            break;
    }
    return settings;
}
