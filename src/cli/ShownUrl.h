#pragma once

#include <string>

// A link as the command line shows it: a password in the link ("https://user:secret@host/")
// never reaches a terminal, a log or a monitoring system; it reads "user:***@". The one place
// where findings and JSON make a link fit to show.
std::string ShownUrl(const std::string& url);
