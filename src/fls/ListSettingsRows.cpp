#include "fls/ListSettingsRows.h"

#include <string_view>

#include "base/FlsTable.h"
#include "fls/FlsFile.h"
#include "fls/FlsLineReader.h"

bool TakeSettingRow(const std::string& item, ListSettings& settings) {
    const std::string_view text(item);
    if (!text.starts_with(kSettingRowPrefix))
        return false;
    const std::string_view setting = text.substr(std::string_view(kSettingRowPrefix).size());
    const auto equals = setting.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return false;
    settings.Add(std::string(setting.substr(0, equals)), std::string(setting.substr(equals + 1)));
    return true;
}

std::string FormatSettingRows(const ListSettings& settings, int flsType) {
    if (flsType < 2 || flsType > 4)
        return {};
    const bool local = IsLocalType(flsType);
    std::string rows;
    for (const auto& [key, value] : settings.Entries()) {
        const std::string item = kSettingRowPrefix + key + "=" + value;
        rows += local ? FormatFields({item, "#", "#", "#", "#"}) : FormatFields({item, "#", "#"});
        rows += "\r\n";
    }
    return rows;
}

std::string SettingValueProblem(const std::string& value) {
    if (value.find('"') != std::string::npos)
        return "a double quote cannot be stored in a list";
    if (value.find_first_of("\r\n") != std::string::npos)
        return "a line break cannot be stored in a list";
    return {};
}

ListSettings ReadListSettings(const std::string& path) {
    ListSettings settings;
    FlsLineReader reader(path);
    std::string line;
    if (!reader.IsOpen() || reader.Next(line) != FlsLineReader::Result::Line)
        return settings;
    const FlsResult type = DetectFlsType(path, kAnyType);
    if (!type || *type == 1)
        return settings;
    // A setting's value holds no double quote, so its item ends at the first one.
    const std::string opening = std::string("\"") + kSettingRowPrefix;
    while (reader.Next(line) == FlsLineReader::Result::Line && line.starts_with(opening)) {
        const auto close = line.find('"', 1);
        if (close == std::string::npos || line.compare(close, 6, "\",\"#\",") != 0)
            break;
        TakeSettingRow(line.substr(1, close - 1), settings);
    }
    return settings;
}
