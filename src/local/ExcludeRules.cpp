#include "local/ExcludeRules.h"

#include <fnmatch.h>

#include <functional>

namespace {
bool HasGlob(std::string_view text) {
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

std::vector<std::string> SplitAtSlash(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        parts.emplace_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

// "**" as a whole name spans any number of folders; in the last place it needs one name at
// least, so that "logs/**" takes what is inside logs/ and not the folder itself.
bool MatchSegments(const std::vector<std::string>& pattern, std::size_t p,
                   const std::vector<std::string>& path, std::size_t s) {
    if (p == pattern.size())
        return s == path.size();
    if (pattern[p] == "**") {
        if (p + 1 == pattern.size())
            return s < path.size();
        for (std::size_t k = s; k <= path.size(); ++k) {
            if (MatchSegments(pattern, p + 1, path, k))
                return true;
        }
        return false;
    }
    return s < path.size() && fnmatch(pattern[p].c_str(), path[s].c_str(), 0) == 0 &&
           MatchSegments(pattern, p + 1, path, s + 1);
}
}  // namespace

void ExcludeRules::SetSegments(Rule& rule, const std::vector<std::string>& segments) {
    rule.segments = segments;
    for (const std::string& segment : segments) {
        if (!HasGlob(segment))
            rule.literals.push_back(segment);
    }
}

ExcludeRules::ExcludeRules(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        if (PatternProblem(pattern).empty())
            m_rules.push_back(Compile(pattern));
    }
}

std::string ExcludeRules::PatternProblem(const std::string& pattern) {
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
    return {};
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
    const std::vector<std::string> segments = SplitAtSlash(pattern);
    bool spans = false;
    for (const std::string& segment : segments)
        spans = spans || segment == "**";
    if (segments.size() > 1 || anchored) {
        rule.form = spans ? Form::Segments : Form::Path;
        rule.text = pattern;
        rule.lead = pattern.substr(0, pattern.find_first_of("*?[\\"));
        if (spans)
            SetSegments(rule, segments);
        return rule;
    }
    // A lone name matches the last name of the path in any folder; the plain shapes skip fnmatch,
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
        SetSegments(rule, segments);
    }
    return rule;
}

// The walk asks about every entry: the cheap tests come first, fnmatch and the split last.
bool ExcludeRules::Matches(const Rule& rule, std::string_view rel, std::string_view name) {
    switch (rule.form) {
        case Form::Name:
            return name == rule.text;
        case Form::NameSuffix:
            return name.ends_with(rule.text);
        case Form::NamePrefix:
            return name.starts_with(rule.text);
        case Form::NameGlob:
            return fnmatch(rule.text.c_str(), name.data(), FNM_PATHNAME) == 0;
        case Form::Path:
            return rel.starts_with(rule.lead) &&
                   (rule.lead.size() == rule.text.size()
                        ? rel.size() == rule.lead.size()
                        : fnmatch(rule.text.c_str(), rel.data(), FNM_PATHNAME) == 0);
        case Form::Segments:
            for (const std::string& literal : rule.literals) {
                if (rel.find(literal) == std::string_view::npos)
                    return false;
            }
            return MatchSegments(rule.segments, 0, SplitAtSlash(rel), 0);
    }
    return false;
}

bool ExcludeRules::Excludes(std::string_view rel, bool isFolder) const {
    const auto slash = rel.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule) {
        if (rule->foldersOnly && !isFolder)
            continue;
        if (Matches(*rule, rel, name))
            return !rule->negated;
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
