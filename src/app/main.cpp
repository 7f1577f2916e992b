#include <QApplication>
#include <QMessageBox>

#include "shell/FormMain.h"
#include "shell/SingleInstance.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dovrex");
    QApplication::setOrganizationName("Dovrex");
    // The window is laid out for 8-point dialog fonts (11 px at 96 dpi), not the desktop's larger default.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

    SingleInstance instance;
    if (!instance.Acquire()) {
        QMessageBox::warning(nullptr, "Dovrex", kAlreadyRunningText);
        return 0;
    }

    FormMain window;
    window.show();
    return app.exec();
}
