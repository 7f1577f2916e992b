#include "local/ExcludeRules.h"

#include <algorithm>

#include "base/ListSettings.h"

namespace {
// The characters of a glob that are no plain text, the closing bracket among them.
constexpr const char* kGlobCharacters = "*?[]\\";

bool HasGlob(std::string_view text) {
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

// The names between the "/" of a path or a pattern: "a//b" holds an empty one.
std::vector<std::string_view> SplitAtSlash(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

// "**" as a whole name spans any number of folders; in the last place it needs one name at
// least, so that "logs/**" takes what is inside logs/ and not the folder itself. The places of
// the path each segment can start at are carried from segment to segment, so every segment is
// matched against every name once at most.
bool MatchSegments(const std::vector<std::string>& pattern, const std::vector<Glob>& globs,
                   const std::vector<std::string_view>& path) {
    std::vector<char> at(path.size() + 1, 0);
    at[0] = 1;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        std::vector<char> next(path.size() + 1, 0);
        if (pattern[p] == "**") {
            if (p + 1 == pattern.size())
                return std::find(at.begin(), at.end() - 1, 1) != at.end() - 1;
            const auto first = std::find(at.begin(), at.end(), 1);
            std::fill(next.begin() + (first - at.begin()), next.end(), 1);
        } else {
            for (std::size_t s = 0; s < path.size(); ++s)
                next[s + 1] = static_cast<char>(at[s] && globs[p].Matches(path[s]));
        }
        at.swap(next);
        if (std::find(at.begin(), at.end(), 1) == at.end())
            return false;
    }
    return at[path.size()] != 0;
}

}  // namespace

void ExcludeRules::SetSegments(Rule& rule, const std::vector<std::string>& segments) {
    rule.segments = segments;
    for (const std::string& segment : segments) {
        if (!HasGlob(segment))
            rule.literals.push_back(segment);
        rule.globs.emplace_back(segment, false);
    }
}

ExcludeRules::ExcludeRules(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        if (PatternProblem(pattern).empty())
            m_rules.push_back(Compile(pattern));
    }
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        m_folderSieve.Add(m_rules[i], i);
        if (!m_rules[i].foldersOnly)
            m_fileSieve.Add(m_rules[i], i);
    }
}

void ExcludeRules::Sieve::Add(const Rule& rule, std::size_t index) {
    const auto at = [](char c) { return static_cast<unsigned char>(c); };
    switch (rule.form) {
        case Form::Name:
        case Form::NameSuffix:
            if (!rule.text.empty())
                return void(nameLast.set(at(rule.text.back())));
            break;
        case Form::NamePrefix:
            if (!rule.text.empty())
                return void(nameFirst.set(at(rule.text.front())));
            break;
        case Form::NameGlob:
            if (!rule.tail.empty())
                return void(nameLast.set(at(rule.tail.back())));
            if (!rule.lead.empty())
                return void(nameFirst.set(at(rule.lead.front())));
            break;
        case Form::Path:
        case Form::Segments:
            if (!rule.lead.empty())
                return void(pathFirst.set(at(rule.lead.front())));
            break;
    }
    unsifted.push_back(index);
}

bool ExcludeRules::Sieve::MayMatch(std::string_view rel, std::string_view name) const {
    const auto at = [](char c) { return static_cast<unsigned char>(c); };
    return (!name.empty() && (nameLast[at(name.back())] || nameFirst[at(name.front())])) ||
           (!rel.empty() && pathFirst[at(rel.front())]);
}

std::string ExcludeRules::PatternProblem(const std::string& pattern) {
    return ListSettings::ExcludePatternProblem(pattern);
}

