/*
 * Implements a twips-laid-out menu bar whose items are labels kept in m_items, where slot 0 is a
 * hidden template. setItem places each item after its left neighbour. The event filter on every
 * label turns pointer moves into Hover, which frames the item and records the pop-up position, and
 * a completed left click into ItemClick. Keyboard mode is simply holding the focus:
 * SelectByKeyboard remembers the previous focus widget, keyPressEvent walks the items with
 * NextItem, and choosing an item gives the focus back before ItemClick is emitted. The border, the
 * bottom line and the hover frame are OutlineShapes recoloured by Refresh, and the background is
 * painted from the colour Refresh last applied.
 */
#include "gui/kit/ctrl_PullDownMenu.h"

#include "gui/kit/KitAccessible.h"
#include "gui/kit/OutlineShape.h"
#include "gui/kit/Twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kItemTop = 15;
constexpr int kItemHeight = 195;
constexpr int kTemplateWidth = 300;
constexpr int kFrameTop = 15;
constexpr int kFrameHeight = 230;
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kBlue(0x00, 0x00, 0xFF);

}  // namespace

ctrl_PullDownMenu::ctrl_PullDownMenu(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ctrl_PullDownMenu"));
    setFont(KitFont(QStringLiteral("Tahoma"), 8.25));
    // 270 twips give an 18 px bar.
    setFixedHeight(TwipsToPixels(kBarHeight));
    // Reached by Alt or F10 through the owner, never by Tab.
    setFocusPolicy(Qt::NoFocus);
    SetKitRole(this, QAccessible::MenuBar, QStringLiteral("Menu"));

    // Outlines first, so the items lie above them and keep the mouse.
    m_border = new OutlineShape(OutlineShape::Kind::Rectangle, this);
    m_border->setObjectName(QStringLiteral("shp_Border"));
    m_line = new OutlineShape(OutlineShape::Kind::Line, this);
    m_line->setObjectName(QStringLiteral("lin_Line"));
    m_line->hide();
    m_hoverFrame = new OutlineShape(OutlineShape::Kind::Rectangle, this);
    m_hoverFrame->setObjectName(QStringLiteral("shp_MouseMove"));
    m_hoverFrame->hide();

    // The template sits at -320 twips, left of the bar, and is never shown. Item 1 is laid out
    // after it at -320 + 300 + 75 = 55 twips.
    ItemSlot templ;
    templ.label = new QLabel(QStringLiteral("Item"), this);
    templ.label->setObjectName(QStringLiteral("lbl_Item0"));
    templ.label->setAlignment(Qt::AlignCenter);
    templ.label->hide();
    templ.left = kTemplateLeft;
    templ.width = kTemplateWidth;
    m_items.push_back(templ);

    // A new bar shows its stored colours at once.
    for (OutlineShape* shape : {m_border, m_hoverFrame, m_line})
        shape->SetColor(m_foreColor);
    // The background shown is only updated through this copy, so SetBackColor alone does not
    // repaint until Refresh.
    m_shownBackColor = m_backColor;
    LayOut();
}

// Only the template is re-placed here; items keep the places setItem gave them. The hover frame
// keeps its x and width and takes the rows 15 to 245 twips, which is y 1 and height 15 px.
void ctrl_PullDownMenu::LayOut() {
    m_hoverIndex = -1;
    const int w = width();
    const int h = TwipsToPixels(kBarHeight);
    m_border->setGeometry(0, 0, w, h);
    m_line->setGeometry(0, TwipsToPixels(kBarHeight - 15), w, 1);
    m_items[0].left = kTemplateLeft;
    PlaceItem(m_items[0]);
    const QRect frame = TwipsRectToPixels(0, kFrameTop, 0, kFrameHeight);
    m_hoverFrame->setGeometry(m_hoverFrame->x(), frame.y(), m_hoverFrame->width(), frame.height());
}

