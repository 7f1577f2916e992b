/*
 * Opens files and web pages in outside programs through a ProcessRunner. Open accepts only an
 * existing regular file, made absolute. It tries xdg-open first; if that fails, it runs the user's
 * VISUAL or EDITOR command inside the first terminal emulator that starts. OpenPage hands a URL to
 * xdg-open only. The editor command is split into words without a shell, and the words reach the
 * program as written.
 */
#include "shell/ViewerLauncher.h"

#include <QFileInfo>
#include <cstring>

#include "shell/ProcessRunner.h"

namespace {
// Terminal emulators and the option after which each takes a command and its arguments.
struct Terminal {
    // The program name, looked up with FindProgram.
    const char* program;
    // Goes before the editor's words in the terminal's arguments.
    const char* commandOption;
};
// Terminals are tried in this order, and any that is not found is skipped.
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
        // Inside single quotes everything up to the closing quote is literal, backslashes
        // included.
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < command.size() &&
                   (quote == 0 || std::strchr("\"\\$`", command[i + 1]))) {
            // Outside quotes a backslash escapes any next character; inside double quotes it
            // escapes only ", \, $ and `. So "a\b" keeps both characters, while an unquoted a\b
            // gives ab. A trailing backslash with nothing after it is kept as an ordinary
            // character.
            word += command[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            // An opening quote starts a word even if nothing follows, so '' yields an empty word.
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // Whitespace ends a word, and a run of it yields no empty words.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote simply makes the text read so far the last word.
    if (inWord)
        words.push_back(word);
    return words;
}

// The file as an absolute path, so that no program can take it for an option.
std::string AbsoluteFile(const std::string& path) {
    const QFileInfo info(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    // An empty path, or one that is not an existing regular file (a folder, say), gives an empty
    // string, which Open treats as failure.
    if (path.empty() || !info.isFile())
        return {};
    // An absolute path begins with /, so it can never start with a dash.
    return info.absoluteFilePath().toLocal8Bit().toStdString();
}
}  // namespace

bool ViewerLauncher::Open(const std::string& path) {
    const std::string file = AbsoluteFile(path);
    if (file.empty())
        return false;
    // The editor is tried only when xdg-open is missing or its run fails.
    return OpenWithDesktop(file) || OpenWithEditor(file);
}

bool ViewerLauncher::OpenPage(const std::string& url) {
    return !url.empty() && OpenWithDesktop(url);
}

bool ViewerLauncher::OpenWithDesktop(const std::string& path) {
    const std::string xdgOpen = m_runner.FindProgram("xdg-open");
    if (xdgOpen.empty())
        return false;
    // xdg-open is waited for up to kDesktopOpenWaitMs. Succeeding, or still running when the wait
    // ends, counts as success; any other outcome is failure.
    const ProcessRunner::Outcome outcome = m_runner.RunBriefly(xdgOpen, {path}, kDesktopOpenWaitMs);
    return outcome == ProcessRunner::Outcome::Succeeded || outcome == ProcessRunner::Outcome::StillRunning;
}

std::vector<std::string> ViewerLauncher::EditorCommand() {
    // VISUAL is tried before EDITOR, and a variable that is unset, empty or all blanks is skipped.
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const std::string value = m_runner.Environment(variable);
        if (value.empty())
            continue;
        const std::vector<std::string> words = SplitWords(value);
        if (!words.empty())
            return words;
    }
    return {};
}

bool ViewerLauncher::OpenWithEditor(const std::string& path) {
    std::vector<std::string> editor = EditorCommand();
    if (editor.empty())
        return false;
    for (const Terminal& terminal : kTerminals) {
        const std::string program = m_runner.FindProgram(terminal.program);
        if (program.empty())
            continue;
        // The arguments are the terminal's option, then the editor's words, then the file. For
        // example, EDITOR="vim -R" gives gnome-terminal -- vim -R /tmp/a.txt.
        std::vector<std::string> args{terminal.commandOption};
        args.insert(args.end(), editor.begin(), editor.end());
        args.push_back(path);
        // The first terminal that starts is used; a failed start moves on to the next.
        if (m_runner.StartDetached(program, args))
            return true;
    }
    return false;
}
