#include <cstdio>

#include "cli/Commands.h"

int RunDvxn(int, char**) {
    std::fprintf(stderr, "dovrex-cli: this command is not available yet\n");
    return 2;
}
