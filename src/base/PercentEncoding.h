#pragma once

#include <string>

// Percent-encoding of URL paths, kept to the two cases the program meets: a file name that goes
// into a URL, and a typed link that goes onto a request line.

// One path segment from a file name: every byte other than letters, digits, "-._~", the
// sub-delimiters "!$&'()*+,;=" and ":@" becomes "%XX", so "%", "?" and "#" stay part of the name.
std::string EncodePathSegment(const std::string& name);

// A relative path of "/"-separated names, each segment encoded as above; the "/" are kept.
std::string EncodeRelativePath(const std::string& path);

// A path as a user typed it, made fit for an HTTP request line: a blank, control bytes, non-ASCII
// bytes and a "%" not followed by two hex digits become "%XX". Queries and escapes already there
// are kept as they are.
std::string EscapeRequestPath(const std::string& path);