void ctrl_PullDownMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void ctrl_PullDownMenu::PlaceItem(const ItemSlot& slot) {
    slot.label->setGeometry(TwipsRectToPixels(slot.left, kItemTop, slot.width, kItemHeight));
}

// The frame is hidden on every call, since the items it surrounded may move. Setting item 1 also
// forgets the hovered item, as the row is being rebuilt.
void ctrl_PullDownMenu::setItem(const QString& m_Item, int v_iItemcount) {
    if (v_iItemcount == 1)
        m_hoverIndex = -1;
    m_hoverFrame->hide();
    // Item 0 is the template, never an item of its own.
    if (v_iItemcount < 1)
        return;
    const auto index = static_cast<size_t>(v_iItemcount);
    // Skipped numbers leave null slots, which every lookup passes over.
    if (index >= m_items.size())
        m_items.resize(index + 1);
    ItemSlot& slot = m_items[index];
    if (slot.label == nullptr) {
        const ItemSlot& templ = m_items[0];
        slot.label = new QLabel(templ.label->text(), this);
        slot.label->setObjectName(QStringLiteral("lbl_Item%1").arg(v_iItemcount));
        slot.label->setAlignment(templ.label->alignment());
        // Mouse tracking lets MouseMove reach the filter without a button held, so hovering works.
        slot.label->setMouseTracking(true);
        slot.label->installEventFilter(this);
        slot.left = templ.left;
        slot.width = templ.width;
    }
    // "&&" is a plain "&"; the first single "&" marks the access key.
    QString plain;
    QString shown;
    slot.key = QChar();
    // For example, "&Main" gives key 'm', plain "Main" and "<u>M</u>ain". "A&&B" gives "A&B" with
    // no key. A trailing "&" stays as text. A second single "&" is dropped and the character after
    // it kept as plain text.
    for (qsizetype i = 0; i < m_Item.size(); ++i) {
        QChar c = m_Item[i];
        if (c == '&' && i + 1 < m_Item.size()) {
            c = m_Item[++i];
            if (c != '&' && slot.key.isNull()) {
                slot.key = c.toLower();
                plain += c;
                shown += QStringLiteral("<u>%1</u>").arg(QString(c).toHtmlEscaped());
                continue;
            }
        }
        plain += c;
        shown += QString(c).toHtmlEscaped();
    }
    // Rich text only when a key is underlined; other text stays plain so characters like "<" are
    // not read as markup.
    slot.label->setTextFormat(slot.key.isNull() ? Qt::PlainText : Qt::RichText);
    slot.label->setText(slot.key.isNull() ? plain : shown);
    SetKitRole(slot.label, QAccessible::MenuItem, plain);
    if (!slot.key.isNull())
        slot.label->setAccessibleDescription(QStringLiteral("Alt+%1").arg(slot.key.toUpper()));
    QPalette palette = slot.label->palette();
    palette.setColor(QPalette::WindowText, m_foreColor);
    slot.label->setPalette(palette);
    // The width is the text advance plus 150 twips of padding. For example, a 30 px text gives 450
    // + 150 = 600 twips, so the next item starts at 55 + 600 + 75 = 730.
    slot.width = PixelsToTwips(QFontMetrics(font()).horizontalAdvance(plain)) + 150;
    // Without a left neighbour the item keeps its place.
    const ItemSlot& previous = m_items[index - 1];
    if (previous.label != nullptr)
        slot.left = previous.left + previous.width + kItemGap;
    PlaceItem(slot);
    slot.label->show();
}

void ctrl_PullDownMenu::Refresh() {
    // Repaints only when the background colour actually changed.
    if (m_shownBackColor != m_backColor) {
        m_shownBackColor = m_backColor;
        update();
    }
    for (OutlineShape* shape : {m_border, m_hoverFrame, m_line})
        shape->SetColor(m_foreColor);
    // The owner sets the colours before or after the items; either way they all follow.
    for (size_t i = 1; i < m_items.size(); ++i) {
        if (m_items[i].label == nullptr)
            continue;
        QPalette palette = m_items[i].label->palette();
        palette.setColor(QPalette::WindowText, m_foreColor);
        m_items[i].label->setPalette(palette);
    }
}

