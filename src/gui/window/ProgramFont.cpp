/*
 * Copies the application font, changes only its families and pixel size, and installs it
 * everywhere.
 */
#include "gui/window/ProgramFont.h"

#include <QApplication>
#include <QFont>

void ApplyProgramFont() {
    QFont font = QApplication::font();
    font.setFamilies({"DejaVu Sans Condensed", "DejaVu Sans"});
    font.setPixelSize(11);
    QApplication::setFont(font);
}
