/*
 * Reads the words in order and stops at the first that decides: --help or -h, --version, or a
 * refusal. Every other word must name a listed Qt option or flag. Nothing is kept, so an accepted
 * line yields OpenWindow and Qt parses the same words itself.
 */
#include "gui/window/WindowArguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {
// The options QGuiApplication, QApplication and the X11 platform take, with and without a value.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",
};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "qmljsdebugger"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string>& args) {
    WindowArguments result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A word refused earlier wins, so "--bogus --help" is refused rather than showing help.
        if (arg == "--help" || arg == "-h")
            return {WindowArguments::Action::Help, {}};
        if (arg == "--version")
            return {WindowArguments::Action::Version, {}};
        // A lone "-" or any word without a leading dash is refused.
        if (arg.size() < 2 || arg[0] != '-')
            return {WindowArguments::Action::Refuse, std::string("unexpected argument '") + arg + "'"};
        // Qt reads its options with one dash or two, the value after '=' or as the next word.
        std::string_view name(arg);
        // For example, "--style=fusion" gives the name "style" with a value, and "-display" gives
        // "display" with none.
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool hasValue = equals != std::string_view::npos;
        name = name.substr(0, equals);
        if (Contains(kQtOptionsWithValue, name)) {
            // Without "=", the next word is taken as the value and skipped even if it starts with
            // a dash; as the last word, the option is refused.
            if (!hasValue && ++i == args.size())
                return {WindowArguments::Action::Refuse, std::string("option '") + arg + "' needs a value"};
        } else if (!Contains(kQtFlags, name) || (hasValue && name != "qmljsdebugger")) {
            return {WindowArguments::Action::Refuse, std::string("unknown option '") + arg + "'"};
        }
    }
    return result;
}

std::string WindowHelpText() {
    return "usage: dovrex [--help | --version] [QT-OPTION]...\n"
           "Opens the Dovrex window, which tells what changed in a list of local files or web links.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  print the version and exit\n"
           "\n"
           "Qt's own options are passed on to Qt: -platform NAME, -display DISPLAY, -style NAME,\n"
           "-stylesheet FILE, -session ID, -geometry GEOMETRY, -reverse and the others.\n"
           "The command line's program is dovrex-cli; see dovrex(1) and dovrex-cli(1).\n"
           "\n"
           "Exit status: 0 when the window was closed; 2 for an unknown option.\n";
}
