/*
 * Runs the history command: it opens the journal kept beside FILE.fls for reading and prints its
 * history entries as text lines or JSON objects. The entries can be narrowed to one ITEM and to a
 * start time given by --since. A journal that does not exist gets its own message saying that a
 * scan that accepts makes one; other journal errors, on opening or on reading the history, go
 * through JournalErrorText. Each failure ends through CommandFailure, and a run that prints exits
 * 0, even when nothing matched.
 */
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/JsonLines.h"
#include "cli/OptionTable.h"
#include "cli/StandardOutput.h"
#include "fls/HistoryText.h"
#include "fls/ListJournal.h"

namespace {
constexpr const char* kName = "dovrex-cli history: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli history [--since DATE] [--json] FILE.fls [ITEM]\n"
                 "\n"
                 "Prints the findings that the scans of FILE.fls kept in its journal FILE.fls.journal,\n"
                 "oldest first, one a line: the time (UTC), the kind, the row's item as the list holds\n"
                 "it and what changed:\n"
                 "  2026-12-14T01:48:11Z changed: /data/a.txt (size 12 -> 14)\n"
                 "  2026-12-14T01:48:11Z changed: /data/b (mode 0755 -> 4755)\n"
                 "  2026-12-14T01:48:11Z error: /data/c.txt (no such file)\n"
                 "With ITEM, only that row's. Every scan that accepts its values adds its findings,\n"
                 "and drops those older than a year unless told otherwise (see 'dovrex-cli scan --help').\n"
                 "\n"
                 "options:\n"
                 "%s"
                 "\n"
                 "Exit status: 0 printed (also when there was nothing to print); 2 failed: FILE.fls has\n"
                 "no journal, or it cannot be read, with the cause on standard error.\n",
                 OptionsHelp(CliCommand::History).c_str());
}

// YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, in UTC.
bool ParseDate(const std::string& text, std::int64_t& seconds) {
    // The form with a time is tried first; each try must use up the whole text, so a date with a
    // partial time fails both. parts is reset before the second try because the first may have
    // filled some fields already. timegm reads the fields as UTC, so a date alone gives midnight
    // UTC of that day.
    std::tm parts{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
    if (end == nullptr || *end != '\0') {
        parts = {};
        end = strptime(text.c_str(), "%Y-%m-%d", &parts);
        if (end == nullptr || *end != '\0')
            return false;
    }
    seconds = static_cast<std::int64_t>(timegm(&parts));
    return true;
}

// JSON holds the fields one by one, the time as HistoryTime formats it; text uses HistoryLine's
// single line.
void PrintEntry(const HistoryEntry& entry, bool json) {
    if (json) {
        QJsonObject object;
        object.insert("time", QString::fromStdString(HistoryTime(entry.time)));
        object.insert("kind", TextValue(entry.kind));
        PutName(object, "item", entry.item);
        object.insert("old", TextValue(entry.oldValue));
        object.insert("new", TextValue(entry.newValue));
        object.insert("cause", TextValue(entry.cause));
        PrintJsonLine(object);
        return;
    }
    std::printf("%s\n", HistoryLine(entry).c_str());
}
}  // namespace

int RunHistory(int argc, char** argv) {
    CommandArgs args;
    if (const std::optional<int> status =
            StartCommand({CliCommand::History, kName, PrintHelp,
                          OperandCount::Between(1, 2, "give FILE.fls and at most one ITEM")},
                         argc, argv, args))
        return *status;
    // Stays 0 when --since is not given and is passed to History as it is.
    std::int64_t since = 0;
    if (args.Has("--since") && !ParseDate(args.Value("--since"), since))
        return UsageError(kName, "--since takes YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS");
    // The journal's path comes from the absolute list path, so a relative FILE.fls still finds it.
    const std::string path = ListJournal::PathFor(AbsolutePath(args.operands[0]));
    auto journal = ListJournal::Open(path, JournalAccess::Read);
    if (!journal) {
        // A missing journal is told apart from other errors, because a list that was never scanned
        // with acceptance has none.
        if (journal.Error().code == JournalErrorCode::Missing)
            return CommandFailure(kName, PrintablePath(args.operands[0]) + ": has no journal (" +
                                             PrintablePath(path) + "); a scan that accepts makes one");
        return CommandFailure(kName, JournalErrorText(PrintablePath(path), journal.Error()));
    }
    const auto entries =
        (*journal)->History(args.operands.size() == 2 ? args.operands[1] : std::string(), since);
    if (!entries)
        return CommandFailure(kName, JournalErrorText(PrintablePath(path), entries.Error()));
    for (const HistoryEntry& entry : *entries)
        PrintEntry(entry, args.Has("--json"));
    // Standard output is flushed before returning 0.
    FlushStandardOutput();
    return 0;
}
