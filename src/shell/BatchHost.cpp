/*
 * Prints a batch run's messages to standard error, one per line.
 */
#include "shell/BatchHost.h"

#include <cstdio>

void BatchHost::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}
