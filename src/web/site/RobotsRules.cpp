/*
 * Parses robots.txt text into one crawler's allow and disallow patterns, crawl delay and sitemap
 * list, and answers whether a path may be fetched. Parse groups consecutive user-agent lines with
 * the rule lines that follow them. It then merges every group naming the product token, or, if
 * none does, every "*" group. Patterns are made canonical on the way in so they compare byte for
 * byte with canonical URLs. Allowed runs each merged pattern through RobotsPatternMatches and
 * compares the longest Allow and Disallow matches.
 */
#include "web/site/RobotsRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Patterns are compared with canonical URLs: their escapes in upper case, the bytes a URL cannot
// carry escaped.
std::string CanonicalPattern(const std::string& value) {
    // Example: "/a b%2f" becomes "/a%20b%2F". A "%" without two hex digits after it is printable,
    // so it passes through unchanged.
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            out += '%';
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(value[i + 1])));
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(value[i + 2])));
            i += 2;
        } else if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        } else {
            out += value[i];
        }
    }
    return out;
}

// The user-agent line names us when its product token equals ours, letter case aside.
bool NamesAgent(const std::string& value, const std::string& token) {
    // The token is the leading run of letters, "-" and "_", so "Foo/1.0" compares as "Foo". A
    // value starting with any other byte gives an empty token and never matches.
    std::size_t end = 0;
    while (end < value.size() &&
           (std::isalpha(static_cast<unsigned char>(value[end])) || value[end] == '-' || value[end] == '_'))
        ++end;
    return end > 0 && Lower(value.substr(0, end)) == Lower(token);
}

}  // namespace

bool RobotsPatternMatches(const std::string& pattern, const std::string& path) {
    // Worked example, pattern "/a*c" against "/abbc": "/a" matches and "*" records p=2, s=2. "c"
    // then fails against "b" at s=2 and again at s=3. At s=4 "c" matches, the pattern ends, and
    // the result is true.
    const bool anchored = !pattern.empty() && pattern.back() == '$';
    const std::string body = anchored ? pattern.substr(0, pattern.size() - 1) : pattern;
    // Greedy matching with a stack of one: the last "*" takes more bytes when a later part fails.
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t starAt = std::string::npos;
    std::size_t starPath = 0;
    while (true) {
        // Without "$", reaching the pattern's end matches whatever is left of the path. With "$"
        // and bytes left, control falls through to backtracking.
        if (p == body.size()) {
            if (!anchored || s == path.size())
                return true;
        } else if (body[p] == '*') {
            starAt = p++;
            starPath = s;
            continue;
        } else if (s < path.size() && body[p] == path[s]) {
            ++p;
            ++s;
            continue;
        }
        // No star yet, or the star has already taken the whole path: no match.
        if (starAt == std::string::npos || starPath >= path.size())
            return false;
        p = starAt + 1;
        s = ++starPath;
    }
}

RobotsRules RobotsRules::DisallowAll() {
    RobotsRules rules;
    rules.m_disallowAll = true;
    return rules;
}

RobotsRules RobotsRules::Parse(const std::string& text, const std::string& productToken) {
    struct Group {
        bool ours = false;
        bool any = false;
        std::vector<Rule> rules;
        std::optional<std::chrono::milliseconds> delay;
    };
    RobotsRules result;
    std::vector<Group> groups;
    // True while consecutive user-agent lines build one group. An allow, disallow or crawl-delay
    // line ends the run, so the next user-agent line starts a new group. Other keys leave the run
    // as it is.
    bool inAgentLines = false;
    std::size_t start = 0;
    // "<=" lets a last line without a newline be read. A "\r\n" yields an empty line in between,
    // which has no colon and is skipped.
    while (start <= text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        // Sitemap lines count wherever they stand, inside or outside any group.
        if (key == "sitemap") {
            if (!value.empty())
                result.m_sitemaps.push_back(value);
            continue;
        }
        if (key == "user-agent") {
            if (!inAgentLines)
                groups.emplace_back();
            inAgentLines = true;
            Group& group = groups.back();
            // One group can be both "*" and ours, when its user-agent lines name both.
            if (value == "*")
                group.any = true;
            else if (NamesAgent(value, productToken))
                group.ours = true;
            continue;
        }
        if (groups.empty())
            continue;  // rules before any user-agent line belong to no group
        if (key == "allow" || key == "disallow") {
            inAgentLines = false;
            // An empty Disallow allows everything: it adds no rule.
            if (!value.empty())
                groups.back().rules.push_back({key == "allow", CanonicalPattern(value)});
        } else if (key == "crawl-delay") {
            inAgentLines = false;
            char* rest = nullptr;
            // Fractions are read, so "0.5" gives 500 ms. Values that are not numbers, or fall
            // outside 0 to 86400 seconds, are ignored. A later valid line in the same group
            // replaces an earlier one.
            const double seconds = std::strtod(value.c_str(), &rest);
            if (rest != value.c_str() && std::isfinite(seconds) && seconds >= 0 && seconds <= 86400)
                groups.back().delay = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        }
    }
    // If any group names the token, only those groups are merged; otherwise the "*" groups are.
    // Rules are joined in file order, and the last merged group that gives a delay sets it.
    bool anyOurs = false;
    for (const Group& group : groups)
        anyOurs = anyOurs || group.ours;
    for (const Group& group : groups) {
        if (anyOurs ? !group.ours : !group.any)
            continue;
        result.m_rules.insert(result.m_rules.end(), group.rules.begin(), group.rules.end());
        if (group.delay)
            result.m_crawlDelay = group.delay;
    }
    return result;
}

bool RobotsRules::Allowed(const std::string& pathAndQuery) const {
    // robots.txt itself stays allowed, even under DisallowAll.
    if (pathAndQuery == "/robots.txt")
        return true;
    if (m_disallowAll)
        return false;
    // Lengths are those of the canonical pattern text, "*" and "$" included. Example: Disallow
    // "/a" and Allow "/a/b" both match "/a/b/c". Allow is longer, 4 against 2, so the path is
    // allowed.
    std::size_t allowLength = 0;
    std::size_t disallowLength = 0;
    bool allowMatched = false;
    bool disallowMatched = false;
    for (const Rule& rule : m_rules) {
        if (!RobotsPatternMatches(rule.pattern, pathAndQuery))
            continue;
        if (rule.allow) {
            allowMatched = true;
            allowLength = std::max(allowLength, rule.pattern.size());
        } else {
            disallowMatched = true;
            disallowLength = std::max(disallowLength, rule.pattern.size());
        }
    }
    // The longest match wins; on a tie the least restrictive rule, Allow.
    if (!disallowMatched)
        return true;
    return allowMatched && allowLength >= disallowLength;
}
