#pragma once

#include <string>

// The three texts of the Help menu: 0 general, 1 web mode, 2 local mode; empty otherwise.
std::string HelpText(int index);
