/*
 * Scans the arguments from argv[1] on for "--site" or "--site=VALUE", and stops at "--", after
 * which no argument counts as an option.
 */
#include "cli/SiteOption.h"

#include <string>

bool NamesSiteOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--site" || arg.rfind("--site=", 0) == 0)
            return true;
    }
    return false;
}
