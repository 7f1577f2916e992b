/*
 * Runs `sign`. StartCommand parses the arguments against the sign option table and requires
 * exactly one FLS operand. SignListFor then writes the signature with the key given by --key, and
 * on success the signature's path is printed.
 */
#include <cstdio>
#include <string>

#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/OptionTable.h"
#include "cli/SignatureCheck.h"

namespace {
constexpr const char* kName = "dovrex-cli sign: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli sign --key PRIVATE.pem FILE.fls\n"
                 "\n"
                 "Signs the FLS file FILE.fls with the Ed25519 private key PRIVATE.pem (see 'keygen')\n"
                 "and writes the signature to FILE.fls.sig, replacing the last one. A check given the\n"
                 "public key (see 'scan') then refuses the list once anyone changes it without\n"
                 "signing it again.\n"
                 "\n"
                 "options:\n"
                 "%s"
                 "\n"
                 "Prints the signature's path. Exit status: 0 signed; 2 failed: the key or the list\n"
                 "cannot be read, or the signature cannot be written (the last one is left as it was).\n",
                 OptionsHelp(CliCommand::Sign).c_str());
}
}  // namespace

int RunSign(int argc, char** argv) {
    CommandArgs args;
    // A value here means the command ends now: help was printed or the arguments were wrong.
    if (const std::optional<int> status =
            StartCommand({CliCommand::Sign, kName, PrintHelp, OperandCount::Exactly(1, "give one FLS file")},
                         argc, argv, args))
        return *status;
    // --key is the only thing that cannot be left out, so its absence is reported as a usage
    // error.
    if (!args.Has("--key"))
        return UsageError(kName, "give the private key with --key PRIVATE.pem");
    const std::string fls = AbsolutePath(args.operands[0]);
    // The key and list paths are made absolute first, so the path printed after signing is
    // absolute too. A nonzero status has already been reported by SignListFor.
    if (const int status = SignListFor(kName, AbsolutePath(args.Value("--key")), fls); status != 0)
        return status;
    std::printf("Signed: %s\n", PrintablePath(SignaturePath(fls)).c_str());
    return 0;
}
