#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "base/Glob.h"

// Exclusion rules in the style of .gitignore, matched against paths below the walked folder:
// "*.log" matches in any folder, "cache/" folders only, a leading "/" anchors at the walked
// folder, "**" spans folders, "!" includes again, and the last rule that matches decides.
// Globs match as fnmatch(3) does, compiled once per rule (base/Glob.h), and "**" is followed
// over the path's names once per pair of places, so no pattern can make a match take long.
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
        std::string lead;                   // Form::Path and NameGlob: the text before the first wildcard
        std::string tail;                   // Form::NameGlob: the text after the last one
        std::vector<std::string> segments;  // Form::Segments: the pattern split at "/"
        std::vector<std::string> literals;  // Form::Segments: names without wildcards it needs
        std::vector<Glob> globs;            // NameGlob and Path: the pattern; Segments: each segment
    };
    // Which first and last characters could let a rule match: an entry none of them fits is
    // matched against the few rules that have no literal end alone. One for files, one for folders.
    struct Sieve {
        std::bitset<256> nameFirst;
        std::bitset<256> nameLast;
        std::bitset<256> pathFirst;
        std::vector<std::size_t> unsifted;  // rules that could match anything, in order

        void Add(const Rule& rule, std::size_t index);
        bool MayMatch(std::string_view rel, std::string_view name) const;
    };

    static Rule Compile(std::string pattern);
    static void SetSegments(Rule& rule, const std::vector<std::string>& segments);
    static bool Matches(const Rule& rule, std::string_view rel, std::string_view name);

    bool Decide(const std::vector<std::size_t>& indices, std::string_view rel, std::string_view name,
                bool isFolder) const;

    std::vector<Rule> m_rules;
    Sieve m_fileSieve;
    Sieve m_folderSieve;
};
