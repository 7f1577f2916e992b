// The option table and what is made of it: the --help lines' layout, the bash completion, and the
// check that the manual page describes each command's options as the table declares them.
#include <gtest/gtest.h>

#include <QProcess>
#include <string>
#include <vector>

#include "cli/CompletionScript.h"
#include "cli/ManualOptions.h"
#include "cli/OptionTable.h"
#include "support/TempDir.h"

namespace {
const std::string kManualPage = DOVREX_SOURCE_DIR "/packaging/dovrex-cli.1.in";
const std::string kCompletion = DOVREX_SOURCE_DIR "/packaging/dovrex-cli.bash-completion.in";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
}  // namespace

TEST(OptionTableTest, HelpLinesStartAtTheCommandsColumnOrWhereTheOptionLeavesRoom) {
    const std::string scan = OptionsHelp(CliCommand::Scan);
    const char* expected[] = {
        // Fits before the column.
        "  --base FOLDER  the folder the rows of a type 3 file are below; needed for type 3,\n"
        "                 not used for type 2.",
        // Too wide: the explanation starts on the next line.
        "  --new-files FOLDER\n                 after the scan, list the files below FOLDER",
        // Too wide, and beside it.
        "  --text-sizes-off  web: report 0 for text files",
        // The column widened to one blank after the option, for every line.
        "  -j, --threads N digest up to N files, or N blocks of a large file, at once\n"
        "                  (default: one per processor)",
        "  -j, --jobs N   web: requests in flight at once",
        "  -h, --help     show this text\n  --             take every further argument as FILE.fls\n",
    };
    for (const char* lines : expected)
        EXPECT_NE(scan.find(lines), std::string::npos) << lines << "\n---\n" << scan;
    // The same option keeps its own column in each command.
    EXPECT_NE(OptionsHelp(CliCommand::Rules).find("  --wait SECONDS    while another process"),
              std::string::npos);
    EXPECT_NE(OptionsHelp(CliCommand::New).find("  --wait SECONDS while another process"), std::string::npos);
}

TEST(OptionTableTest, ALetterReadByContextIsAnOptionOfItsOwn) {
    const auto letterOf = [](CliCommand command, const std::string& name) {
        for (const KnownOption& known : KnownOptionsOf(command)) {
            if (known.name == name)
                return known.shortName;
        }
        return '?';
    };
    // scan resolves -j to --jobs or --threads by the list's type; create to --threads, with the
    // message that names -j when both are given. dvxn reads -j as --threads directly.
    EXPECT_EQ(letterOf(CliCommand::Scan, "-j"), 'j');
    EXPECT_EQ(letterOf(CliCommand::Scan, "--jobs"), 0);
    EXPECT_EQ(letterOf(CliCommand::Scan, "--threads"), 0);
    EXPECT_EQ(letterOf(CliCommand::Create, "-j"), 'j');
    EXPECT_EQ(letterOf(CliCommand::Dvxn, "--threads"), 'j');
    EXPECT_EQ(letterOf(CliCommand::Dvxn, "-j"), '?');
    // Repeatable options are taken out before the parser runs; --help and "--" it knows itself.
    EXPECT_EQ(letterOf(CliCommand::Create, "--exclude"), '?');
    EXPECT_EQ(letterOf(CliCommand::Scan, "--help"), '?');
    const std::vector<const char*> repeatable = RepeatableOptionsOf(CliCommand::Rules);
    EXPECT_EQ(std::vector<std::string>(repeatable.begin(), repeatable.end()),
              (std::vector<std::string>{"--add", "--remove"}));
}

TEST(OptionTableTest, TheManualPageDescribesTheTablesOptions) {
    const std::string page = TempDir::Read(kManualPage);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(Joined(ManualOptionDrift(page)), "");
}

TEST(OptionTableTest, EachDriftOfTheManualPageIsNamed) {
    const std::string page = TempDir::Read(kManualPage);
    struct Case {
        const char* what;
        std::string page;
        std::string drift;
    };
    const Case cases[] = {
        {"another value name", Replaced(page, ".BI \\-\\-base \" FOLDER\"", ".BI \\-\\-base \" DIR\""),
         "scan: the manual page describes --base DIR, the table --base FOLDER\n"},
        {"a short letter lost", Replaced(page, ".B \\-\\-type1\n", ".B \\-\\-type1\n.TQ\n.B \\-t\n"),
         "links: the manual page describes --type1 (-t), the table --type1\n"},
        {"an option left out", Replaced(page, ".TP\n.B \\-\\-apply\n", ".PP\n"),
         "rules: the manual page does not describe --apply\n"},
        {"an option the command does not take", Replaced(page, ".B \\-\\-zero\n", ".B \\-\\-zeros\n"),
         "show: the manual page does not describe --zero\n"
         "show: the manual page describes --zeros, which the table does not give it\n"},
        {"a flag described with a value", Replaced(page, ".B \\-\\-apply\n", ".BI \\-\\-apply \" N\"\n"),
         "rules: the manual page describes --apply N, the table --apply\n"},
        {"the synopsis without an option", Replaced(page, ".RB [ \\-\\-apply ]\n", ""),
         "rules: the synopsis does not name --apply\n"},
        {"a command without a subsection", Replaced(page, ".SS dvxn\n", ".SS dvxn2\n"),
         "dvxn: no subsection under COMMANDS\n"
         "dvxn2: a subsection with options for a command the table does not know\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(ManualOptionDrift(c.page)), c.drift) << c.what;
}

TEST(OptionTableTest, TheCompletionTellsAValueFromAFlagByCommand) {
    TempDir dir;
    const std::string script = dir.Write("completion", CompletionScript(TempDir::Read(kCompletion)));
    dir.Write("work/folder one/x", "");
    dir.Write("work/list.fls", "");
    // The sorted completions of a command line whose last word is the one being completed.
    const auto complete = [&](const QStringList& words) {
        QProcess bash;
        bash.setWorkingDirectory(QString::fromStdString(dir.File("work")));
        bash.start("bash", QStringList{"--norc", "--noprofile", "-c",
                                       "source \"$1\" || exit 1; shift\n"
                                       "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                       "_dovrex_cli dovrex-cli\n"
                                       "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd' '",
                                       "_", QString::fromStdString(script)} +
                               words);
        EXPECT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        return bash.readAllStandardOutput().trimmed().toStdString();
    };
    EXPECT_EQ(complete({"dovrex-cli", "sc"}), "scan");
    EXPECT_EQ(complete({"dovrex-cli", "scan", "--base", ""}), "folder one");
    EXPECT_EQ(complete({"dovrex-cli", "scan", "--base", "=", ""}), "folder one");
    EXPECT_EQ(complete({"dovrex-cli", "scan", "--log", "l"}), "list.fls");
    EXPECT_EQ(complete({"dovrex-cli", "scan", "--wait", "--"}), "");
    EXPECT_EQ(complete({"dovrex-cli", "scan", "--quick", "--q"}), "--quick --quiet");
    // rules --add takes a pattern; new --add is a flag, after which options complete.
    EXPECT_EQ(complete({"dovrex-cli", "rules", "--add", "--a"}), "");
    EXPECT_EQ(complete({"dovrex-cli", "new", "--add", "--a"}), "--add");
    EXPECT_EQ(complete({"dovrex-cli", "dvxn", "--"}), "--help --json --threads");
}
