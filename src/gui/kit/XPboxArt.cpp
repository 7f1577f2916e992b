/*
 * Paints the message box's frame pieces and button faces into images at fixed pixel sizes. Each
 * title piece starts from one shared gradient strip. It then draws the dark edge pixel row by row
 * at columns taken from the cut tables, so the outline steps inward near the corners. The border
 * and bottom corner pieces are filled with the frame blue and edged the same way. The three button
 * looks share one painter routine and differ only in their gradient colours and an optional inner
 * ring.
 */
#include "gui/kit/XPboxArt.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// Height in pixels of every title piece, and thickness of the side and bottom border pieces.
constexpr int kTitleHeight = 30;
constexpr int kBorder = 4;

// kEdge is the outermost outline, kFrame the border fill, kFrameLight the inner highlight column
// of the side borders, and kBody the grey that fills the corner pieces outside the frame.
const QColor kEdge(0x00, 0x19, 0xA5);
const QColor kFrame(0x00, 0x55, 0xE5);
const QColor kFrameLight(0x16, 0x6A, 0xEE);
const QColor kBody(0xCE, 0xCE, 0xCE);

// Pixels cut from each side of the title's top rows, row 1 first; row 0 is never shown.
constexpr std::array<int, 8> kTopCutLeft{0, 7, 5, 4, 3, 2, 1, 1};
// Read with the row as index. For example, row 2 of TitleLeft puts its edge pixel at x = 5, and
// row 2 of TitleRight puts it 4 pixels in from the last column. Rows from 8 down use 0, a straight
// side.
constexpr std::array<int, 8> kTopCutRight{0, 6, 4, 3, 2, 2, 1, 1};
// Pixels cut from each side of the bottom rows, the last row first.
constexpr std::array<int, 8> kBottomCut{8, 6, 4, 3, 2, 2, 1, 1};

// Vertical gradient over the 30 title rows: lighter blue at the top, darkening toward the bottom
// stop.
QLinearGradient TitleGradient() {
    QLinearGradient gradient(0, 0, 0, kTitleHeight);
    gradient.setColorAt(0.0, QColor(0x3E, 0x8A, 0xF8));
    gradient.setColorAt(0.12, QColor(0x2D, 0x7E, 0xF5));
    gradient.setColorAt(0.25, QColor(0x00, 0x58, 0xE6));
    gradient.setColorAt(0.6, QColor(0x00, 0x55, 0xE5));
    gradient.setColorAt(0.9, QColor(0x02, 0x50, 0xDA));
    gradient.setColorAt(1.0, QColor(0x00, 0x41, 0xC3));
    return gradient;
}

// Row 1 gets a light highlight line, but each title piece then overwrites most of row 1 with its
// top edge.
QImage TitlePiece(int width) {
    QImage image(width, kTitleHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), TitleGradient());
    painter.fillRect(QRect(0, 1, width, 1), QColor(0x5A, 0xA0, 0xFF));
    return image;
}

// The rounded rectangle is inset by half a pixel so its 1 px pen falls on whole pixels. The fill
// runs top, middle at 75%, bottom. The hover ring is only drawn when both colours are given. It
// has two rows at the top, two columns on each side for rows 3 to 18, and two rows at the bottom,
// all inside the outline.
QPixmap ButtonFace(const QColor& top, const QColor& middle, const QColor& bottom, const QColor* hoverTop,
                   const QColor* hoverRest) {
    QImage image(73, 21, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0.0, top);
    fill.setColorAt(0.75, middle);
    fill.setColorAt(1.0, bottom);
    painter.setPen(QPen(QColor(0x00, 0x3C, 0x74), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(outer, 3, 3);
    if (hoverTop != nullptr && hoverRest != nullptr) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(2, 1, 69, 1), *hoverTop);
        painter.fillRect(QRect(1, 2, 71, 1), *hoverTop);
        painter.fillRect(QRect(1, 3, 2, 16), *hoverRest);
        painter.fillRect(QRect(70, 3, 2, 16), *hoverRest);
        painter.fillRect(QRect(1, 18, 71, 1), *hoverRest);
        painter.fillRect(QRect(2, 19, 69, 1), *hoverRest);
    }
    return QPixmap::fromImage(image);
}

}  // namespace

