#pragma once

#include <QPixmap>

// The title strip's pictures, drawn at start-up by our own code (20 px high).
QPixmap DrawTitleLeft();   // left end with the program's mark
QPixmap DrawTitleBack();   // one-pixel middle slice
QPixmap DrawTitleRight();  // right end
QPixmap DrawMinimizePicture();
QPixmap DrawExitPicture();
QPixmap DrawWindowIcon();
