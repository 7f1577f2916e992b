#pragma once

#include <string>
#include <vector>

// The manual page (man(7) source) against the option table: each command's subsection under
// COMMANDS describes, as ".TP" entries, exactly the options the table gives the command and its
// variants, each with the table's value name and short letter (a ".TQ" entry); and each
// command's SYNOPSIS lines name exactly those options. Returns one line per difference, empty
// when they agree.
std::vector<std::string> ManualOptionDrift(const std::string& manual);
