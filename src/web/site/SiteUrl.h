#pragma once

#include <optional>
#include <string>

// An absolute http or https URL taken apart: scheme and host in lower case, the port only when
// it is not the scheme's default, the path never empty. The canonical text joins them without
// the fragment, so that each resource of a site gives one text, and that text is the one a web
// list made from a folder holds for the same file.
struct SiteUrl {
    std::string scheme;  // "http" or "https"
    std::string userInfo;
    std::string host;
    std::string port;   // "" for the default port
    std::string path;   // begins with "/"
    std::string query;  // with its "?", or ""

    std::string Text() const;
    // Scheme, "://", user, host and port: where a request goes.
    std::string Origin() const;
    std::string PathAndQuery() const { return path + query; }
};

// Parses and normalises an absolute URL: scheme and host in lower case, the default port
// dropped, dot segments resolved, percent-encoding in the form `create --web` writes (bytes a
// path segment may carry as they are become literal, every other byte "%XX" in upper case),
// the fragment dropped. nullopt for anything other than http or https with a host.
std::optional<SiteUrl> ParseSiteUrl(const std::string& text);

// Resolves a link as a page gives it (relative or absolute, with blanks around it) against the
// page's URL, then normalises it. nullopt for links that lead to no web resource (mailto:,
// javascript:, data:, an empty host) or that cannot be read.
std::optional<SiteUrl> ResolveSiteUrl(const SiteUrl& base, const std::string& reference);

// The canonical text of a URL, or "" when it is none.
std::string NormaliseSiteUrl(const std::string& text);

// "http" and "https" of one host name are one site; the port does not part them.
bool SameSite(const SiteUrl& a, const SiteUrl& b);

// Whether url lies at or below the folder of start's path ("/docs/" for "/docs/index.html").
bool UnderStartPath(const SiteUrl& start, const SiteUrl& url);
