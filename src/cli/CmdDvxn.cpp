#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "local/Digest.h"

namespace {

void PrintDvxnUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli dvxn [--] FILE...\n"
                 "\n"
                 "Prints one line per file: its size in bytes, its DVXN and its path, separated by\n"
                 "blanks. The DVXN reads \"ERROR\" when none can be made: the file is empty, missing,\n"
                 "unreadable or not a regular file.\n"
                 "\n"
                 "options:\n"
                 "  -h, --help  show this text\n"
                 "  --          take every further argument as a file\n");
}

bool IsOption(const char* arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

}  // namespace

int RunDvxn(int argc, char** argv) {
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (!optionsEnd && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            PrintDvxnUsage(stdout);
            return 0;
        } else if (!optionsEnd && IsOption(arg)) {
            std::fprintf(stderr, "dovrex-cli dvxn: unknown option '%s'\n", arg);
            PrintDvxnUsage(stderr);
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "dovrex-cli dvxn: no file given\n");
        PrintDvxnUsage(stderr);
        return 2;
    }
    for (const auto& path : files) {
        const std::string size = std::to_string(FileSize64(path));
        std::string dvxn = ComputeDvxn(path, size);
        if (dvxn.empty())
            dvxn = "ERROR";
        std::printf("%s %s %s\n", size.c_str(), dvxn.c_str(), path.c_str());
    }
    ReleaseDigestProvider();
    return 0;
}
