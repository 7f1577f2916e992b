/*
 * Runs the `show` subcommand. It parses its own arguments, then has MainPanelCore analyse the FLS
 * file through a BatchHost and a CliWindow, which fill a MainPanelModel and state.table. From
 * these it prints one of four answers: the facts with the integrity line, the list's walk rules,
 * the rows of one report, or the JSON Lines that PrintShowJson writes. At most one report option
 * or --rules, and exactly one file, may be given.
 */
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/AppState.h"
#include "cli/BatchHost.h"
#include "cli/Commands.h"
#include "cli/EscapedPath.h"
#include "cli/OptionTable.h"
#include "cli/ShowJson.h"
#include "fls/MainPanelCore.h"
#include "fls/MainPanelModel.h"
#include "fls/MainWindowLink.h"
#include "fls/ShowReport.h"

namespace {
// Answers the window's questions for a run with no window: the Main panel counts as visible, and
// requests for the action panel or the scan view buttons do nothing.
class CliWindow : public MainWindowLink {
public:
    bool MainPanelVisible() const override { return true; }
    void ShowActionPanel(int) override {}
    void DisableScanViewButtons() override {}
};

struct ReportOption {
    const char* flag;
    ReportKind kind;
};

// Each flag picks one ReportKind; --rules is not a report kind and is matched on its own in
// RunShow.
constexpr ReportOption kReportOptions[] = {
    {"--differences", ReportKind::Differences}, {"--errors", ReportKind::Errors},
    {"--comments", ReportKind::Comments},       {"--zero", ReportKind::ZeroSizes},
    {"--forced", ReportKind::ForcedErrors},
};

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: dovrex-cli show [--differences | --errors | --comments | --zero | --forced | --rules]\n"
        "                       [--json] FILE.fls\n"
        "\n"
        "Analyses the FLS file as the Main panel does and prints its facts and counts.\n"
        "With a report option, prints instead the rows that report lists, one FLS row a line.\n"
        "With --rules, prints instead the choices the list keeps for its walks: \"Hidden files:\n"
        "included\" or \"Hidden files: left out\", then \"Exclude: PATTERN\" for each rule.\n"
        "--json writes JSON Lines instead: with a report option one object per row, then one\n"
        "summary object with the facts and counts (see the manual page).\n"
        "\"--\" takes the next argument as FILE.fls.\n"
        "Exit status: 0 done; 2 the file cannot be analysed, --forced on a file that is not of\n"
        "type 1, the arguments are wrong, or standard output could not be written.\n");
}

void PrintFacts(const MainPanelModel& model) {
    // Caption and fact in printing order, each printed as "caption value", so a Type fact of "2"
    // prints as "FLS type: 2".
    constexpr std::pair<const char*, MainFact> kLines[] = {
        {"Folder:", MainFact::Folder},
        {"FLS file name:", MainFact::FileName},
        {"Filesize in bytes:", MainFact::Size},
        {"Last modified:", MainFact::LastModified},
        {"FLS type:", MainFact::Type},
        {"Number of rows in a FLS file:", MainFact::Rows},
        {"Rows with errors:", MainFact::Errors},
        {"Rows with differences:", MainFact::Differences},
        {"Duplicate rows:", MainFact::Duplicates},
        {"Commented rows:", MainFact::Comments},
    };
    for (const auto& [caption, fact] : kLines)
        std::printf("%s %s\n", caption, model.Fact(fact).c_str());
    // The integrity line always comes last, after every fact.
    std::printf("Integrity check: %s\n", IntegrityText(model.IntegrityState()));
}

void PrintRules(const ListSettings& settings) {
    std::printf("Hidden files: %s\n", settings.IncludesHidden() ? "included" : "left out");
    // Exclude patterns go through PrintablePath, so they print the way the program prints paths.
    for (const std::string& rule : settings.ExcludeRules())
        std::printf("Exclude: %s\n", PrintablePath(rule).c_str());
}

