/*
 * Lists or edits the exclusion rules kept in a local FLS list and, with --apply, drops the rows
 * those rules exclude. RunRules takes the list lock before reading whenever the list may change,
 * reads the table and refuses non-local types. It then either prints the rules or applies the
 * --add/--remove sequence through ChangeRules. DropExcludedRows clears the excluded items in the
 * table and returns them, so that the same write can record them in the list's journal.
 * WriteFlsInStep then writes the list and the journal together. When the rules are unchanged and
 * no row is dropped, nothing is rewritten, but the summary lines are still printed.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/ExcludeOptions.h"
#include "cli/ListLockOption.h"
#include "cli/OptionTable.h"
#include "cli/StandardOutput.h"
#include "fls/FlsFile.h"
#include "fls/ListJournalEdit.h"
#include "local/ExcludeRules.h"
#include "local/RulePaths.h"

namespace {
constexpr const char* kName = "dovrex-cli rules: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli rules [--add PATTERN]... [--remove PATTERN]... [--apply] [--wait SECONDS]\n"
        "                        FILE.fls\n"
        "\n"
        "Prints or changes the exclusion rules a local FLS file (type 2 or 3) keeps: the\n"
        "patterns 'create' stored, which 'new', a scan and the window apply when they look\n"
        "for new files. Without an option, prints them one a line.\n"
        "Changing them keeps every row and its values: the list's baseline is not lost.\n"
        "\n"
        "options:\n"
        "%s"
        "\n"
        "The options are applied in the order given, and the file is rewritten at once, as a\n"
        "whole, or not at all. The rules are matched against each row's path below the folder\n"
        "the list was made from, which the list keeps with its rules; a list made without\n"
        "rules takes a type 3 row as it stands and a type 2 row below the folder all its\n"
        "rows share.\n"
        "Exit status: 0 done; 2 failed or refused (FILE.fls left as it was), or standard\n"
        "output could not be written.\n",
        OptionsHelp(CliCommand::Rules).c_str());
}

// Applies --add and --remove in order; returns why one cannot be applied, or empty.
std::string ChangeRules(const RepeatedOptions& changes, std::vector<std::string>& rules) {
    // The options are walked in command-line order, so "--add x --remove x" ends without x, while
    // "--remove x --add x" fails when x was not already there. The first problem stops the walk,
    // and the caller then discards the partly changed vector.
    for (const auto& [name, pattern] : changes.given) {
        // Adding a rule that is already present does nothing, so the vector never holds
        // duplicates.
        if (name == "--add") {
            if (std::string problem = ExcludePatternProblem(pattern); !problem.empty())
                return problem;
            if (std::find(rules.begin(), rules.end(), pattern) == rules.end())
                rules.push_back(pattern);
            continue;
        }
        // Any option other than --add is treated as a removal. std::erase removes every equal
        // entry, and a count of 0 makes the removal an error.
        const auto removed = std::erase(rules, pattern);
        if (removed == 0)
            return "no rule '" + PrintablePath(pattern) + "' to remove";
    }
    return {};
}

// Clears the items of the rows the rules exclude (the writer skips them); gives the items cleared.
std::vector<std::string> DropExcludedRows(FlsTable& table, int rows) {
    // With no rules nothing can be excluded, so the table is left untouched and nothing goes to
    // the journal.
    const ExcludeRules rules(table.Settings.ExcludeRules());
    if (rules.Empty())
        return {};
    const RulePaths paths(table, rows);
    std::vector<std::string> dropped;
    for (int i = 0; i < rows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        // Comment rows are never dropped.
        if (IsCommentItem(table.Item[r]))
            continue;
        // A row whose item is not below the list's folder gives no relative path and is kept.
        const std::optional<std::string> rel = paths.Below(std::string(table.Item[r]));
        if (rel && rules.ExcludesFile(*rel)) {
            dropped.emplace_back(table.Item[r]);
            // Clearing the item is what removes the row, since the writer skips it; the row count
            // passed to the writer stays the same.
            table.Item.Set(r, {});
        }
    }
    return dropped;
}
}  // namespace

int RunRules(int argc, char** argv) {
    RepeatedOptions changes;
    CommandArgs args;
    if (const std::optional<int> status =
            StartCommand({CliCommand::Rules, kName, PrintHelp, OperandCount::Exactly(1, "give one FLS file")},
                         argc, argv, changes, args))
        return *status;
    const std::string fls = AbsolutePath(args.operands[0]);
    std::chrono::milliseconds wait{0};
    if (const std::string waitProblem = WaitOption(args, wait); !waitProblem.empty())
        return UsageError(kName, waitProblem);
    // A change holds the list from before it is read until it is written.
    std::optional<FlsLock> lock;
    // Only a change or --apply writes the list, so only then is the lock taken. A plain listing
    // reads without the lock, which is why --wait alone is refused.
    if (!changes.given.empty() || args.Has("--apply")) {
        int lockStatus = 0;
        lock = LockListForCommand(kName, fls, wait, lockStatus);
        if (!lock)
            return lockStatus;
    } else if (args.Has("--wait")) {
        return UsageError(kName,
                          "--wait needs --add, --remove or --apply: without them FILE.fls is only read");
    }

    FlsTable table;
    const FlsResult read = ReadFls(table, fls, 0, kTypedFile, TableColumns::WithoutCopies);
    if (!read)
        return CommandFailure(kName, PrintablePath(args.operands[0]) + ": " + read.Error().cause);
    if (!IsLocalType(table.FlsType))
        return CommandFailure(kName, PrintablePath(args.operands[0]) +
                                         ": exclusion rules are kept by local lists (types 2 and 3) only");
    const int rows = *read;

    const bool apply = args.Has("--apply");
    if (changes.given.empty() && !apply) {
        // With no option the stored rules are printed one per line, and nothing else happens.
        for (const std::string& rule : table.Settings.ExcludeRules())
            std::printf("%s\n", PrintablePath(rule).c_str());
        return 0;
    }
    std::vector<std::string> rules = table.Settings.ExcludeRules();
    if (const std::string problem = ChangeRules(changes, rules); !problem.empty())
        return CommandFailure(kName, problem + "; " + PrintablePath(args.operands[0]) + " left as it was");
    // Compared before SetExcludeRules overwrites the old rules; an --add of a rule already present
    // leaves changed false.
    const bool changed = rules != table.Settings.ExcludeRules();
    table.Settings.SetExcludeRules(rules);
    const std::vector<std::string> droppedItems =
        apply ? DropExcludedRows(table, rows) : std::vector<std::string>();
    const auto dropped = static_cast<int>(droppedItems.size());
    if (changed || dropped > 0) {
        // The dropped rows leave the journal in the same step as the list.
        ListJournalEdit journal;
        // The journal is opened only when rows are dropped. If it cannot be opened, the command
        // fails before the list is written.
        if (dropped > 0) {
            if (const auto opened = journal.Open(fls); !opened)
                return CommandFailure(kName, JournalErrorText(journal.Path(), opened.Error()) + "; " +
                                                 PrintablePath(args.operands[0]) + " left as it was");
            for (const std::string& item : droppedItems)
                journal.Dropped(item, "excluded by the rules");
        }
        const InStepOutcome written = WriteFlsInStep(table, rows, fls, false, journal);
        // A journal that cannot be written leaves the list as it was, because both go in one step;
        // any other failure is reported as a failure to write the list.
        if (written.code == InStepCode::JournalNotWritten)
            return CommandFailure(kName,
                                  written.cause + "; " + PrintablePath(args.operands[0]) + " left as it was");
        if (!written)
            return CommandFailure(kName, "cannot write " + PrintablePath(fls) + ": " + written.cause);
    }
    // Printed also when nothing changed, for example "2 rules kept in list.fls.".
    std::printf("%zu %s kept in %s.\n", rules.size(), rules.size() == 1 ? "rule" : "rules",
                PrintablePath(args.operands[0]).c_str());
    if (apply)
        std::printf("%d %s dropped: the rules exclude their files.\n", dropped,
                    dropped == 1 ? "row" : "rows");
    return 0;
}
