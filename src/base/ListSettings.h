#pragma once

#include <string>
#include <utility>
#include <vector>

// The choices a list keeps with its rows: whether hidden entries are walked, the exclusion
// rules, and whatever other keys a newer program stored. Each is one key and value; the order
// is kept, so keys this program does not know come back out exactly as they went in.
class ListSettings {
public:
    using Entry = std::pair<std::string, std::string>;

    static constexpr const char* kHiddenKey = "hidden";
    static constexpr const char* kExcludeKey = "exclude";
    // The text every row of the list puts before the path below the folder it was made from.
    static constexpr const char* kRootKey = "root";
    // "record": symbolic links are rows of their own, never followed (lists made since there
    // was a journal); without it links are followed.
    static constexpr const char* kLinksKey = "links";
    static constexpr const char* kLinksRecorded = "record";
    // The attributes a scan compares with the journal's ("type,mode,..."); the default without it.
    static constexpr const char* kAttributesKey = "attributes";
    // A site list's URL patterns (globs on the whole URL): what its crawl leaves out, and what
    // alone it lists when any include pattern is kept.
    static constexpr const char* kExcludeUrlKey = "exclude-url";
    static constexpr const char* kIncludeUrlKey = "include-url";

    // Why key=value cannot be kept, or empty: the one check for what the program writes and for
    // what it reads from a list someone may have edited. A value may not end its row early (a
    // double quote or a line break), a rule must be one the rules take, hidden is yes or no.
    static std::string Problem(const std::string& key, const std::string& value);
    // Why a text cannot be a URL pattern, or empty.
    static std::string UrlPatternProblem(const std::string& pattern);
    // Why a text cannot be an exclusion rule, or empty.
    static std::string ExcludePatternProblem(const std::string& pattern);
    // Keys that hold one value: a list that names one twice is refused. Others (the rules, and
    // keys a newer program wrote) may stand many times.
    static bool SingleValued(const std::string& key);

    bool Empty() const { return m_entries.empty(); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }
    void Add(std::string key, std::string value) { m_entries.emplace_back(std::move(key), std::move(value)); }

    // Hidden entries (names beginning with ".") are left out unless the list says otherwise.
    bool IncludesHidden() const;
    void SetIncludesHidden(bool include);

    // The exclusion rules, in the order they are applied.
    std::vector<std::string> ExcludeRules() const;
    // Replaces the rules, keeping them where the old ones stood among the other keys.
    void SetExcludeRules(const std::vector<std::string>& rules);

    // Empty when the list names no root, or names the empty one (a relative list's rows are the
    // paths below the folder itself).
    std::string Root() const;
    // Whether the list was made knowing its folder: every local creation keeps the root, an older
    // list has none.
    bool HasRoot() const;
    void SetRoot(const std::string& root);

    bool RecordsLinks() const;
    void SetRecordsLinks(bool record);

    // The watched attributes as the list names them; empty for the default set.
    std::string Attributes() const;
    void SetAttributes(const std::string& attributes);

    // What the rules and the hidden choice amount to, for comparing two lists.
    bool SameWalkChoices(const ListSettings& other) const;

    bool operator==(const ListSettings& other) const = default;

private:
    // Puts the values under key where its first entry stood (or at the end), dropping the rest.
    void Replace(const std::string& key, const std::vector<std::string>& values);
    std::vector<std::string> Values(const std::string& key) const;

    std::vector<Entry> m_entries;
};