// The full rectangle and the bottom line swap; exactly one of them is visible.
void ctrl_PullDownMenu::SetHideBorder(bool hide) {
    m_hideBorder = hide;
    m_border->setVisible(!hide);
    m_line->setVisible(hide);
}

// Index 0, the template, and numbers never set give nullopt, as for an index out of range.
std::optional<int> ctrl_PullDownMenu::ItemLeft(int index) const {
    if (index < 1 || static_cast<size_t>(index) >= m_items.size() || m_items[index].label == nullptr) {
        return std::nullopt;
    }
    return m_items[index].left;
}

std::optional<int> ctrl_PullDownMenu::ItemWidth(int index) const {
    if (index < 1 || static_cast<size_t>(index) >= m_items.size() || m_items[index].label == nullptr) {
        return std::nullopt;
    }
    return m_items[index].width;
}

// Unlike ItemLeft, index 0 returns the hidden template label; a null slot gives nullptr.
QLabel* ctrl_PullDownMenu::Item(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        return nullptr;
    return m_items[index].label;
}

// Starts at 1, so the template never counts as an item.
int ctrl_PullDownMenu::IndexOf(const QObject* label) const {
    for (size_t i = 1; i < m_items.size(); ++i) {
        if (m_items[i].label == label)
            return static_cast<int>(i);
    }
    return -1;
}

// The frame reaches 15 twips beyond each side of the item. For example, left 55 and width 600 give
// a frame from 40 to 670 twips, that is x 3 px and width 42 px. A blue frame keeps its colour; any
// other colour becomes silver. The pop-up corner is 30 twips left of the frame (10 here) and 30
// twips below it (275).
void ctrl_PullDownMenu::Hover(int index) {
    if (m_hoverIndex == index)
        return;
    m_hoverIndex = index;
    const ItemSlot& slot = m_items[static_cast<size_t>(index)];
    const int frameLeft = slot.left - 15;
    const int frameWidth = slot.width + 30;
    m_hoverFrame->setGeometry(TwipsRectToPixels(frameLeft, kFrameTop, frameWidth, kFrameHeight));
    if (m_hoverFrame->Color() != kBlue)
        m_hoverFrame->SetColor(kSilver);
    m_hoverFrame->show();
    m_selectionLeft = frameLeft - 30;
    m_selectionBottom = static_cast<int>(std::lround(kFrameTop + kFrameHeight + 30.0));
}

bool ctrl_PullDownMenu::eventFilter(QObject* watched, QEvent* event) {
    const int index = IndexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    // Events for widgets that are not items go to the base filter untouched.
    switch (event->type()) {
        case QEvent::MouseMove:
            Hover(index);
            return true;
        case QEvent::KeyPress:
            // An item pressed through a screen reader, which sends Space to the item itself.
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
                return false;
            Hover(index);
            emit ItemClick(index);
            return true;
        // The press is swallowed and only remembered; the click is decided on release.
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_pressedItem = watched;
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click counts only when the left button is released over the same label it was
            // pressed on, so dragging off an item cancels it.
            const bool clicked = m_pressedItem == watched && mouse->button() == Qt::LeftButton &&
                                 static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
            m_pressedItem = nullptr;
            if (clicked)
                emit ItemClick(index);
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void ctrl_PullDownMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_shownBackColor);
}

