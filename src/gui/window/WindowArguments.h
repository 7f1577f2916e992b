#pragma once

#include <string>
#include <vector>

// What the window program's command line asks for, decided before the application object
// exists, so that --help, --version and a refused option need no display. Qt's own options
// (-platform, -display, -style, -session from a session manager, ...) are left for Qt.
struct WindowArguments {
    enum class Action { OpenWindow, Help, Version, Refuse };
    Action action = Action::OpenWindow;
    std::string refusal;  // for Refuse: the cause, without the program's name
};

WindowArguments ParseWindowArguments(const std::vector<std::string>& args);

// The text --help prints.
std::string WindowHelpText();
