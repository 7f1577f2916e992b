#include "base/ListSettings.h"

#include <algorithm>
#include <string_view>

#include "base/Glob.h"
#include "base/WatchedAttributes.h"

std::string ListSettings::Problem(const std::string& key, const std::string& value) {
    if (value.find('"') != std::string::npos)
        return "a double quote cannot be stored in a list";
    if (value.find_first_of("\r\n") != std::string::npos)
        return "a line break cannot be stored in a list";
    if (key == kExcludeKey)
        return ExcludePatternProblem(value);
    if (key == kExcludeUrlKey || key == kIncludeUrlKey)
        return UrlPatternProblem(value);
    if (key == kHiddenKey && value != "yes" && value != "no")
        return "hidden is \"yes\" or \"no\"";
    if (key == kLinksKey && value != kLinksRecorded)
        return "links is \"record\"";
    if (key == kAttributesKey) {
        if (const auto parsed = WatchedAttributes::Parse(value, WatchedAttributes::Default()); !parsed)
            return parsed.Error();
    }
    return {};
}

std::string ListSettings::UrlPatternProblem(const std::string& pattern) {
    if (pattern.empty())
        return "an empty pattern matches no URL";
    return Glob::SyntaxProblem(pattern);
}

std::string ListSettings::ExcludePatternProblem(const std::string& pattern) {
    std::string_view text = pattern;
    if (text.empty() || text.front() == '#')
        return "a blank pattern or one beginning with \"#\" is no rule (write \"\\#\" for a name beginning "
               "with \"#\")";
    if (text.front() == '!')
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    if (text.empty())
        return "the pattern names no file or folder";
    return Glob::SyntaxProblem(text);
}

bool ListSettings::SingleValued(const std::string& key) {
    return key == kHiddenKey || key == kRootKey || key == kLinksKey || key == kAttributesKey;
}

std::vector<std::string> ListSettings::Values(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : m_entries) {
        if (k == key)
            values.push_back(v);
    }
    return values;
}

void ListSettings::Replace(const std::string& key, const std::vector<std::string>& values) {
    const auto first = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&key](const Entry& entry) { return entry.first == key; });
    auto at = static_cast<std::size_t>(first - m_entries.begin());
    std::erase_if(m_entries, [&key](const Entry& entry) { return entry.first == key; });
    at = std::min(at, m_entries.size());
    for (const std::string& value : values)
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at++), Entry{key, value});
}

bool ListSettings::IncludesHidden() const {
    const std::vector<std::string> values = Values(kHiddenKey);
    return !values.empty() && values.back() == "yes";
}

void ListSettings::SetIncludesHidden(bool include) {
    Replace(kHiddenKey, include ? std::vector<std::string>{"yes"} : std::vector<std::string>{});
}

std::vector<std::string> ListSettings::ExcludeRules() const {
    return Values(kExcludeKey);
}

void ListSettings::SetExcludeRules(const std::vector<std::string>& rules) {
    Replace(kExcludeKey, rules);
}

std::string ListSettings::Root() const {
    const std::vector<std::string> values = Values(kRootKey);
    return values.empty() ? std::string() : values.back();
}

bool ListSettings::HasRoot() const {
    return !Values(kRootKey).empty();
}

void ListSettings::SetRoot(const std::string& root) {
    Replace(kRootKey, {root});
}

bool ListSettings::SameWalkChoices(const ListSettings& other) const {
    return IncludesHidden() == other.IncludesHidden() && ExcludeRules() == other.ExcludeRules();
}

bool ListSettings::RecordsLinks() const {
    const std::vector<std::string> values = Values(kLinksKey);
    return !values.empty() && values.back() == kLinksRecorded;
}

void ListSettings::SetRecordsLinks(bool record) {
    Replace(kLinksKey, record ? std::vector<std::string>{kLinksRecorded} : std::vector<std::string>{});
}

std::string ListSettings::Attributes() const {
    const std::vector<std::string> values = Values(kAttributesKey);
    return values.empty() ? std::string() : values.back();
}

void ListSettings::SetAttributes(const std::string& attributes) {
    Replace(kAttributesKey,
            attributes.empty() ? std::vector<std::string>{} : std::vector<std::string>{attributes});
}
