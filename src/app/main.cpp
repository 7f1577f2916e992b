#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "base/AtomicFile.h"
#include "shell/FormMain.h"
#include "shell/ProgramFont.h"
#include "shell/SingleInstance.h"

int main(int argc, char** argv) {
    // Answered before the window's application starts, so that it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("dovrex %s\n", DOVREX_VERSION);
            return 0;
        }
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
