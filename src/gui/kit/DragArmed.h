#pragma once

class QEvent;
class QWidget;

// Set while the left button is down on a title bar (the message box's or the main window's) and
// no move has started yet; one flag for the whole process.
inline bool DragArmed = false;

// Title-bar mouse handling shared by every hand-drawn title bar: a left press arms the drag, the
// first move with the left button held hands the window to the window manager's move loop, a
// release disarms. Returns true when the event was a title-bar press, move or release it used.
bool HandleTitleDrag(QWidget* window, const QEvent* event);
