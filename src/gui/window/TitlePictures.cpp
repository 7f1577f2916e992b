/*
 * Paints the title-strip pictures and the window icon into transparent pixmaps. The left end,
 * middle slice and right end share one vertical gradient over the 20-pixel height, so they join
 * when tiled. Each end fills a rounded rectangle that reaches past the pixmap, so only its outer
 * top corner shows rounded. The mark drawer scales from its box, so one figure serves both title
 * and icon.
 */
#include "gui/window/TitlePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeight = 20;

QLinearGradient BarGradient() {
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0.0, QColor(0x3A, 0x8E, 0x3A));
    g.setColorAt(0.45, QColor(0x1E, 0x6E, 0x1E));
    g.setColorAt(1.0, QColor(0x0E, 0x4A, 0x0E));
    return g;
}

QPixmap Blank(int width) {
    QPixmap pm(width, kHeight);
    pm.fill(Qt::transparent);
    return pm;
}

// A magnifier over a sheet: the program looks for changes in files. Everything, the handle's
// round end included, stays inside the box.
void DrawMark(QPainter& p, QRectF box) {
    // Sizes are in sixteenths of the box height: one pixel for the title's 16-pixel box, 1.75 for
    // the icon's 28-pixel box.
    const double unit = box.height() / 16.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    // The half-pixel offset lays the one-pixel outline on whole pixels.
    p.drawRect(QRectF(box.left() + 0.5, box.top() + 0.5, 11 * unit, 12 * unit));
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2 * unit, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF centre(box.left() + 11 * unit, box.top() + 9 * unit);
    p.drawEllipse(centre, 3.5 * unit, 3.5 * unit);
    // The handle starts 2.6 units along each axis, about 3.7 units out diagonally, just past the
    // lens's 3.5-unit radius.
    p.drawLine(centre + QPointF(2.6, 2.6) * unit, centre + QPointF(5.5, 5.5) * unit);
}

QPixmap Button(bool exit) {
    QPixmap pm = Blank(20);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(exit ? QColor(0xC8, 0x3C, 0x28) : QColor(0x2E, 0x7E, 0x2E));
    p.setPen(QPen(Qt::white, 1));
    // The square runs from 1.5 to 18.5, so its one-pixel outline covers whole pixels inside the
    // 20-pixel picture.
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    if (exit) {
        p.drawLine(QPointF(6, 6), QPointF(14, 14));
        p.drawLine(QPointF(14, 6), QPointF(6, 14));
    } else {
        p.drawLine(QPointF(6, 14), QPointF(14, 14));
    }
    return pm;
}
}  // namespace

QPixmap DrawTitleLeft() {
    QPixmap pm = Blank(58);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 70, kHeight + 6), 6, 6);
    p.setClipRect(0, 0, 58, kHeight);
    p.fillPath(path, BarGradient());
    // The panels cover the strip's last row: the mark ends two rows above it.
    DrawMark(p, QRectF(6, 1, 17, 16));
    return pm;
}

QPixmap DrawTitleBack() {
    // One pixel wide, so the strip can repeat it across any width.
    QPixmap pm = Blank(1);
    QPainter p(&pm);
    p.fillRect(pm.rect(), BarGradient());
    return pm;
}

QPixmap DrawTitleRight() {
    QPixmap pm = Blank(8);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(-10, 0, 18, kHeight + 6), 6, 6);
    p.fillPath(path, BarGradient());
    return pm;
}

QPixmap DrawMinimizePicture() {
    return Button(false);
}
QPixmap DrawExitPicture() {
    return Button(true);
}

QPixmap DrawWindowIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawMark(p, QRectF(1, 2, 30, 28));
    return pm;
}
