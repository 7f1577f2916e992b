#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "base/AtomicFile.h"
#include "cli/Commands.h"

namespace {
struct Subcommand {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

constexpr Subcommand kSubcommands[] = {
    {"dvxn", RunDvxn, "print size and DVXN of files"},
    {"show", RunShow, "analyse an FLS file or list the rows of one report"},
    {"create", RunCreate, "create an FLS file from a folder"},
    {"scan", RunScan, "rescan an FLS file, local or web, and write the last-scan log"},
    {"new", RunNew, "list the files of a folder that a local FLS file does not name"},
    {"probe", RunProbe, "print the size a web server reports for each URL"},
    {"links", RunLinks, "scan a list of web links as the clipboard panel does"},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: dovrex-cli COMMAND [OPTIONS] ARGS...\n\ncommands:\n");
    for (const auto& c : kSubcommands)
        std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\nRun 'dovrex-cli COMMAND --help' for a command's options,\n"
                 "'dovrex-cli --version' for the version.\n"
                 "\nExit status: 0 done, and for scan and links no difference and no error; 1 the\n"
                 "scan found differences or errors, new files were found (new, scan --new-files), or\n"
                 "create left entries out; 2 the command failed or was refused, with the cause on\n"
                 "standard error.\n");
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    IgnoreFileSizeSignal();
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("dovrex-cli %s\n", DOVREX_VERSION);
        return 0;
    }
    for (const auto& c : kSubcommands) {
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "dovrex-cli: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
