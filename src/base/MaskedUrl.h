#pragma once

#include <string>

// A URL or link as the program shows and prints it: a password in its user part is replaced by
// "***" ("http://user:***@host/"), so a screen, a terminal or a pipe never shows it. A link with
// or without a scheme; anything else comes back unchanged. The FLS and the log keep the link as
// the user wrote it.
std::string MaskedUrl(const std::string& url);
