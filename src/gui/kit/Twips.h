#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cmath>

// Layouts are written in twips, as the window was designed; 15 twips make one pixel at scale 1
// and Qt's own scaling takes care of dense screens.
constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Converts by edges, so two controls that touch in twips still touch in pixels.
inline QRect TwipsRectToPixels(double left, double top, double width, double height) {
    const int x1 = TwipsToPixels(left);
    const int y1 = TwipsToPixels(top);
    return QRect(x1, y1, TwipsToPixels(left + width) - x1, TwipsToPixels(top + height) - y1);
}

// The designed faces (Verdana, Tahoma) are rarely installed here; DejaVu Sans Condensed has close widths.
inline QFont KitFont(const QString& family, double pointSize, bool bold = false) {
    QFont font;
    font.setFamilies(QStringList{family, QStringLiteral("DejaVu Sans Condensed"),
                                 QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}
