#pragma once

#include <string>

#include "base/Host.h"

// Yes/No question with the program's convention: 0 for Yes, -1 for No (every caller treats
// -1 as cancel).
inline int AskQuestion(Host& host, const std::string& text) {
    return host.AskYesNo(text) ? 0 : -1;
}
