#pragma once

#include <string>

// A URL or link as the program shows and prints it: the password of its user part is replaced by
// "***" ("http://user:***@host/"), so a screen, a terminal, a pipe or a report file never shows
// it. The user part is found as the requests find it (see LinkParts.h: it ends at the last "@"
// before the path), so a password holding "@", "#" or "?" is masked whole. A link with or without
// a scheme, in any letter case, also behind the "#" of a comment row; anything without a password
// comes back unchanged. The FLS and the log keep the link as the user wrote it. Every printer of
// links (text, JSON, the window's labels, reports) goes through here.
std::string MaskedUrl(const std::string& url);
