#include <gtest/gtest.h>

#include "gui/window/WindowArguments.h"

using Action = WindowArguments::Action;

TEST(WindowArguments, OwnOptionsAnsweredQtOptionsPassedOthersRefused) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string refusal;
    };
    const Case cases[] = {
        {{}, Action::OpenWindow, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        // A session manager restarts the window with -session; Qt's options with one dash or
        // two, their value as the next word or after '='.
        {{"-session", "10d7a3e2b4000", "-platform", "offscreen"}, Action::OpenWindow, ""},
        {{"--style=Fusion", "-display", ":1", "-reverse", "-qwindowtitle", "x"}, Action::OpenWindow, ""},
        {{"-platform", "xcb", "--version"}, Action::Version, ""},
        // The value of a Qt option is never read as an option of ours.
        {{"-qwindowtitle", "--help"}, Action::OpenWindow, ""},
        {{"--frobnicate"}, Action::Refuse, "unknown option '--frobnicate'"},
        {{"-x"}, Action::Refuse, "unknown option '-x'"},
        {{"--reverse=1"}, Action::Refuse, "unknown option '--reverse=1'"},
        {{"-"}, Action::Refuse, "unexpected argument '-'"},
        {{"list.fls"}, Action::Refuse, "unexpected argument 'list.fls'"},
        {{"-style"}, Action::Refuse, "option '-style' needs a value"},
        {{"--bad", "--help"}, Action::Refuse, "unknown option '--bad'"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        const WindowArguments parsed = ParseWindowArguments(c.args);
        EXPECT_EQ(parsed.action, c.action) << line;
        EXPECT_EQ(parsed.refusal, c.refusal) << line;
    }
}
