/*
 * Draws a skinnable command button. A 144-column strip holding a normal and a pressed face is
 * painted once. Whenever the face must change, DrawFace asks FaceBlits for copies of a left cap,
 * repeated middle tiles and a right cap, and ComposeFace paints them onto an image as wide as the
 * widget. Every magenta pixel then becomes transparent and falls outside the widget's mask. Mouse
 * presses, Space and Enter show the pressed face and later raise Click through ReleasePress, while
 * m_leftDown and m_spaceDown keep one input from starting a press while the other holds one.
 */
#include "gui/kit/ctrl_SkinableButton.h"

#include "gui/kit/KitAccessible.h"
#include "gui/kit/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>

#include <cmath>

namespace {

// Strip columns where one face's left cap, middle tile and right cap start, plus the caption's top
// offset in twips; the pressed face lowers the caption from 60 to 75 twips.
struct FacePieces {
    int leftCapX;
    int tileX;
    int rightCapX;
    int captionTopTwips;
};

// The normal face spans strip columns 0 to 69 (54 + 16 - 1) and the pressed one 72 to 143 (128 +
// 16 - 1), so columns 70 and 71 stay magenta between them.
constexpr FacePieces kNormal{0, 15, 54, 60};
constexpr FacePieces kPressed{72, 83, 128, 75};
constexpr int kCapWidth = 15;
constexpr int kTileWidth = 15;
constexpr int kRightCapWidth = 16;

// Straight-line blend per colour channel: t = 0 gives a, t = 1 gives b and t = 0.5 the midpoint;
// alpha is not blended.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A rounded face from column x0 to x1 (inclusive). Every column between the corners is the same,
// so any 15-pixel slice of the middle tiles without a seam.
void DrawSkinFace(QImage& strip, int x0, int x1, const QColor& top, const QColor& bottom,
                  const QColor& border, const QColor& innerTop) {
    const int h = strip.height();
    for (int y = 0; y < h; ++y) {
        // Corner rounding: the top and bottom rows lose two columns at each end and the rows next
        // to them lose one, so those pixels keep the strip's magenta.
        const int cut = (y == 0 || y == h - 1) ? 2 : ((y == 1 || y == h - 2) ? 1 : 0);
        // Row 1 is a flat highlight; every other row blends top to bottom by y / (h - 1), so with
        // h = 24 row 0 is exactly top, row 23 exactly bottom and row 12 is 12/23 of the way.
        const QColor fill = y == 1 ? innerTop : Mix(top, bottom, static_cast<double>(y) / (h - 1));
        for (int x = x0 + cut; x <= x1 - cut; ++x) {
            // The top and bottom rows are border all along; other rows get border only at their
            // first and last drawn column.
            const bool edge = y == 0 || y == h - 1 || x == x0 + cut || x == x1 - cut;
            strip.setPixelColor(x, y, edge ? border : fill);
        }
    }
}

QImage DrawSkinStrip() {
    QImage strip(144, ctrl_SkinableButton::kHeight, QImage::Format_RGB32);
    // Magenta goes down first, so the gaps around and between the faces and the cut corners are
    // key colour.
    strip.fill(QColor::fromRgb(ctrl_SkinableButton::kKeyColor));
    DrawSkinFace(strip, 0, kNormal.rightCapX + kRightCapWidth - 1, QColor(0xFC, 0xFC, 0xFC),
                 QColor(0xC6, 0xC6, 0xC6), QColor(0x55, 0x55, 0x55), QColor(0xFF, 0xFF, 0xFF));
    DrawSkinFace(strip, kPressed.leftCapX, kPressed.rightCapX + kRightCapWidth - 1, QColor(0xB4, 0xB4, 0xB4),
                 QColor(0xE6, 0xE6, 0xE6), QColor(0x33, 0x33, 0x33), QColor(0x9C, 0x9C, 0x9C));
    return strip;
}

}  // namespace

