#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

// Screen readers see the hand-drawn controls for what they are: a picture or label that acts as
// a button is announced as a button with its name, the menu bar as a menu bar of menu items.
// The widgets keep their look; only what assistive tools are told changes.

// Announces the widget with this role and name; pressing it through assistive tools sends it a
// Space key, which every kit control takes as a press.
void SetKitRole(QWidget* widget, QAccessible::Role role, const QString& name);
