/*
 * Opens files and web pages, doing every program search, environment read and launch through the
 * runner. Open requires an existing regular file and makes its path absolute. It then tries
 * xdg-open and, only when that fails, the first set editor variable in each terminal found until
 * one starts. OpenPage first checks the desktop entry of xdg-mime's text/html handler, reading it
 * straight from the data folders.
 */
#include "gui/window/ViewerLauncher.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "gui/window/ProcessRunner.h"

namespace {
// Terminal emulators and the option after which each takes a command and its arguments.
struct Terminal {
    const char* program;
    const char* commandOption;
};
constexpr Terminal kTerminals[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"xterm", "-e"},
};

// Splits a command the way a shell splits words, with '...', "..." and backslashes, but with no
// expansion of any kind: the words are handed to the program as they are.
std::vector<std::string> SplitWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < command.size() &&
                   (quote == 0 || std::strchr("\"\\$`", command[i + 1]))) {
            word += command[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The file as an absolute path, so that no program can take it for an option.
std::string AbsoluteFile(const std::string& path) {
    const QFileInfo info(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    // A folder, a missing name or an empty path gives an empty string, which Open reports as a
    // missing file.
    if (path.empty() || !info.isFile())
        return {};
    return info.absoluteFilePath().toLocal8Bit().toStdString();
}
}  // namespace

ViewerOutcome ViewerLauncher::Open(const std::string& path) {
    ViewerOutcome outcome;
    const std::string file = AbsoluteFile(path);
    if (file.empty()) {
        outcome.fileMissing = true;
        return outcome;
    }
    // The editor is tried only when xdg-open is missing or did not succeed.
    outcome.opened = OpenWithDesktop(file, outcome) || OpenWithEditor(file, outcome);
    return outcome;
}

bool ViewerLauncher::OpenPage(const std::string& url) {
    ViewerOutcome ignored;
    return !url.empty() && GraphicalBrowserSet() && OpenWithDesktop(url, ignored);
}

bool ViewerLauncher::GraphicalBrowserSet() {
    const std::string xdgMime = m_runner.FindProgram("xdg-mime");
    if (xdgMime.empty())
        return true;
    const std::optional<std::string> printed =
        m_runner.ReadOutput(xdgMime, {"query", "default", "text/html"}, kDesktopOpenWaitMs);
    if (!printed)
        return true;
    std::string desktopFile = *printed;
    // Trailing whitespace such as the final newline is stripped; an empty answer means no handler.
    while (!desktopFile.empty() && std::isspace(static_cast<unsigned char>(desktopFile.back())))
        desktopFile.pop_back();
    if (desktopFile.empty())
        return false;
    // The first desktop entry of that name on the data folders' path decides.
    std::string home = m_runner.Environment("XDG_DATA_HOME");
    // With HOME unset as well, the first folder stays empty and is skipped below.
    if (home.empty() && !m_runner.Environment("HOME").empty())
        home = m_runner.Environment("HOME") + "/.local/share";
    std::string dirs = m_runner.Environment("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    std::vector<std::string> folders{home};
    // Splits on colons and keeps empty pieces. "a:" gives "a" and then "" (the <= allows that last
    // piece), and "a::b" gives a, an empty piece and b.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        folders.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        // Only the first folder holding the entry is read; later folders cannot override it.
        std::ifstream entry(folder + "/applications/" + desktopFile);
        if (!entry)
            continue;
        for (std::string line; std::getline(entry, line);)
            if (line.rfind("Terminal=", 0) == 0)
                return line.substr(std::strlen("Terminal=")).rfind("true", 0) != 0;
        return true;
    }
    return true;
}

bool ViewerLauncher::OpenWithDesktop(const std::string& path, ViewerOutcome& outcome) {
    const std::string xdgOpen = m_runner.FindProgram("xdg-open");
    outcome.desktopOpenerMissing = xdgOpen.empty();
    if (xdgOpen.empty())
        return false;
    const ProcessRunner::Outcome run = m_runner.RunBriefly(xdgOpen, {path}, kDesktopOpenWaitMs);
    // NotStarted and Failed are failures; a launch still running after the wait counts as opened.
    return run == ProcessRunner::Outcome::Succeeded || run == ProcessRunner::Outcome::StillRunning;
}

std::vector<std::string> ViewerLauncher::EditorCommand(std::string& variable) {
    // VISUAL wins over EDITOR. A value of only blanks splits to no words and passes on to the next
    // name.
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const std::string value = m_runner.Environment(name);
        if (value.empty())
            continue;
        std::vector<std::string> words = SplitWords(value);
        if (!words.empty()) {
            variable = name;
            return words;
        }
    }
    return {};
}

bool ViewerLauncher::OpenWithEditor(const std::string& path, ViewerOutcome& outcome) {
    std::vector<std::string> editor = EditorCommand(outcome.editorVariable);
    if (editor.empty())
        return false;
    // Cleared once any terminal is found, so it reports a missing terminal only when none exists,
    // not when every start failed.
    outcome.terminalMissing = true;
    for (const Terminal& terminal : kTerminals) {
        const std::string program = m_runner.FindProgram(terminal.program);
        if (program.empty())
            continue;
        outcome.terminalMissing = false;
        // For example, konsole with EDITOR set to "vim -R" gets -e, vim, -R and the absolute path
        // as four arguments.
        std::vector<std::string> args{terminal.commandOption};
        args.insert(args.end(), editor.begin(), editor.end());
        args.push_back(path);
        if (m_runner.StartDetached(program, args))
            return true;
    }
    return false;
}
