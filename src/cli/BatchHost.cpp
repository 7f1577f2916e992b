/*
 * Prints each message to standard error after the set prefix, one line per message.
 */
#include "cli/BatchHost.h"

#include <cstdio>

void BatchHost::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "%s%s\n", m_messagePrefix.c_str(), text.c_str());
}
