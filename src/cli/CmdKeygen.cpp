/*
 * Makes a signing key pair in one folder. StartCommand parses the arguments and needs exactly one
 * FOLDER operand. That operand is made absolute and must be an existing folder. MakeSigningKeys
 * then writes the pair into it, and SigningKeysIn gives the two paths that are printed. Each
 * refusal goes through CommandFailure with the command's prefix.
 */
#include <cstdio>
#include <string>

#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/OptionTable.h"
#include "fls/ListSignature.h"

namespace {
constexpr const char* kName = "dovrex-cli keygen: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli keygen FOLDER\n"
                 "\n"
                 "Makes a new Ed25519 key pair for signing lists: FOLDER/dovrex-sign.key, the private\n"
                 "key (mode 0600), and FOLDER/dovrex-sign.pub, the public key. Neither file is ever\n"
                 "overwritten. Keep the private key off the host whose files the lists watch: 'sign'\n"
                 "and 'update' sign with it; a check needs the public one alone.\n"
                 "\n"
                 "options:\n"
                 "%s"
                 "\n"
                 "Prints the two files' paths. Exit status: 0 made; 2 failed, nothing left behind.\n",
                 OptionsHelp(CliCommand::Keygen).c_str());
}
}  // namespace

int RunKeygen(int argc, char** argv) {
    CommandArgs args;
    // When StartCommand gives a status, the run ends with it unchanged; otherwise args holds the
    // single FOLDER operand.
    if (const std::optional<int> status =
            StartCommand({CliCommand::Keygen, kName, PrintHelp, OperandCount::Exactly(1, "give one FOLDER")},
                         argc, argv, args))
        return *status;
    const std::string folder = AbsolutePath(args.operands[0]);
    // The message names the operand as typed, not its absolute form.
    if (!IsFolder(folder))
        return CommandFailure(kName, PrintablePath(args.operands[0]) + ": not a folder");
    // The error's cause is printed through PrintablePath, so it is escaped as a path is.
    if (const SignatureResult made = MakeSigningKeys(folder); !made)
        return CommandFailure(kName, PrintablePath(made.Error().cause));
    // The printed paths come from the folder again, not from MakeSigningKeys' result.
    const SigningKeyFiles files = SigningKeysIn(folder);
    std::printf("Private key: %s\nPublic key: %s\n", PrintablePath(files.privateKey).c_str(),
                PrintablePath(files.publicKey).c_str());
    return 0;
}
