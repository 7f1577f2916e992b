#include <QApplication>
#include <QMessageBox>

#include "shell/AtomicFile.h"
#include "shell/FormMain.h"
#include "shell/ProgramFont.h"
#include "shell/SingleInstance.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    IgnoreFileSizeSignal();
    QApplication::setApplicationName("Dovrex");
    QApplication::setOrganizationName("Dovrex");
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
