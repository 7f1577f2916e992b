#pragma once

#include <string>
#include <string_view>
#include <vector>

// Exclusion rules in the style of .gitignore, matched against paths below the walked folder:
// "*.log" matches in any folder, "cache/" folders only, a leading "/" anchors at the walked
// folder, "**" spans folders, "!" includes again, and the last rule that matches decides.
// Each name is matched with fnmatch(3); only the rule handling is done here.
class ExcludeRules {
public:
    ExcludeRules() = default;
    // Blank patterns and those beginning with "#" are no rules.
    explicit ExcludeRules(const std::vector<std::string>& patterns);

    bool Empty() const { return m_rules.empty(); }

    // Whether the rules exclude the entry at rel itself ("a/b.txt", no "/" at either end). rel
    // must end where its string does (a suffix of a std::string), so that fnmatch can read it.
    bool Excludes(std::string_view rel, bool isFolder) const;
    // Whether a file at rel is left out: by a rule, or because a folder above it is (the walk
    // never enters such a folder, so no rule can take a file back from below it).
    bool ExcludesFile(const std::string& rel) const;

    // Why a pattern cannot be a rule, or empty.
    static std::string PatternProblem(const std::string& pattern);

private:
    enum class Form { Name, NameSuffix, NamePrefix, NameGlob, Path, Segments };
    struct Rule {
        Form form = Form::Name;
        bool negated = false;
        bool foldersOnly = false;
        std::string text;                   // the pattern, or the literal part of it
        std::string lead;                   // Form::Path: the text before its first wildcard
        std::vector<std::string> segments;  // Form::Segments: the pattern split at "/"
        std::vector<std::string> literals;  // Form::Segments: names without wildcards it needs
    };
    static Rule Compile(std::string pattern);
    static void SetSegments(Rule& rule, const std::vector<std::string>& segments);
    static bool Matches(const Rule& rule, std::string_view rel, std::string_view name);

    std::vector<Rule> m_rules;
};
