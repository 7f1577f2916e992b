#pragma once

#include <string>

// The bash completion of dovrex-cli: the template's functions with the table's lists put in
// place of its markers, each alone on its line: @COMMANDS@ (the command words), @OPTIONS@ (the
// cases of each command's long options) and @VALUES@ (the cases of the options that take a
// value, by what the value is).
std::string CompletionScript(const std::string& templateText);
