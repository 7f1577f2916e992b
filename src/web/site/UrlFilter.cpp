/*
 * Compiles the include and exclude glob lists once, then tests each canonical URL against them. An
 * exclude match beats any include match. An empty include list lets through every URL that no
 * exclude pattern matches.
 */
#include "web/site/UrlFilter.h"

#include <algorithm>

namespace {

std::vector<Glob> Compiled(const std::vector<std::string>& patterns) {
    std::vector<Glob> globs;
    globs.reserve(patterns.size());
    for (const std::string& pattern : patterns)
        globs.emplace_back(pattern, false);
    return globs;
}

}  // namespace

UrlFilter::UrlFilter(const std::vector<std::string>& include, const std::vector<std::string>& exclude)
    : m_include(Compiled(include)), m_exclude(Compiled(exclude)) {}

bool UrlFilter::Keeps(const std::string& url) const {
    const auto matches = [&url](const Glob& glob) { return glob.Matches(url); };
    if (std::any_of(m_exclude.begin(), m_exclude.end(), matches))
        return false;
    return m_include.empty() || std::any_of(m_include.begin(), m_include.end(), matches);
}
