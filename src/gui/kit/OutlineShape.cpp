#include "gui/kit/OutlineShape.h"

#include <QPainter>

OutlineShape::OutlineShape(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void OutlineShape::SetColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void OutlineShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_kind == Kind::Line) {
        // A line widget is one pixel across; filling it draws the line at either orientation.
        painter.fillRect(rect(), m_color);
        return;
    }
    painter.setPen(QPen(m_color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
