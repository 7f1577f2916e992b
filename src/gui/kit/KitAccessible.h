#pragma once

#include <QAccessible>
#include <QString>

class QLabel;
class QWidget;

// Screen readers see the hand-drawn controls for what they are: a picture or label that acts as
// a button is announced as a button with its name, the menu bar as a menu bar of menu items.
// The widgets keep their look; only what assistive tools are told changes.

// Announces the widget with this role and name; pressing it through assistive tools sends it a
// Space key, which every kit control takes as a press.
void SetKitRole(QWidget* widget, QAccessible::Role role, const QString& name);

// A picture or text drawn for the look only (a frame piece, a title's shadow): assistive tools
// never see it, and the window that holds it (SetKitHolder) leaves it out of its children.
void SetKitDecoration(QWidget* widget);
// Announces the widget with this role and name, its decoration left out of its children.
void SetKitHolder(QWidget* widget, QAccessible::Role role, const QString& name);

// A drawn bar that fills as work goes on: announced as a progress bar, 0 to 100, with the value
// SetKitProgressValue gave it; a change is sent to assistive tools.
void SetKitProgress(QWidget* widget, const QString& name);
void SetKitProgressValue(QWidget* widget, int percent);

// A panel's status line: announced as a status bar named by its text ("Status" while empty);
// every new text is sent to assistive tools, so that "Done." is spoken when the work ends.
void SetKitStatusLine(QLabel* label);