// Writes the problem and then the full help to standard error; every argument error in RunShow
// ends here with status 2.
int Usage(const char* problem) {
    std::fprintf(stderr, "dovrex-cli show: %s\n", problem);
    PrintHelp(stderr);
    return 2;
}
}  // namespace

int RunShow(int argc, char** argv) {
    std::optional<ReportKind> report;
    bool rules = false;
    std::string path;
    bool json = false;
    bool optionsEnd = false;
    // The checks run in order: after "--" each word is the file; --help answers at once, unless an
    // earlier word was already refused; unknown options, a second --json, report options and the
    // path come after.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnd) {
            if (!path.empty())
                return Usage("only one FLS file at a time");
            path = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintHelp(stdout);
            return 0;
        }
        // A dash followed by more characters must be in show's option table; a lone "-" passes
        // this check and is taken as the file path.
        if (arg[0] == '-' && arg[1] != '\0' && !IsOptionOf(CliCommand::Show, arg))
            return Usage((std::string("unknown option ") + arg).c_str());
        if (std::strcmp(arg, "--json") == 0) {
            if (json)
                return Usage("option '--json' given twice");
            json = true;
            continue;
        }
        // The flags are distinct, so at most one entry matches and option stays null for --rules,
        // --json or a path.
        const ReportOption* option = nullptr;
        for (const auto& o : kReportOptions)
            if (std::strcmp(arg, o.flag) == 0)
                option = &o;
        // --rules and the report flags exclude each other, whichever comes first, so a second one
        // of any kind is refused.
        if (std::strcmp(arg, "--rules") == 0) {
            if (report || rules)
                return Usage("only one report option at a time");
            rules = true;
        } else if (option != nullptr) {
            if (report || rules)
                return Usage("only one report option at a time");
            report = option->kind;
        } else if (path.empty()) {
            path = arg;
        } else {
            return Usage("only one FLS file at a time");
        }
    }
    if (path.empty())
        return Usage("no FLS file given");

    AppState state;
    // The host carries the file path into the analysis, and its messages carry the "dovrex-cli
    // show: " prefix.
    BatchHost host(path, false);
    // The analysis tells why a file cannot be analysed; that is the one line on standard error.
    host.SetMessagePrefix("dovrex-cli show: ");
    CliWindow window;
    MainPanelModel model;
    MainPanelCore core(state, host, model, window);
    // Browse runs the analysis. Its facts and counts land in model, and the parsed list, with its
    // type and settings, lands in state.table.
    core.Browse();
    if (json) {
        // In JSON mode the summary is written even when the analysis failed; the status it is
        // handed is 2 then.
        int status = model.IntegrityState() == Integrity::SeemsOk ? 0 : 2;
        // A report the file's type cannot have is refused, with the reason, as in text.
        if (status == 0 && report == ReportKind::ForcedErrors && state.table.FlsType != 1) {
            if (const std::optional<std::string> refused = NothingToShowStatus(*report, model, 4))
                std::fprintf(stderr, "%s\n", refused->c_str());
            status = 2;
        }
        return PrintShowJson(model, state.table, report, path, status);
    }
    // The text answers need a sound analysis; the host has already written the reason to standard
    // error.
    if (model.IntegrityState() != Integrity::SeemsOk)
        return 2;
    if (rules) {
        PrintRules(state.table.Settings);
        return 0;
    }
    if (!report) {
        PrintFacts(model);
        return 0;
    }
    // A message here means the report has no rows to print. The status depends on whether it was
    // an empty report or a refused one.
    if (const std::optional<std::string> nothing = NothingToShowStatus(*report, model, state.table.FlsType)) {
        std::fprintf(stderr, "%s\n", nothing->c_str());
        // An empty report is an answer; a report the file's type cannot have is a refusal.
        return *report == ReportKind::ForcedErrors && state.table.FlsType != 1 ? 2 : 0;
    }
    // The rows come with a link's password masked; the FLS keeps it.
    for (const std::string& row : ReportRows(*report, state.table, model.RowCount))
        std::printf("%s\n", row.c_str());
    return 0;
}
