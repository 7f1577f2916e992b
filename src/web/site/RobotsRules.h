#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The rules of a robots.txt (RFC 9309) for one crawler: the groups that name its product token,
// or else those of "*", merged. A path is allowed unless the longest matching Disallow is longer
// than the longest matching Allow; "*" stands for any bytes and a final "$" for the end.
class RobotsRules {
public:
    // Everything allowed: no robots.txt, or one that is missing (a 4xx answer).
    RobotsRules() = default;
    // Nothing allowed: robots.txt could not be read for a server error.
    static RobotsRules DisallowAll();
    // productToken: the crawler's name as its user agent begins ("Dovrex").
    static RobotsRules Parse(const std::string& text, const std::string& productToken);

    // pathAndQuery: the URL's path with its query, as the canonical URL holds it.
    bool Allowed(const std::string& pathAndQuery) const;
    // The group's Crawl-delay, when it gives one.
    std::optional<std::chrono::milliseconds> CrawlDelay() const { return m_crawlDelay; }
    // The "Sitemap:" lines of the whole file, in their order.
    const std::vector<std::string>& Sitemaps() const { return m_sitemaps; }

private:
    struct Rule {
        bool allow = false;
        std::string pattern;
    };

    std::vector<Rule> m_rules;
    std::optional<std::chrono::milliseconds> m_crawlDelay;
    std::vector<std::string> m_sitemaps;
    bool m_disallowAll = false;
};

// Whether a robots.txt pattern matches the start of a path ("*" any bytes, a final "$" the end).
bool RobotsPatternMatches(const std::string& pattern, const std::string& path);
