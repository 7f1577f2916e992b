/*
 * Entry point of the command line. Help is handled first, then the DOVREX_MD5 check, then version,
 * and then the first argument is looked up in the command table. A command's exit status goes
 * through Finish, which flushes standard output, reports a failed write as status 2, and turns a
 * run stopped by Ctrl-C into 130. SIGPIPE and the file-size signal are ignored before any command
 * runs.
 */
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AtomicFile.h"
#include "cli/Commands.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "local/Md5Path.h"

namespace {
// One command: its name on the command line, its entry function and its line in the usage text.
struct Subcommand {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

// The usage text lists the commands in this order; lookup takes the first entry whose name
// matches.
constexpr Subcommand kSubcommands[] = {
    {"dvxn", RunDvxn, "print size and DVXN of files"},
    {"show", RunShow, "analyse an FLS file or list the rows of one report"},
    {"create", RunCreate, "create an FLS file from a folder"},
    {"scan", RunScan, "rescan an FLS file, local or web, and write the last-scan log"},
    {"update", RunUpdate, "accept everything a check of a local FLS file reports, in one step"},
    {"keygen", RunKeygen, "make an Ed25519 key pair for signing FLS files"},
    {"sign", RunSign, "sign an FLS file, so that a check refuses it once it is changed"},
    {"new", RunNew, "list the files of a folder that a local FLS file does not name"},
    {"rules", RunRules, "print or change the exclusion rules a local FLS file keeps"},
    {"probe", RunProbe, "print the size a web server reports for each URL"},
    {"links", RunLinks, "scan a list of web links as the clipboard panel does"},
    {"history", RunHistory, "print the findings a local FLS file's journal kept"},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: dovrex-cli COMMAND [OPTIONS] ARGS...\n\ncommands:\n");
    for (const auto& c : kSubcommands)
        std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\nRun 'dovrex-cli COMMAND --help' for a command's options,\n"
                 "'dovrex-cli --version' (or -V) for the version.\n"
                 "\nExit status: 0 done, and for scan and links no difference and no error; 1 the\n"
                 "scan found differences or errors, new files were found (new, scan --new-files),\n"
                 "create left entries out, or dvxn could not measure a file; 2 the command failed or\n"
                 "was refused, with the cause on standard error, or standard output could not be\n"
                 "written (for scan and links the files were written then); 130 stopped by SIGINT.\n");
}

// The status the process ends with: a failed write of standard output is told and gives 2, and
// a run stopped by Ctrl-C gives 130.
int Finish(const char* command, int status) {
    // The interruption is read before the flush, and only status 2 becomes 130; a write failure
    // after Ctrl-C still ends with 130.
    const bool interrupted = status == 2 && StopOnSignal::Interrupted();
    if (const std::optional<std::string> failure = StandardOutputFailure()) {
        // An empty command name gives "dovrex-cli: ..." with no extra space.
        std::fprintf(stderr, "dovrex-cli%s%s: cannot write standard output: %s\n", *command ? " " : "",
                     command, failure->c_str());
        status = 2;
    }
    return interrupted ? 130 : status;
}

// A forced MD5 path this processor cannot run, or a name that is none, ends the run before any
// work, so that a benchmark or a test never measures another path than the one it asked for.
bool RefusedMd5Path() {
    const Result<Md5Path, Md5PathFault> chosen = ChooseMd5Path(std::getenv("DOVREX_MD5"));
    if (chosen)
        return false;
    // A name this processor cannot run and an unknown name get different messages; either one ends
    // the run with 2.
    if (chosen.Error().code == Md5PathRefusal::NotSupported)
        std::fprintf(stderr, "dovrex-cli: DOVREX_MD5=%s: this processor cannot run that MD5 path\n",
                     chosen.Error().asked.c_str());
    else
        std::fprintf(stderr, "dovrex-cli: DOVREX_MD5=%s: unknown MD5 path (openssl, avx2 or avx512)\n",
                     chosen.Error().asked.c_str());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    // The QCoreApplication is created before any command runs.
    QCoreApplication app(argc, argv);
    IgnoreFileSizeSignal();
    IgnoreBrokenPipeSignal();
    // With no command at all, the usage goes to standard error and the run ends with 2, without
    // going through Finish.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return Finish("", 0);
    }
    // The MD5 path is checked after help, so --help still works with a bad DOVREX_MD5, but before
    // --version and every command.
    if (RefusedMd5Path())
        return 2;
    if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
        const Md5Path md5 = ActiveMd5Path();
        // A single lane reads "1 message at a time"; more lanes read, for example, "8 messages at
        // once".
        std::printf("dovrex-cli %s\nMD5: %s, %d %s\n", DOVREX_VERSION, Md5PathName(md5), Md5PathLanes(md5),
                    Md5PathLanes(md5) == 1 ? "message at a time" : "messages at once");
        return Finish("", 0);
    }
    for (const auto& c : kSubcommands) {
        if (std::strcmp(argv[1], c.name) == 0)
            return Finish(c.name, c.run(argc - 1, argv + 1));
    }
    // An unknown command is reported with the usage on standard error and ends with 2.
    std::fprintf(stderr, "dovrex-cli: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
