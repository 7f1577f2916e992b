#pragma once

#include <QPixmap>

// The message box's frame pictures and button faces, drawn once at the designed sizes: a blue
// title bar and border whose outer pixels follow the window's rounded shape, and three looks of
// the 73 x 21 push button.
namespace XPboxArt {

QPixmap TitleLeft();     // 16 x 30
QPixmap Title();         // 289 x 30, stretched to the width
QPixmap TitleRight();    // 29 x 30
QPixmap BorderLeft();    // 4 x 16, stretched to the height
QPixmap BorderRight();   // 4 x 16, stretched to the height
QPixmap BorderBottom();  // 16 x 4, stretched to the width
QPixmap BottomLeft();    // 13 x 11
QPixmap BottomRight();   // 11 x 14

QPixmap ButtonStatic();  // 73 x 21
QPixmap ButtonOver();
QPixmap ButtonPress();

}  // namespace XPboxArt
