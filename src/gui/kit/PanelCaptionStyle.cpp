/*
 * Provides one application-owned proxy style that moves the caption and check box of a group box
 * right, to at least kCaptionInset pixels.
 */
#include "gui/kit/PanelCaptionStyle.h"

#include <QApplication>

PanelCaptionStyle* PanelCaptionStyle::Instance() {
    // The lambda runs only on the first call, so every panel shares this single instance.
    static PanelCaptionStyle* style = [] {
        auto* created = new PanelCaptionStyle;
        // Lives as long as the application, after the last widget that uses it.
        created->setParent(QApplication::instance());
        return created;
    }();
    return style;
}

QRect PanelCaptionStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl subControl, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    // A caption is moved only when it starts left of the inset. A label at left 2 moves by 6 to 8,
    // and a label at 12 stays where it is.
    if (control == CC_GroupBox && (subControl == SC_GroupBoxLabel || subControl == SC_GroupBoxCheckBox) &&
        rect.left() < kCaptionInset)
        rect.translate(kCaptionInset - rect.left(), 0);
    return rect;
}
