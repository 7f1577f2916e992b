/*
 * Walks Qt's focus chain to find the controls inside one panel that Tab may reach, so the focus
 * goes round the top panel only. FocusFirstInPanel starts that walk from the panel itself.
 */
#include "gui/window/PanelFocus.h"

#include <QWidget>

namespace {
// A widget counts when it is a proper descendant shown within the panel, is enabled, accepts Tab
// focus and has no focus proxy.
bool Reachable(QWidget* panel, QWidget* widget) {
    return widget != panel && panel->isAncestorOf(widget) && widget->isVisibleTo(panel) &&
           widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr;
}
}  // namespace

QWidget* NextFocusInPanel(QWidget* panel, QWidget* from, bool forward) {
    QWidget* start = from != nullptr && panel->isAncestorOf(from) ? from : panel;
    QWidget* widget = start;
    // The chain is a ring through every widget of the window; one round at most.
    do {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (Reachable(panel, widget))
            return widget;
    } while (widget != start && widget != nullptr);
    return nullptr;
}

bool FocusFirstInPanel(QWidget* panel) {
    QWidget* first = NextFocusInPanel(panel, nullptr, true);
    if (first == nullptr)
        return false;
    first->setFocus(Qt::TabFocusReason);
    return true;
}
