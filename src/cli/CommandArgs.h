#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/AppState.h"

// The options one subcommand knows; "-h" and "--help" are known to all. An option given by its
// short letter is kept under its long name. A name of one dash and one letter ("-j") declares a
// letter that stands for different long options by context: the command resolves it (see
// ResolveShortOption).
struct KnownOption {
    const char* name;    // "--base"
    bool takesValue;     // "--base FOLDER" or "--base=FOLDER"
    char shortName = 0;  // 'q' for "-q"; 0 when there is none
    // "--site [URL]": the value may be left out; the next word is taken only when it does not
    // look like an option, so "--site --crawl" is two options.
    bool valueOptional = false;
};

struct CommandArgs {
    std::map<std::string, std::string> options;  // given options; flags map to ""
    std::vector<std::string> operands;           // the rest, in order
    bool help = false;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Value(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

// Splits a subcommand's arguments (argv[0] is the subcommand's name) as getopt_long does, without
// reordering argv: options may stand before or after operands until "--"; a lone "-" is an
// operand; short options bundle ("-qj4" is "-q -j 4"), and a short option's value follows it in
// the same word ("-j4") or the next ("-j 4"); a long option's value follows "=" or is the next
// word, unless the value is optional and the next word looks like an option (a dash and more)
// or there is none: the value is empty then. Returns the reason the arguments are wrong (an unknown option, a
// missing value, an option given twice), or empty.
std::string ParseCommandArgs(int argc, char** argv, std::span<const KnownOption> known, CommandArgs& args);
inline std::string ParseCommandArgs(int argc, char** argv, std::initializer_list<KnownOption> known,
                                    CommandArgs& args) {
    return ParseCommandArgs(argc, argv, std::span<const KnownOption>(known.begin(), known.size()), args);
}

// Moves a context-dependent short option (such as "-j") to the long option it stands for here;
// returns the reason when that long option was given too, empty otherwise.
std::string ResolveShortOption(CommandArgs& args, const std::string& shortName, const std::string& longName);

// A path as the program keeps paths: absolute (a relative one is taken from the current folder),
// with "." and ".." resolved by name, so symbolic links on the way are kept. Empty stays empty.
std::string AbsolutePath(const std::string& path);

// The value of --threads: a whole number from 1 to 1024, or nullopt (with the reason in problem).
std::optional<int> ParseThreads(const std::string& value, std::string& problem);

// The digest threads from --threads (one per processor without it) in threads; returns the
// reason when the value is not valid, empty otherwise.
std::string ThreadsOption(const CommandArgs& args, int& threads);

// --log FILE: its absolute path in state.LogPath (untouched without the option); returns the
// reason when FILE is empty or names a folder, empty otherwise.
std::string LogOption(const CommandArgs& args, AppState& state);

// -j N, which stands here for jobsOption ("--threads", or "--jobs" of a web scan), then the
// digest threads as ThreadsOption reads them; returns the reason either is wrong, empty otherwise.
std::string JobsAndThreadsOption(CommandArgs& args, const std::string& jobsOption, int& threads);

// --log FILE gives no place for the log when there is no working folder either: returns the
// reason then, empty otherwise.
std::string NoPlaceForLog(const AppState& state);

// A folder, or a link to one.
bool IsFolder(const std::string& path);

// An option that names a folder ("--base FOLDER"): its absolute path in folder (empty without
// the option); returns the reason when it names no folder ("FOLDER: not a folder"), empty
// otherwise.
std::string FolderOption(const CommandArgs& args, const std::string& name, std::string& folder);

// The one line a refused or failed command writes on standard error after its name, given as
// the prefix "dovrex-cli COMMAND: "; both return the exit status 2. A usage error also points to
// the command's help: "dovrex-cli scan: give one FLS file (see 'dovrex-cli scan --help')".
int UsageError(const std::string& name, const std::string& problem);
int CommandFailure(const std::string& name, const std::string& problem);
