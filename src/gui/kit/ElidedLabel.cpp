/*
 * The whole text stays in QLabel, and it is shortened only when painted, so text() and the tooltip
 * always hold the full value.
 */
#include "gui/kit/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode) {
    // Paths and URLs are never markup.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetWholeText(const QString& text) {
    setText(text);
    setToolTip(text);
    setAccessibleDescription(text);
}

QString ElidedLabel::ShownText() const {
    // Elides against the width inside frame and margins, so the result changes with every resize.
    return fontMetrics().elidedText(text(), m_mode, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // When the text fits, QLabel paints it as usual.
    if (shown == text())
        return QLabel::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}
