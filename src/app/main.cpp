#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "gui/window/FormMain.h"
#include "gui/window/ProgramFont.h"
#include "gui/window/SingleInstance.h"
#include "gui/window/WindowArguments.h"

namespace {
// Status 0, or 2 with the cause when standard output could not take the text.
int Print(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    std::perror("dovrex: standard output");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    // Answered before the window's application starts, so that it needs no display.
    const WindowArguments arguments = ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (arguments.action) {
        case WindowArguments::Action::Help:
            return Print(WindowHelpText());
        case WindowArguments::Action::Version:
            return Print(std::string("dovrex ") + DOVREX_VERSION + "\n");
        case WindowArguments::Action::Refuse:
            std::fprintf(stderr, "dovrex: %s\nTry 'dovrex --help' for more information.\n",
                         arguments.refusal.c_str());
            return 2;
        case WindowArguments::Action::OpenWindow:
            break;
    }

    QApplication app(argc, argv);
    IgnoreFileSizeSignal();
    QApplication::setApplicationName("Dovrex");
    QApplication::setOrganizationName("Dovrex");
    QApplication::setApplicationVersion(DOVREX_VERSION);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("org.calvenor.Dovrex");
    ApplyProgramFont();

    SingleInstance instance;
    if (!instance.Acquire()) {
        QMessageBox::warning(nullptr, "Dovrex", kAlreadyRunningText);
        return 0;
    }

    FormMain window;
    window.show();
    return app.exec();
}
