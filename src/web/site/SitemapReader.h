#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What one sitemap file holds (sitemaps.org): the page URLs of a <urlset>, or the sitemap URLs
// of a <sitemapindex>, each as its <loc> gives it.
struct SitemapContent {
    std::vector<std::string> pages;
    std::vector<std::string> sitemaps;
    // Empty when the file read as a sitemap to its end; else why not (what was read stays).
    std::string problem;
};

// The most a sitemap may hold once uncompressed, as the sitemaps protocol allows.
inline constexpr std::size_t kSitemapMaxBytes = 50 * 1024 * 1024;

// Reads a sitemap, gzip-compressed (by its first bytes) or plain, with an XML parser.
SitemapContent ReadSitemap(const std::string& bytes);

// The bytes of a gzip stream, at most limit of them; false when it is not one, or it is cut off or
// larger than the limit.
bool Gunzip(const std::string& compressed, std::size_t limit, std::string& out);
