#include "gui/kit/DragArmed.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool HandleTitleDrag(QWidget* window, const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            if (!DragArmed)
                DragArmed = true;
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (!DragArmed || !(mouse->buttons() & Qt::LeftButton))
                return false;
            // The window manager takes over the press; where it cannot (no window handle, a
            // platform without system moves) the window simply stays put.
            if (window != nullptr && window->window()->windowHandle() != nullptr) {
                window->window()->windowHandle()->startSystemMove();
            }
            DragArmed = false;
            return true;
        }
        case QEvent::MouseButtonRelease:
            DragArmed = false;
            return true;
        default:
            return false;
    }
}
