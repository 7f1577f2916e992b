#pragma once

#include <string>
#include <vector>

#include "base/Glob.h"

// Which URLs of a site are listed: none that an exclude pattern matches, and, when include
// patterns are given, only those one of them matches. A pattern is a shell glob on the whole
// URL in canonical form ("*" takes "/" too): "*/private/*", "*.pdf", "https://example.org/doc/*".
class UrlFilter {
public:
    UrlFilter() = default;
    UrlFilter(const std::vector<std::string>& include, const std::vector<std::string>& exclude);

    bool Keeps(const std::string& url) const;
    bool Empty() const { return m_include.empty() && m_exclude.empty(); }

private:
    std::vector<Glob> m_include;
    std::vector<Glob> m_exclude;
};
