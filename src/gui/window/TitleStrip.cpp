#include "gui/window/TitleStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "gui/kit/DragArmed.h"
#include "gui/kit/KitAccessible.h"
#include "gui/window/TitlePictures.h"

namespace {
constexpr int kStripHeight = 20;
constexpr int kButtonSize = 20;

QFont TitleFont() {
    QFont font("Tahoma");
    font.setPixelSize(11);  // 8.25 pt at 96 dpi
    font.setBold(true);
    return font;
}
}  // namespace

TitleStrip::TitleStrip(QWidget* parent)
    : QWidget(parent),
      m_titleLeft(DrawTitleLeft()),
      m_titleBack(DrawTitleBack()),
      m_titleRight(DrawTitleRight()),
      m_picMin(new QLabel(this)),
      m_picExit(new QLabel(this)) {
    setObjectName("picTitle");
    setFixedHeight(kStripHeight);
    setFont(TitleFont());
    m_picMin->setObjectName("picMin");
    m_picMin->setToolTip("Minimize");
    m_picMin->setPixmap(DrawMinimizePicture());
    m_picMin->setFixedSize(kButtonSize, kButtonSize);
    m_picMin->installEventFilter(this);
    m_picExit->setObjectName("picExit");
    m_picExit->setToolTip("Exit");
    m_picExit->setPixmap(DrawExitPicture());
    m_picExit->setFixedSize(kButtonSize, kButtonSize);
    m_picExit->installEventFilter(this);
    // Pictures to the eye, buttons to a screen reader; the window manager's keys (and the menu
    // bar for the rest) serve the keyboard, so Tab passes them by.
    SetKitRole(m_picMin, QAccessible::Button, "Minimize");
    SetKitRole(m_picExit, QAccessible::Button, "Exit");
    setAccessibleName(kTitleText);
}

void TitleStrip::PaintTitleBar() {
    const int width = this->width();
    m_background = QPixmap(width, kStripHeight);
    m_background.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&m_background);
    p.drawPixmap(0, 0, m_titleLeft);
    for (int x = m_titleLeft.width(); x <= width; ++x)
        p.drawPixmap(x, 0, m_titleBack);
    p.drawPixmap(width - m_titleRight.width() - 1, 0, m_titleRight);
    m_picExit->move(width - 3 - m_picExit->width(), 0);
    m_picMin->move(width - 6 - 2 * m_picExit->width(), 0);
}

void TitleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PaintTitleBar();
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    // Drawn twice, white one pixel to the lower right first, so the black text has a shadow.
    p.setFont(font());
    const int ascent = QFontMetrics(font()).ascent();
    p.setPen(Qt::white);
    p.drawText(61, 3 + ascent, kTitleText);
    p.setPen(Qt::black);
    p.drawText(60, 2 + ascent, kTitleText);
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    HandleTitleDrag(window(), event);
}
void TitleStrip::mouseMoveEvent(QMouseEvent* event) {
    HandleTitleDrag(window(), event);
}
void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    HandleTitleDrag(window(), event);
}

bool TitleStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_picMin && watched != m_picExit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The pictures are buttons, not part of the strip that drags the window.
            return true;
        case QEvent::KeyPress: {
            // A screen reader's "press" arrives as Space.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            if (watched == m_picMin)
                emit MinimizeClicked();
            else
                emit ExitClicked();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* picture = static_cast<QWidget*>(watched);
            // A click is a press and a release on the picture; releasing elsewhere cancels.
            if (mouse->button() == Qt::LeftButton && picture->rect().contains(mouse->position().toPoint())) {
                if (watched == m_picMin)
                    emit MinimizeClicked();
                if (watched == m_picExit)
                    emit ExitClicked();
            }
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}