// Cycles through indices 1 to count - 1, skipping null slots. For example, with items 1 to 3,
// index 1 and step -1 give ((0 - 1) % 3 + 3) % 3 + 1 = 3, and index 0 and step 1 give 1. When no
// other slot has a label, index itself is returned.
int ctrl_PullDownMenu::NextItem(int index, int step) const {
    const int count = static_cast<int>(m_items.size());
    for (int tried = 1; tried < count; ++tried) {
        const int candidate = ((index - 1 + step * tried) % (count - 1) + (count - 1)) % (count - 1) + 1;
        if (m_items[static_cast<size_t>(candidate)].label != nullptr)
            return candidate;
    }
    return index;
}

void ctrl_PullDownMenu::ActivateByKeyboard() {
    // With no items this selects index 0, which SelectByKeyboard rejects.
    SelectByKeyboard(NextItem(0, 1));
}

bool ctrl_PullDownMenu::SelectByKeyboard(int index) {
    if (!ItemLeft(index))
        return false;
    // The previous focus is remembered only on entering keyboard mode, so walking between items
    // keeps the widget to return to.
    if (!hasFocus()) {
        m_focusBefore = QApplication::focusWidget();
        setFocus(Qt::ShortcutFocusReason);
    }
    // Drawn as a hover, so the pop-up goes where a click on the item would put it.
    if (m_hoverIndex == index)
        m_hoverFrame->show();
    Hover(index);
    return true;
}

int ctrl_PullDownMenu::ItemForKey(QChar key) const {
    const QChar wanted = key.toLower();
    for (size_t i = 1; i < m_items.size(); ++i)
        if (m_items[i].label != nullptr && !wanted.isNull() && m_items[i].key == wanted)
            return static_cast<int>(i);
    return -1;
}

bool ctrl_PullDownMenu::ChooseByKeyboard(int index) {
    if (!SelectByKeyboard(index))
        return false;
    // A synthetic Return runs the same path as pressing Enter on the now hovered item.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    keyPressEvent(&enter);
    return true;
}

void ctrl_PullDownMenu::ClearHover() {
    m_hoverFrame->hide();
    m_hoverIndex = -1;
}

void ctrl_PullDownMenu::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // In keyboard mode the frame stays where the keyboard put it.
    if (!hasFocus())
        ClearHover();
}

void ctrl_PullDownMenu::LeaveKeyboardMode() {
    // m_focusBefore is a QPointer, so a widget deleted meanwhile reads as null and the bar just
    // drops the focus.
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

void ctrl_PullDownMenu::keyPressEvent(QKeyEvent* event) {
    // With nothing hovered, keys act from the first existing item.
    const int current = m_hoverIndex > 0 ? m_hoverIndex : NextItem(0, 1);
    switch (event->key()) {
        case Qt::Key_Left:
            SelectByKeyboard(NextItem(current, -1));
            break;
        case Qt::Key_Right:
            SelectByKeyboard(NextItem(current, 1));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Down: {
            // The chosen item's panel or pop-up takes the focus from here.
            LeaveKeyboardMode();
            m_keyboardClick = true;
            // A slot connected to ItemClick may delete the bar; the guard keeps the flag reset
            // from touching a deleted object.
            QPointer<ctrl_PullDownMenu> alive(this);
            emit ItemClick(current);
            if (alive)
                m_keyboardClick = false;
            break;
        }
        case Qt::Key_Escape:
        case Qt::Key_F10:
            LeaveKeyboardMode();
            break;
        default: {
            // An item's access key, with or without Alt, as in any menu bar.
            const int byKey = event->text().isEmpty() ? -1 : ItemForKey(event->text().front());
            // Keys that are not an access key go to the base handler and are not accepted here.
            if (byKey < 0)
                return QWidget::keyPressEvent(event);
            ChooseByKeyboard(byKey);
            break;
        }
    }
    event->accept();
}

void ctrl_PullDownMenu::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Cleared so the next SelectByKeyboard records the focus afresh.
    m_focusBefore = nullptr;
    // The frame showed where the keyboard was; once the focus is elsewhere it would mislead.
    if (!underMouse())
        ClearHover();
}