namespace XPboxArt {

// The row 1 edge starts at x = 7, the row 1 cut, so it meets the stepped corner outline.
QPixmap TitleLeft() {
    QImage image = TitlePiece(16);
    for (int row = 0; row < kTitleHeight; ++row) {
        const int first = row < static_cast<int>(kTopCutLeft.size()) ? kTopCutLeft[row] : 0;
        image.setPixelColor(first, row, kEdge);
    }
    for (int x = kTopCutLeft[1]; x < image.width(); ++x)
        image.setPixelColor(x, 1, kEdge);
    return QPixmap::fromImage(image);
}

// A plain top edge across the whole width; this piece has no corner, so nothing is cut.
QPixmap Title() {
    QImage image = TitlePiece(289);
    for (int x = 0; x < image.width(); ++x)
        image.setPixelColor(x, 1, kEdge);
    return QPixmap::fromImage(image);
}

// Mirrors TitleLeft against the last column (28). Row 1's cut of 6 puts the corner at x = 22, and
// the top edge runs from 0 to 22.
QPixmap TitleRight() {
    QImage image = TitlePiece(29);
    const int last = image.width() - 1;
    for (int row = 0; row < kTitleHeight; ++row) {
        const int cut = row < static_cast<int>(kTopCutRight.size()) ? kTopCutRight[row] : 0;
        image.setPixelColor(last - cut, row, kEdge);
    }
    for (int x = 0; x <= last - kTopCutRight[1]; ++x)
        image.setPixelColor(x, 1, kEdge);
    return QPixmap::fromImage(image);
}

// Column 0 is the edge, column 1 the light highlight, and columns 2 and 3 the frame fill.
QPixmap BorderLeft() {
    QImage image(kBorder, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(kFrame);
    for (int y = 0; y < image.height(); ++y) {
        image.setPixelColor(0, y, kEdge);
        image.setPixelColor(1, y, kFrameLight);
    }
    return QPixmap::fromImage(image);
}

// A horizontal mirror, so the edge lands on the outer right column.
QPixmap BorderRight() {
    return QPixmap::fromImage(BorderLeft().toImage().mirrored(true, false));
}

QPixmap BorderBottom() {
    QImage image(16, kBorder, QImage::Format_ARGB32_Premultiplied);
    image.fill(kFrame);
    for (int x = 0; x < image.width(); ++x)
        image.setPixelColor(x, kBorder - 1, kEdge);
    return QPixmap::fromImage(image);
}

// Rows are counted from the bottom. The lowest four rows carry frame from the cut to the right
// side, continuing the bottom border. Higher rows carry only a 4-pixel strip starting at the cut,
// continuing the left border. For example, fromBottom 0 (row 10) has cut 8, so x 8 to 12 become
// edge. fromBottom 5 (row 5) has cut 2, with frame on x 2 to 5 and the edge at x 2.
QPixmap BottomLeft() {
    QImage image(13, 11, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBody);
    const int rows = image.height();
    for (int row = 0; row < rows; ++row) {
        const int fromBottom = rows - 1 - row;
        const int cut = fromBottom < static_cast<int>(kBottomCut.size()) ? kBottomCut[fromBottom] : 0;
        const int end = fromBottom < kBorder ? image.width() : cut + kBorder;
        for (int x = cut; x < end; ++x)
            image.setPixelColor(x, row, kFrame);
        image.setPixelColor(cut, row, kEdge);
        if (fromBottom == 0) {
            for (int x = cut; x < image.width(); ++x)
                image.setPixelColor(x, row, kEdge);
        }
    }
    return QPixmap::fromImage(image);
}

// The mirror of BottomLeft against column 10. For example, fromBottom 5 has cut 2, so the frame
// runs x 5 to 8 with the edge at x 8. The bottom row's edge runs from x 0 to 10 - 8 = 2.
QPixmap BottomRight() {
    QImage image(11, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBody);
    const int rows = image.height();
    const int last = image.width() - 1;
    for (int row = 0; row < rows; ++row) {
        const int fromBottom = rows - 1 - row;
        const int cut = fromBottom < static_cast<int>(kBottomCut.size()) ? kBottomCut[fromBottom] : 0;
        const int begin = fromBottom < kBorder ? 0 : last - cut - kBorder + 1;
        for (int x = begin; x <= last - cut; ++x)
            image.setPixelColor(x, row, kFrame);
        image.setPixelColor(last - cut, row, kEdge);
        if (fromBottom == 0) {
            for (int x = 0; x <= last - cut; ++x)
                image.setPixelColor(x, row, kEdge);
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap ButtonStatic() {
    return ButtonFace(QColor(0xFF, 0xFF, 0xFF), QColor(0xF0, 0xF0, 0xEA), QColor(0xD6, 0xD0, 0xC5), nullptr,
                      nullptr);
}

// Same gradient as the static face, with the two-colour ring drawn inside the outline.
QPixmap ButtonOver() {
    const QColor top(0xFF, 0xF0, 0xCF);
    const QColor rest(0xF8, 0xB3, 0x30);
    return ButtonFace(QColor(0xFF, 0xFF, 0xFF), QColor(0xF0, 0xF0, 0xEA), QColor(0xD6, 0xD0, 0xC5), &top,
                      &rest);
}

// The gradient runs from dark at the top to light at the bottom.
QPixmap ButtonPress() {
    return ButtonFace(QColor(0xD1, 0xCC, 0xC1), QColor(0xE3, 0xE2, 0xDA), QColor(0xEE, 0xED, 0xE5), nullptr,
                      nullptr);
}

}  // namespace XPboxArt
