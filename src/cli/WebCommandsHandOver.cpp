// dovrex-cli: the web commands are handed over to dovrex-cli-web, which replaces this process.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/SystemErrorText.h"
#include "cli/Commands.h"
#include "cli/WebCommands.h"

namespace {
constexpr const char* kWebProgram = "dovrex-cli-web";

std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

// Beside this program in the build tree; in the installed tree, in its own folder of helper
// programs, found from this program's folder so that the whole tree may move.
std::vector<std::string> Candidates() {
    const std::string own = OwnFolder();
    if (own.empty())
        return {};
    return {own + kWebProgram, own + DOVREX_WEB_PROGRAM_DIR_FROM_BIN + "/" + kWebProgram};
}

// argv[0] is the command's name: the web program gets it and every argument after it.
int HandOver(int argc, char** argv) {
    const std::vector<std::string> candidates = Candidates();
    for (const std::string& program : candidates) {
        if (::access(program.c_str(), X_OK) != 0)
            continue;
        std::vector<char*> args;
        args.push_back(const_cast<char*>(program.c_str()));
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        std::fflush(stdout);
        std::fflush(stderr);
        ::execv(program.c_str(), args.data());
        std::fprintf(stderr, "dovrex-cli: cannot start %s: %s\n", program.c_str(),
                     SystemErrorText(errno).c_str());
        return 2;
    }
    std::string looked;
    for (const std::string& program : candidates)
        looked += (looked.empty() ? " (looked for " : " and ") + program;
    std::fprintf(stderr, "dovrex-cli: the program of the web commands, %s, is not installed%s%s\n",
                 kWebProgram, looked.c_str(), looked.empty() ? "" : ")");
    return 2;
}
}  // namespace

int RunWebScanBranch(int argc, char** argv, const CommandArgs&, AppState&) {
    return HandOver(argc, argv);
}

int RunCreateSite(int argc, char** argv) {
    return HandOver(argc, argv);
}

int RunNewSite(int argc, char** argv) {
    return HandOver(argc, argv);
}

int RunProbe(int argc, char** argv) {
    return HandOver(argc, argv);
}

int RunLinks(int argc, char** argv) {
    return HandOver(argc, argv);
}
