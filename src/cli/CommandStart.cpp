/*
 * Runs the steps every command shares before its own work, in a fixed order: the words are parsed,
 * then the help is given, then the operand count is checked. Because help comes before the count,
 * a command asked for help answers even when its operands are wrong. The overload for repeated
 * options takes those out first and parses only the words that remain.
 */
#include "cli/CommandStart.h"

#include "base/WorkFolder.h"

std::optional<int> StartCommand(const CommandStart& start, int argc, char** argv, CommandArgs& args) {
    if (const std::string problem = ParseCommandArgs(argc, argv, KnownOptionsOf(start.command), args);
        !problem.empty())
        return UsageError(start.name, problem);
    if (args.help || (start.asksHelp != nullptr && start.asksHelp(args))) {
        start.printHelp(stdout);
        return 0;
    }
    const std::size_t count = args.operands.size();
    // Both bounds are inclusive. OperandCount::Exactly(1, ...) gives least 1 and most 1, so zero
    // operands or two operands both end in the usage error.
    if (count < start.operands.least || count > start.operands.most)
        return UsageError(start.name, start.operands.usage);
    return std::nullopt;
}

std::optional<int> StartCommand(const CommandStart& start, int argc, char** argv, RepeatedOptions& repeated,
                                CommandArgs& args) {
    repeated = TakeRepeatedOptions(argc, argv, RepeatableOptionsOf(start.command));
    if (!repeated.problem.empty())
        return UsageError(start.name, repeated.problem);
    // Only the words left after the repeated options were taken out reach the table parse.
    return StartCommand(start, repeated.RestCount(), repeated.RestArgs(), args);
}

std::string WorkFolderForHelp() {
    const std::string folder = DefaultWorkFolder();
    return folder.empty() ? "(unknown: the Documents folder cannot be found)" : folder;
}