ExcludeRules::Rule ExcludeRules::Compile(std::string pattern) {
    Rule rule;
    if (pattern.front() == '!') {
        rule.negated = true;
        pattern.erase(0, 1);
    } else if (pattern.starts_with("\\!") || pattern.starts_with("\\#")) {
        pattern.erase(0, 1);
    }
    while (pattern.back() == '/') {
        rule.foldersOnly = true;
        pattern.pop_back();
    }
    bool anchored = false;
    while (pattern.front() == '/') {
        anchored = true;
        pattern.erase(0, 1);
    }
    // "**/name" is "name" in any folder, the common case that needs no segments.
    while (pattern.starts_with("**/") && pattern.find('/', 3) == std::string::npos && !anchored) {
        pattern.erase(0, 3);
    }
    const std::vector<std::string_view> parts = SplitAtSlash(pattern);
    const std::vector<std::string> segments(parts.begin(), parts.end());
    bool spans = false;
    for (const std::string& segment : segments)
        spans = spans || segment == "**";
    if (segments.size() > 1 || anchored) {
        rule.form = spans ? Form::Segments : Form::Path;
        rule.text = pattern;
        rule.lead = pattern.substr(0, pattern.find_first_of("*?[\\"));
        if (spans)
            SetSegments(rule, segments);
        else
            rule.globs.emplace_back(pattern, true);
        return rule;
    }
    // A lone name matches the last name of the path in any folder; the plain shapes skip the glob,
    // so that many rules cost the walk little.
    const std::string_view text = pattern;
    if (!HasGlob(text)) {
        rule.form = Form::Name;
        rule.text = pattern;
    } else if (text.front() == '*' && !HasGlob(text.substr(1))) {
        rule.form = Form::NameSuffix;
        rule.text = pattern.substr(1);
    } else if (text.back() == '*' && !HasGlob(text.substr(0, text.size() - 1))) {
        rule.form = Form::NamePrefix;
        rule.text = pattern.substr(0, pattern.size() - 1);
    } else {
        rule.form = spans ? Form::Segments : Form::NameGlob;
        rule.text = pattern;
        if (spans)
            SetSegments(rule, segments);
        else
            rule.globs.emplace_back(pattern, true);
        // The literal ends of a glob ("[Tt]humbs.db" ends in "humbs.db") turn most names away
        // before the glob is asked.
        rule.lead = pattern.substr(0, pattern.find_first_of(kGlobCharacters));
        rule.tail = pattern.substr(pattern.find_last_of(kGlobCharacters) + 1);
    }
    return rule;
}

// The walk asks about every entry: the cheap tests come first, the globs and the split last.
bool ExcludeRules::Matches(const Rule& rule, std::string_view rel, std::string_view name) {
    switch (rule.form) {
        case Form::Name:
            return name == rule.text;
        case Form::NameSuffix:
            return name.ends_with(rule.text);
        case Form::NamePrefix:
            return name.starts_with(rule.text);
        case Form::NameGlob:
            return name.starts_with(rule.lead) && name.ends_with(rule.tail) &&
                   rule.globs.front().Matches(name);
        case Form::Path:
            return rel.starts_with(rule.lead) &&
                   (rule.lead.size() == rule.text.size() ? rel.size() == rule.lead.size()
                                                         : rule.globs.front().Matches(rel));
        case Form::Segments:
            if (!rel.starts_with(rule.lead))
                return false;
            for (const std::string& literal : rule.literals) {
                if (rel.find(literal) == std::string_view::npos)
                    return false;
            }
            return MatchSegments(rule.segments, rule.globs, SplitAtSlash(rel));
    }
    return false;
}

bool ExcludeRules::Excludes(std::string_view rel, bool isFolder) const {
    const auto slash = rel.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    const Sieve& sieve = isFolder ? m_folderSieve : m_fileSieve;
    if (!sieve.MayMatch(rel, name))
        return Decide(sieve.unsifted, rel, name, isFolder);
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule) {
        if (rule->foldersOnly && !isFolder)
            continue;
        if (Matches(*rule, rel, name))
            return !rule->negated;
    }
    return false;
}

bool ExcludeRules::Decide(const std::vector<std::size_t>& indices, std::string_view rel,
                          std::string_view name, bool isFolder) const {
    for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
        const Rule& rule = m_rules[*index];
        if ((!rule.foldersOnly || isFolder) && Matches(rule, rel, name))
            return !rule.negated;
    }
    return false;
}

bool ExcludeRules::ExcludesFile(const std::string& rel) const {
    if (m_rules.empty())
        return false;
    for (auto slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        const std::string folder = rel.substr(0, slash);
        if (Excludes(folder, true))
            return true;
    }
    return Excludes(rel, false);
}
