/*
 * Runs the dvxn command: for each file operand, in the order given, it prints the size, the DVXN
 * and the path as a text line or a JSON object, followed in JSON by a summary of counts. Files are
 * digested through an OrderedDigests over a pool of the chosen number of threads, while "-" is
 * left out of the pool and standard input is read with ComputeStreamDvxn when its turn comes. A
 * file without a DVXN prints "ERROR", its cause goes to standard error, and it is counted toward
 * exit status 1.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/SystemErrorText.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/JsonLines.h"
#include "cli/OptionTable.h"
#include "cli/StreamDvxn.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/FileFault.h"
#include "local/OrderedDigests.h"

namespace {
constexpr const char* kName = "dovrex-cli dvxn: ";

void PrintDvxnUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli dvxn [--threads N] [--json] [--] FILE...\n"
                 "\n"
                 "Prints one line per file: its size in bytes, its DVXN and its path, separated by\n"
                 "blanks; FILE \"-\" is standard input. The DVXN reads \"ERROR\" when none can be made:\n"
                 "the file is missing, unreadable or not a regular file; the cause then goes to\n"
                 "standard error. As md5sum does, a path holding a line break or a backslash is\n"
                 "printed with \"\\n\" and \"\\\\\" and its line begins with a backslash.\n"
                 "Exit status: 0 every file measured; 1 some could not be; 2 bad arguments, or\n"
                 "standard output could not be written.\n"
                 "\n"
                 "options:\n"
                 "%s",
                 OptionsHelp(CliCommand::Dvxn).c_str());
}

// The operand that names standard input rather than a file.
constexpr const char* kStandardInput = "-";

// --json: one object per file, then the summary.
void PrintJson(const std::string& size, const std::string& dvxn, const std::string& path,
               const std::string& cause) {
    // kind is "error" exactly when a cause is given; the other fields are filled the same way for
    // both kinds.
    QJsonObject object;
    object.insert("kind", cause.empty() ? "measured" : "error");
    PutName(object, "path", path);
    // An error's size is passed as empty text to SizeValue instead of the measured number.
    object.insert("size", SizeValue(cause.empty() ? size : std::string()));
    object.insert("dvxn", DvxnValue(dvxn));
    // cause is JSON null for a measured file, not an empty string.
    object.insert("cause", cause.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(TextValue(cause)));
    PrintJsonLine(object);
}

void PrintLine(bool json, const std::string& size, const std::string& dvxn, const std::string& path,
               const std::string& cause) {
    if (json)
        return PrintJson(size, dvxn, path, cause);
    // A leading backslash marks a line whose path was escaped, as md5sum does.
    const PrintedPath printed = EscapePath(path);
    std::printf("%s%s %s %s\n", printed.escaped ? "\\" : "", size.c_str(), dvxn.c_str(),
                printed.text.c_str());
}

void PrintFailure(const std::string& path, const std::string& cause) {
    // "-" is named "standard input" in the error line; other paths are written through
    // PrintablePath.
    std::fprintf(stderr, "%s%s: %s\n", kName,
                 path == kStandardInput ? "standard input" : PrintablePath(path).c_str(), cause.c_str());
}

}  // namespace

int RunDvxn(int argc, char** argv) {
    CommandArgs args;
    if (const std::optional<int> status =
            StartCommand({CliCommand::Dvxn, kName, PrintDvxnUsage}, argc, argv, args))
        return *status;
    int threads = 1;
    if (const std::string threadsProblem = ThreadsOption(args, threads); !threadsProblem.empty())
        return UsageError(kName, threadsProblem);
    const bool json = args.Has("--json");
    const std::vector<std::string>& files = args.operands;
    // At least one operand is needed; "-" alone counts.
    if (files.empty())
        return UsageError(kName, "no file given");
    int failed = 0;
    {
        // Several files are digested at once and printed in the order given; standard input is
        // read when its turn comes.
        const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
        // The callback gives each row's path to digest; nullopt for "-" keeps standard input out
        // of the pool, so it is read only once, in its own turn.
        OrderedDigests measured(RunContext{nullptr, pool.get()}, static_cast<int>(files.size()),
                                [&files](int row) -> std::optional<std::string> {
                                    const std::string& file = files[static_cast<std::size_t>(row)];
                                    if (file == kStandardInput)
                                        return std::nullopt;
                                    return file;
                                });
        // Rows are printed in operand order, so a slow file holds back the lines after it even
        // when later ones are done.
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i] == kStandardInput) {
                // Standard input is read on this thread, and its size is printed as read even when
                // the DVXN is empty.
                const StreamDvxnResult read = ComputeStreamDvxn(STDIN_FILENO);
                PrintLine(json, std::to_string(read.size), read.dvxn.empty() ? "ERROR" : read.dvxn, files[i],
                          read.dvxn.empty() ? SystemErrorText(read.error) : std::string());
                if (read.dvxn.empty()) {
                    ++failed;
                    PrintFailure(files[i], SystemErrorText(read.error));
                }
                continue;
            }
            // Dvxn and Fault take no row; they are read right after Size for row i, in this order,
            // for each file row.
            const std::string size = measured.Size(static_cast<int>(i));
            const std::string dvxn = measured.Dvxn(nullptr);
            const FileFault fault = measured.Fault();
            // An empty DVXN prints "ERROR" and takes its cause from the file fault.
            PrintLine(json, size, dvxn.empty() ? "ERROR" : dvxn, files[i],
                      dvxn.empty() ? FileFaultText(fault) : std::string());
            if (dvxn.empty()) {
                ++failed;
                PrintFailure(files[i], FileFaultText(fault));
            }
        }
    }
    // After the block, so the pool is already destroyed.
    ReleaseDigestProvider();
    const int status = failed > 0 ? 1 : 0;
    if (!json)
        return status;
    QJsonObject counts;
    // measured counts every operand that did not fail, standard input included.
    counts.insert("measured", static_cast<int>(files.size()) - failed);
    counts.insert("error", failed);
    QJsonObject summary;
    summary.insert("counts", counts);
    return PrintJsonSummary("dvxn", status, summary);
}
