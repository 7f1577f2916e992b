#pragma once

#include <string>
#include <string_view>

// Where the parts of a web link lie in its text, read one way for every link the program asks
// for and every link it shows, so that what is masked on screen is what goes out as credentials.
//
// - A scheme is letters (then letters, digits, "+", "-", ".") before "://" at the very start, in
//   any letter case (RFC 3986: "HTTPS" is "https"). A type 1 link has none: "host:8080/x" names
//   a port, not a scheme.
// - The user part ends at the LAST "@" before the first "/" or "\" after the scheme, so a
//   password may hold a raw "@", "#", "?" or ":" (an "@" in a path or a query after a "/" is never
//   taken for one). A query holding "@" needs a "/" before its "?" ("http://host/?to=a@b").
// - The host and its ":port" follow, up to the first "/", "?", "#" or "\".
// - The path with its query runs up to the first "#" after the host: the fragment names a place
//   in the page, never a part of the request.
struct LinkParts {
    std::string_view userInfo;  // "user:password" as written, without the "@"
    bool hasUserInfo = false;   // an "@" was there (the user part may still be empty)
    std::string_view hostPort;  // host and ":port" as written
    // From the "/", "?" or "\" after the host up to the fragment's "#"; "" when none.
    std::string_view pathQuery;
    std::size_t hostBegin = 0;  // where hostPort begins in the link
};

// The length of the authority at the start of `text` (the text after "scheme://" or "//"): the
// user part up to the last "@" before the first "/" or "\", then the host and port up to the
// first "/", "?", "#" or "\".
std::size_t AuthorityLength(std::string_view text);

// The link's parts as views into `link`, which must outlive them.
LinkParts SplitLink(std::string_view link);

enum class LinkScheme {
    None,   // no scheme: a type 1 link, or a type 4 row taken as http
    Http,   // "http://" in any letter case
    Https,  // "https://" in any letter case
    Other,  // ftp://, file://, gopher:// ...: nothing the program asks over the web
};

LinkScheme SchemeOf(std::string_view link);

// Whether the link begins with "http://" or "https://" in any letter case: the type 4 form.
bool HasWebScheme(std::string_view link);

// A user part made fit for a URL parser: every byte other than letters, digits, "-._~", the
// sub-delimiters "!$&'()*+,;=", the ":" between user and password, and escapes already there
// becomes "%XX", so a raw "@", "#", "?" or "/" in a password stays part of it.
std::string EncodeUserInfo(std::string_view userInfo);