ctrl_SkinableButton::ctrl_SkinableButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ctrl_SkinableButton"));
    // The face image is painted over the whole widget, so no system background needs painting
    // first.
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(kHeight);
    // Tab reaches it; a mouse press does not move the focus, as before.
    setFocusPolicy(Qt::TabFocus);

    m_caption = new QLabel(QStringLiteral("Caption"), this);
    m_caption->setObjectName(QStringLiteral("lbl_Caption"));
    m_caption->setFont(KitFont(QStringLiteral("Tahoma"), 8.25));
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Presses on the caption are presses on the button.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8C, 0x8C, 0x8C));
    m_caption->setPalette(palette);

    SetKitRole(this, QAccessible::Button, m_caption->text());
    resize(75, kHeight);
    // Builds the first face and mask at 75 x 24.
    Refresh();
}

QString ctrl_SkinableButton::Caption() const {
    return m_caption->text();
}

void ctrl_SkinableButton::SetCaption(const QString& caption) {
    m_caption->setText(caption);
    // Keeps the accessible name in step with the visible caption.
    setAccessibleName(caption);
}

void ctrl_SkinableButton::SetEnabled(bool enabled) {
    // Enabling draws the normal face first, so a button disabled while showing pressed comes back
    // unpressed.
    if (enabled)
        Refresh();
    setEnabled(enabled);
}

void ctrl_SkinableButton::Refresh() {
    DrawFace(false);
}

const QImage& ctrl_SkinableButton::SkinStrip() {
    // Built on first use and then shared by every button and the static helpers; C++ makes this
    // one-time initialisation thread safe.
    static const QImage strip = DrawSkinStrip();
    return strip;
}

std::vector<ctrl_SkinableButton::Blit> ctrl_SkinableButton::FaceBlits(int widthPx, bool pressed) {
    const FacePieces& pieces = pressed ? kPressed : kNormal;
    std::vector<Blit> blits;
    blits.push_back({pieces.leftCapX, kCapWidth, 0});
    // Nearest whole number of tiles, halves to even; the right cap covers any overshoot.
    const long tiles = std::lrint(static_cast<double>(widthPx) / kTileWidth);
    // Tiles start at column 15, each one tile further on; for widthPx 75, 75 / 15 gives 5 tiles at
    // 15, 30, 45, 60 and 75, the last wholly off the face, and the right cap at 59 paints over the
    // end of the tile at 60. For widthPx 100, 6.67 rounds to 7 tiles.
    for (long i = 1; i <= tiles; ++i) {
        blits.push_back({pieces.tileX, kTileWidth, static_cast<int>(i) * kTileWidth});
    }
    // The right cap comes last so it overwrites any tile reaching its columns; its destination is
    // widthPx - 16, negative for a face narrower than 16 pixels.
    blits.push_back({pieces.rightCapX, kRightCapWidth, widthPx - kRightCapWidth});
    return blits;
}

QImage ctrl_SkinableButton::ComposeFace(int widthPx, bool pressed) {
    // A width of at least 1 keeps the image non-null for a widget with no width; the magenta fill
    // remains wherever no blit lands.
    QImage face(std::max(widthPx, 1), kHeight, QImage::Format_RGB32);
    face.fill(QColor::fromRgb(kKeyColor));
    QPainter painter(&face);
    // Source mode copies strip pixels exactly, key colour included, instead of blending them;
    // parts of a blit past the image edge are clipped.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Blit& blit : FaceBlits(widthPx, pressed)) {
        painter.drawImage(QPoint(blit.dstX, 0), SkinStrip(), QRect(blit.srcX, 0, blit.width, kHeight));
    }
    return face;
}

