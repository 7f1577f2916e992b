#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/OrderedDigests.h"

namespace {

void PrintDvxnUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli dvxn [--threads N] [--] FILE...\n"
                 "\n"
                 "Prints one line per file: its size in bytes, its DVXN and its path, separated by\n"
                 "blanks. The DVXN reads \"ERROR\" when none can be made: the file is empty, missing,\n"
                 "unreadable or not a regular file.\n"
                 "\n"
                 "options:\n"
                 "%s"
                 "  -h, --help     show this text\n"
                 "  --             take every further argument as a file\n",
                 ThreadsHelp(17).c_str());
}

bool IsOption(const char* arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

}  // namespace

int RunDvxn(int argc, char** argv) {
    std::vector<std::string> files;
    std::optional<int> threads = CoreCount();
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && (std::strcmp(arg, "--threads") == 0 || std::strncmp(arg, "--threads=", 10) == 0)) {
            std::string value;
            if (arg[9] == '=') {
                value = arg + 10;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                std::fprintf(stderr, "dovrex-cli dvxn: option '--threads' needs a value\n");
                return 2;
            }
            std::string problem;
            threads = ParseThreads(value, problem);
            if (!threads) {
                std::fprintf(stderr, "dovrex-cli dvxn: %s\n", problem.c_str());
                return 2;
            }
        } else if (!optionsEnd && std::strcmp(arg, "--") == 0) {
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
    {
        // Several files are digested at once and printed in the order given.
        const std::unique_ptr<DigestPool> pool = MakeDigestPool(*threads);
        OrderedDigests measured(
            RunContext{nullptr, nullptr, pool.get()}, static_cast<int>(files.size()),
            [&files](int row) { return std::optional(files[static_cast<std::size_t>(row)]); });
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string size = measured.Size(static_cast<int>(i));
            std::string dvxn = measured.Dvxn(nullptr);
            if (dvxn.empty())
                dvxn = "ERROR";
            std::printf("%s %s %s\n", size.c_str(), dvxn.c_str(), files[i].c_str());
        }
    }
    ReleaseDigestProvider();
    return 0;
}
