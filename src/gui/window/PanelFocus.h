#pragma once

class QWidget;

// The window's panels lie on top of each other and the ones below stay visible under the top
// one, so Qt's own focus chain would walk into controls nobody can see. Tab goes round the
// controls of the top panel only.

// The next (or previous) control of the panel that Tab can reach after from, wrapping round;
// from may lie outside the panel. Null when the panel has none.
QWidget* NextFocusInPanel(QWidget* panel, QWidget* from, bool forward);
// Puts the focus on the panel's first control that Tab reaches; false when there is none.
bool FocusFirstInPanel(QWidget* panel);