void ctrl_SkinableButton::DrawFace(bool pressed) {
    // The face image is always kHeight tall, so a widget of any other height is brought back to it
    // first.
    if (height() != kHeight)
        resize(width(), kHeight);
    const FacePieces& pieces = pressed ? kPressed : kNormal;
    // The caption spans the whole width, centred by its alignment, and drops by the pressed offset
    // so the text sinks with the face.
    m_caption->setGeometry(0, TwipsToPixels(pieces.captionTopTwips), width(), m_caption->sizeHint().height());

    m_face = ComposeFace(width(), pressed);
    m_pressedFace = pressed;
    // Magenta is the key colour: it is neither painted nor part of the button's shape.
    m_visibleFace = m_face.convertToFormat(QImage::Format_ARGB32);
    QRegion shape;
    // Each row is scanned for runs of non-key pixels; x goes one past the last column as a
    // sentinel so a run touching the right edge is closed too. For a row of key, key, face, face,
    // face, key the run opens at 2 and closes at 5, adding QRect(2, y, 3, 1).
    for (int y = 0; y < m_visibleFace.height(); ++y) {
        // Format_ARGB32 holds one QRgb per pixel, so a scan line can be read and written as a QRgb
        // array.
        auto* line = reinterpret_cast<QRgb*>(m_visibleFace.scanLine(y));
        int runStart = -1;
        for (int x = 0; x <= m_visibleFace.width(); ++x) {
            const bool key = x == m_visibleFace.width() || line[x] == kKeyColor;
            if (key && x < m_visibleFace.width())
                line[x] = qRgba(0, 0, 0, 0);
            if (!key && runStart < 0)
                runStart = x;
            if (key && runStart >= 0) {
                shape += QRect(runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    // The mask clips painting, and presses on the cut corners pass to whatever lies beneath.
    setMask(shape);
    update();
}

void ctrl_SkinableButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_visibleFace);
    if (hasFocus()) {
        // Inside the rounded border, clear of the caps' corners, in the caption's colour.
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // With a 1-pixel pen the ring covers x 3 to width - 4 and y 3 to 20.
        painter.drawRect(QRect(3, 3, width() - 7, kHeight - 7));
    }
}

void ctrl_SkinableButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Marks that a left press began here; mouseReleaseEvent raises Click only when this is set.
    m_leftDown = true;
    DrawFace(true);
}

void ctrl_SkinableButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_leftDown)
        return;
    m_leftDown = false;
    ReleasePress();
}

void ctrl_SkinableButton::ReleasePress() {
    // The face stays pressed while the handler runs; the handler may delete the button.
    QPointer<ctrl_SkinableButton> alive(this);
    // Click is emitted while the pressed face is still drawn.
    emit Click();
    if (alive)
        Refresh();
}

void ctrl_SkinableButton::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Space:
            // Held down, the key repeats: one press, one Click when it is let go.
            if (!event->isAutoRepeat() && !m_leftDown) {
                m_spaceDown = true;
                DrawFace(true);
            }
            // Space is accepted even when it starts nothing, so it never reaches the base class.
            return event->accept();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter starts nothing while the mouse or Space holds a press; otherwise it draws the
            // pressed face and emits Click at once, without waiting for a release.
            if (!event->isAutoRepeat() && !m_leftDown && !m_spaceDown) {
                DrawFace(true);
                ReleasePress();
            }
            return event->accept();
        default:
            return QWidget::keyPressEvent(event);
    }
}

void ctrl_SkinableButton::keyReleaseEvent(QKeyEvent* event) {
    // Only the first real release of a Space that started a press raises Click; every other
    // release goes to the base class.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || !m_spaceDown)
        return QWidget::keyReleaseEvent(event);
    m_spaceDown = false;
    event->accept();
    ReleasePress();
}

void ctrl_SkinableButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so paintEvent draws the dotted ring.
    update();
}

void ctrl_SkinableButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Leaving with Space held cancels that press, as a mouse does when released elsewhere.
    if (m_spaceDown) {
        m_spaceDown = false;
        Refresh();
    }
    // Repaints so the ring disappears.
    update();
}

void ctrl_SkinableButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The face and the mask depend on the width, so both are rebuilt on every size change.
    Refresh();
}

void ctrl_SkinableButton::changeEvent(QEvent* event) {
    // On becoming enabled, half-done presses are forgotten, so a later release raises no Click,
    // and the normal face is drawn again.
    if (event->type() == QEvent::EnabledChange && isEnabled()) {
        m_leftDown = false;
        m_spaceDown = false;
        Refresh();
    }
    QWidget::changeEvent(event);
}
