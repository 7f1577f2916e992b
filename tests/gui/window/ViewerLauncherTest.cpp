/*
 * Tests how ViewerLauncher chooses a way to open a file or a page. For a file it tries the desktop
 * opener first, then the editor from VISUAL or EDITOR inside a terminal emulator, and it produces
 * advice when nothing works. Most tests use FakeRunner, which answers program lookups and
 * variables from its own set and map and records each call as one line, so a test compares the
 * exact sequence of calls. RealProgramsTest uses SystemProcessRunner with shell scripts on a PATH
 * of its own, to see the arguments a real process receives. Pages have tests of their own,
 * including the xdg-mime query about the web handler.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <filesystem>
#include <map>
#include <set>

#include "base/ViewFile.h"
#include "gui/window/ProcessRunner.h"
#include "gui/window/SystemProcessRunner.h"
#include "gui/window/ViewerLauncher.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {
using Outcome = ProcessRunner::Outcome;

// Knows a set of programs and variables; records every start as "run|detach program|arg|arg...".
class FakeRunner : public ProcessRunner {
public:
    // Names that FindProgram reports as found, each under /usr/bin.
    std::set<std::string> programs;
    std::map<std::string, std::string> environment;
    // Returned by every RunBriefly call, which is how a test sets the desktop opener's result.
    Outcome desktopOutcome = Outcome::Succeeded;
    // One line per call in call order: how it ran, the program, then each argument after a "|".
    std::vector<std::string> starts;

    std::string FindProgram(const std::string& name) override {
        // An empty string means the program was not found.
        return programs.count(name) ? "/usr/bin/" + name : "";
    }
    std::string Environment(const std::string& name) override {
        const auto it = environment.find(name);
        return it == environment.end() ? "" : it->second;
    }
    // The timeout is ignored; the outcome is always desktopOutcome.
    Outcome RunBriefly(const std::string& program, const std::vector<std::string>& args, int) override {
        Record("run", program, args);
        return desktopOutcome;
    }
    bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
        Record("detach", program, args);
        // Detached starts always succeed here, so a failed Open in these tests comes only from
        // missing programs or variables.
        return true;
    }
    std::optional<std::string> mimeDefault;  // what xdg-mime prints; nothing: it failed
    std::optional<std::string> ReadOutput(const std::string& program, const std::vector<std::string>& args,
                                          int) override {
        Record("read", program, args);
        return mimeDefault;
    }

private:
    void Record(const std::string& how, const std::string& program, const std::vector<std::string>& args) {
        // For example, RunBriefly("/usr/bin/xdg-open", {"/tmp/a.txt"}) gives "run
        // /usr/bin/xdg-open|/tmp/a.txt".
        std::string line = how + " " + program;
        for (const std::string& arg : args)
            line += "|" + arg;
        starts.push_back(line);
    }
};
}  // namespace

TEST(ViewerLauncher, DesktopFirstThenVisualThenEditorInATerminal) {
    TempDir dir;
    const std::string file = dir.Write("a report.txt", "x");
    struct Case {
        const char* name;
        std::set<std::string> programs;
        std::map<std::string, std::string> environment;
        Outcome desktop;
        bool opened;
        std::vector<std::string> starts;  // with P for the file's path
    };
    // The cases show the order. xdg-open runs first when it is found. Only Failed or NotStarted
    // goes on to the editor. VISUAL wins over EDITOR unless it is blank. The editor's words are
    // split with shell-like quoting, then the terminal's own flag goes in front of them: -e for
    // x-terminal-emulator and xterm, -- for gnome-terminal.
    const Case cases[] = {
        {"desktop opens it",
         {"xdg-open", "xterm"},
         {{"EDITOR", "nano"}},
         Outcome::Succeeded,
         true,
         {"run /usr/bin/xdg-open|P"}},
        {"desktop application still open after the wait",
         {"xdg-open"},
         {},
         Outcome::StillRunning,
         true,
         {"run /usr/bin/xdg-open|P"}},
        {"no application: VISUAL, words split, in the Debian terminal",
         {"xdg-open", "x-terminal-emulator", "xterm"},
         {{"VISUAL", "vim -R"}, {"EDITOR", "nano"}},
         Outcome::Failed,
         true,
         {"run /usr/bin/xdg-open|P", "detach /usr/bin/x-terminal-emulator|-e|vim|-R|P"}},
        {"no xdg-open: EDITOR when VISUAL is blank, quoting honoured",
         {"gnome-terminal"},
         {{"VISUAL", "  "}, {"EDITOR", "'/opt/my editor/ed' -n"}},
         Outcome::Failed,
         true,
         {"detach /usr/bin/gnome-terminal|--|/opt/my editor/ed|-n|P"}},
        {"double quotes and backslashes",
         {"xterm"},
         {{"VISUAL", "\"/opt/my ed\" a\\ b"}},
         Outcome::Failed,
         true,
         {"detach /usr/bin/xterm|-e|/opt/my ed|a b|P"}},
        {"no editor set", {"xdg-open", "xterm"}, {}, Outcome::Failed, false, {"run /usr/bin/xdg-open|P"}},
        {"no terminal found",
         {"xdg-open"},
         {{"EDITOR", "nano"}},
         Outcome::NotStarted,
         false,
         {"run /usr/bin/xdg-open|P"}},
        {"nothing at all", {}, {}, Outcome::Failed, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        runner.programs = c.programs;
        runner.environment = c.environment;
        runner.desktopOutcome = c.desktop;
        // Each case gets a fresh runner, so starts holds only this Open's calls.
        EXPECT_EQ(ViewerLauncher(runner).Open(file).opened, c.opened);
        std::vector<std::string> expected;
        for (std::string start : c.starts)
            expected.push_back(start.replace(start.size() - 1, 1, file));
        EXPECT_EQ(runner.starts, expected);
    }
}

// The advice after a failure names what is missing on this machine, never what is already there.
TEST(ViewerLauncher, TheAdviceNamesWhatIsActuallyMissing) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "x");
    struct Case {
        const char* name;
        std::set<std::string> programs;
        std::map<std::string, std::string> environment;
        const char* advice;
    };
    // The advice depends on which of xdg-open, a terminal and an editor variable are present.
    const Case cases[] = {
        {"nothing at all", {}, {}, "Install xdg-utils, or set VISUAL or EDITOR."},
        {"EDITOR set, no xdg-open, no terminal",
         {},
         {{"EDITOR", "vim"}},
         "Install xdg-utils, or a terminal emulator (such as xterm) for the editor in EDITOR."},
        {"VISUAL set, xdg-open fails, no terminal",
         {"xdg-open"},
         {{"VISUAL", "emacs -nw"}},
         "Install a terminal emulator (such as xterm) for the editor in VISUAL."},
        {"xdg-open fails, no editor", {"xdg-open", "xterm"}, {}, "set VISUAL or EDITOR."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        runner.programs = c.programs;
        runner.environment = c.environment;
        runner.desktopOutcome = Outcome::Failed;
        // desktopOutcome is Failed in every case, so each one ends in advice.
        const ViewerOutcome outcome = ViewerLauncher(runner).Open(file);
        ASSERT_FALSE(outcome.opened);
        const std::string message = ViewFailedMessage(file, outcome);
        EXPECT_NE(message.find(file), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with(c.advice)) << message;
        // Advice to set a variable that is set, or to install what is on PATH, would mislead.
        if (!c.environment.empty()) {
            EXPECT_EQ(message.find("set VISUAL or EDITOR"), std::string::npos) << message;
        }
        if (c.programs.count("xdg-open")) {
            EXPECT_EQ(message.find("xdg-utils"), std::string::npos) << message;
        }
    }
    // A file that does not exist is reported through fileMissing, apart from the advice cases.
    FakeRunner runner;
    runner.programs = {"xdg-open"};
    EXPECT_TRUE(ViewerLauncher(runner).Open(dir.File("gone.txt")).fileMissing);
}

TEST(ViewerLauncher, OnlyExistingFilesAreOpenedAlwaysByTheirAbsolutePath) {
    TempDir dir;
    dir.Write("-n.txt", "x");
    FakeRunner runner;
    runner.programs = {"xdg-open"};
    ViewerLauncher launcher(runner);
    // None of these three calls reaches the runner, which the empty starts confirm.
    EXPECT_FALSE(launcher.Open(dir.File("missing.txt")));
    EXPECT_FALSE(launcher.Open(dir.Path()));  // a folder is no file to read
    EXPECT_FALSE(launcher.Open(""));
    EXPECT_TRUE(runner.starts.empty());

    // A relative name that looks like an option reaches the program as an absolute path.
    const QString previous = QDir::currentPath();
    // The working directory is switched so the relative name resolves into the temporary folder,
    // and it is restored right after the Open call.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
    EXPECT_TRUE(launcher.Open("-n.txt"));
    QDir::setCurrent(previous);
    // The recorded argument is the folder's absolute path followed by "-n.txt", so the program
    // never gets a word that starts with '-'.
    EXPECT_EQ(runner.starts, std::vector<std::string>{"run /usr/bin/xdg-open|" + dir.File("-n.txt")});
}

// The real runner with stand-in programs on PATH: each writes the arguments it was given, one a
// line, so the test sees exactly what a program receives; no shell ever reads the path.
class RealProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PATH holds only the scripts' folder, so any program found is one written by Program.
        // VISUAL and EDITOR are unset so that each test sets only what it needs.
        environment.Set("PATH", dir.Path() + "bin");
        environment.Unset("VISUAL");
        environment.Unset("EDITOR");
    }

    // A program that records its arguments into `record` and exits with `exitCode`.
    void Program(const std::string& name, const std::string& record, int exitCode) {
        // The script prints each argument on its own line into the record file, so quotes, spaces
        // and semicolons inside one argument come out as written.
        const std::string path =
            dir.Write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                         record + "'\nexit " + std::to_string(exitCode) + "\n");
        // owner_all gives the execute bit that running from PATH needs.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // Waits for a detached program's record.
    static std::string WaitForRecord(const std::string& path) {
        QElapsedTimer clock;
        clock.start();
        // A detached program may finish after Open returns, so the record is polled every 20 ms
        // for up to 5 seconds. A non-empty file counts as written, and an empty string comes back
        // on timeout.
        while (clock.elapsed() < 5000) {
            if (QFileInfo(QString::fromStdString(path)).size() > 0)
                return TempDir::Read(path);
            QThread::msleep(20);
        }
        return {};
    }

    TempDir dir;
    SystemProcessRunner runner;
    ScopedEnvironment environment;
};

TEST_F(RealProgramsTest, DesktopGetsTheOddPathAsOneArgument) {
    // The name holds quotes, a semicolon and $(...). If a shell parsed the path, it would run the
    // touch and create the file checked below.
    const std::string file = dir.Write("my \"odd\" name; touch pwned $(id).fls", "x");
    Program("xdg-open", dir.File("desktop.txt"), 0);
    EXPECT_TRUE(ViewerLauncher(runner).Open(file));
    // The record is exactly the path plus one newline: one argument, unchanged.
    EXPECT_EQ(TempDir::Read(dir.File("desktop.txt")), file + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
}

TEST_F(RealProgramsTest, FailingDesktopFallsBackToTheEditorInATerminal) {
    const std::string file = dir.Write("log; rm -rf x.txt", "x");
    Program("xdg-open", dir.File("desktop.txt"), 3);  // xdg-open's "no method available"
    Program("xterm", dir.File("terminal.txt"), 0);
    environment.Set("EDITOR", "nano -v");
    // The failed xdg-open sends the launcher on to EDITOR in the xterm script.
    EXPECT_TRUE(ViewerLauncher(runner).Open(file));
    // "nano -v" is split into two words, placed after -e and before the path.
    EXPECT_EQ(WaitForRecord(dir.File("terminal.txt")), "-e\nnano\n-v\n" + file + "\n");
}

TEST_F(RealProgramsTest, NothingToRunIsAFailure) {
    const std::string file = dir.Write("a.txt", "x");
    // Exit code 4 is not taken as success either, and with no terminal on PATH the EDITOR setting
    // cannot be used.
    Program("xdg-open", dir.File("desktop.txt"), 4);
    environment.Set("EDITOR", "nano");  // but no terminal on PATH
    EXPECT_FALSE(ViewerLauncher(runner).Open(file));
    // The desktop opener still ran once with the path before Open gave up.
    EXPECT_EQ(TempDir::Read(dir.File("desktop.txt")), file + "\n");
}

// The Help menu's pages go to the browser alone: an editor in a terminal is no way to read HTML.
TEST(ViewerLauncher, PagesOpenThroughXdgOpenOnlyAndItsVerdictCounts) {
    const std::string url = "file:///usr/share/doc/dovrex/user-guide.html";
    const std::string run = std::string("run /usr/bin/xdg-open|").append(url);
    struct Case {
        const char* name;
        std::set<std::string> programs;
        Outcome desktop;
        bool opened;
        std::vector<std::string> starts;
    };
    // Unlike Open, a Failed result ends the attempt here. xterm and EDITOR are present, yet no
    // terminal start is recorded, and without xdg-open nothing runs at all.
    const Case cases[] = {
        {"browser opened it", {"xdg-open", "xterm"}, Outcome::Succeeded, true, {run}},
        {"browser still starting", {"xdg-open"}, Outcome::StillRunning, true, {run}},
        {"no browser", {"xdg-open", "xterm"}, Outcome::Failed, false, {run}},
        {"no xdg-open", {"xterm"}, Outcome::Succeeded, false, {}},
    };
    for (const Case& c : cases) {
        FakeRunner runner;
        runner.programs = c.programs;
        // EDITOR is set in every case, so any fallback to an editor would show up in starts.
        runner.environment = {{"EDITOR", "nano"}};
        runner.desktopOutcome = c.desktop;
        EXPECT_EQ(ViewerLauncher(runner).OpenPage(url), c.opened) << c.name;
        EXPECT_EQ(runner.starts, c.starts) << c.name;
    }
}

// With only a text-mode browser, xdg-open starts it with no terminal and reports success: the
// page is opened only when the desktop names a graphical handler for web pages.
TEST(ViewerLauncher, PagesNeedAGraphicalHandlerForWebPages) {
    TempDir dir;
    // The text-mode entry has Terminal=true and the graphical one Terminal=false. Both are written
    // under the applications folder of the XDG_DATA_HOME set below.
    dir.Write("apps/applications/lynx.desktop", "[Desktop Entry]\nName=Lynx\nTerminal=true\nExec=lynx %u\n");
    dir.Write("apps/applications/firefox.desktop", "[Desktop Entry]\nName=Firefox\nTerminal=false\n");
    const std::string url = "file:///usr/share/doc/dovrex/user-guide.html";
    const std::string query = "read /usr/bin/xdg-mime|query|default|text/html";
    const std::string run = std::string("run /usr/bin/xdg-open|").append(url);
    struct Case {
        const char* name;
        std::optional<std::string> mimeDefault;
        bool opened;
        std::vector<std::string> starts;
    };
    // Only an empty answer or a found entry with Terminal=true stops the page. An entry that is
    // not found, or a failed query, leaves the decision to xdg-open.
    const Case cases[] = {
        {"no handler at all", "\n", false, {query}},
        {"a text-mode browser", "lynx.desktop\n", false, {query}},
        {"a graphical browser", "firefox.desktop\n", true, {query, run}},
        {"a handler whose entry is not found", "other.desktop\n", true, {query, run}},
        {"xdg-mime failed: xdg-open decides", std::nullopt, true, {query, run}},
    };
    for (const Case& c : cases) {
        FakeRunner runner;
        runner.programs = {"xdg-open", "xdg-mime"};
        // XDG_DATA_DIRS points to a folder that is never created, so only the two entries written
        // above can be found.
        runner.environment = {{"XDG_DATA_HOME", dir.File("apps")}, {"XDG_DATA_DIRS", dir.File("none")}};
        runner.mimeDefault = c.mimeDefault;
        EXPECT_EQ(ViewerLauncher(runner).OpenPage(url), c.opened) << c.name;
        EXPECT_EQ(runner.starts, c.starts) << c.name;
    }
}
