/*
 * Shows a frameless modal box that either asks a question with one to three buttons (XPBox,
 * answered with a code) or asks for a short line of text (InputBoxXP, answered with that text).
 * Each showing starts with LoadControls and PrepareText. ApplyLayout then measures the prompt with
 * FitPrompt, places every piece from the twips rectangles that ComputeLayout returns and cuts the
 * rounded window shape with WindowRegion. The buttons are picture labels: the box filters their
 * events, and those of their captions and the text field, to draw static, hover and pressed faces
 * and a focus mark. ButtonAction stores the answer in m_answer or m_inputText and ends exec, and
 * the caller reads those members once RunModal returns.
 */
#include "gui/kit/frmXPbox.h"

#include "gui/kit/DragArmed.h"
#include "gui/kit/KitAccessible.h"
#include "gui/kit/OutlineShape.h"
#include "gui/kit/Twips.h"
#include "gui/kit/XPboxArt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Designed sizes, in twips.
constexpr int kButtonWidth = 1095;
// Every layout constant here is in twips; kButtonWidth and kButtonHeight give each button's size,
// and kPromptTop is where the prompt starts below the 450-twip title bar.
constexpr int kButtonHeight = 315;
constexpr int kPromptTop = 600;
constexpr int kPromptWidth = 2550;
constexpr int kInputPromptWidth = 4000;
constexpr int kMinWidth = 2000;
constexpr int kTitleLeftWidth = 240;
constexpr int kTitleRightWidth = 435;
constexpr int kTitleHeight = 450;
constexpr int kBorderSize = 60;
constexpr int kBottomLeftWidth = 195;
constexpr int kBottomLeftHeight = 165;
constexpr int kBottomRightWidth = 165;
constexpr int kBottomRightHeight = 210;
// The input field accepts at most 12 characters; LoadControls sets this again at every showing.
constexpr int kInputMaxLength = 12;

const QColor kBackground(0xCE, 0xCE, 0xCE);
const QColor kNavy(0x00, 0x00, 0x80);
// Colour of the four lines drawn around the input field.
const QColor kInputLine(0xB0, 0xD0, 0xF0);

QFont PromptFont() {
    return KitFont(QStringLiteral("Verdana"), 8.25);
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// With stretched set, the pixmap is scaled to whatever geometry the label gets later; otherwise it
// is drawn at its own size.
QLabel* MakePicture(QWidget* parent, const char* name, const QPixmap& pixmap, bool stretched) {
    QLabel* label = MakeLabel(parent, name);
    label->setPixmap(pixmap);
    label->setScaledContents(stretched);
    label->resize(pixmap.size());
    return label;
}

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text) {
    QLabel* label = MakeLabel(parent, name);
    label->setFont(PromptFont());
    label->setAlignment(Qt::AlignCenter);
    label->setText(text);
    // Mouse tracking lets hover moves over the caption text reach the box's event filter as well.
    label->setMouseTracking(true);
    return label;
}

void SetTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void PlaceTwips(QWidget* widget, const QRect& twips) {
    widget->setGeometry(TwipsRectToPixels(twips.x(), twips.y(), twips.width(), twips.height()));
}

// Each line is a 1-pixel-thick widget: horizontal when both ends share a row, otherwise vertical
// downward from y1; a zero or negative length still gets one pixel.
void PlaceLine(QWidget* widget, const QLine& twips) {
    const int x1 = TwipsToPixels(twips.x1());
    const int y1 = TwipsToPixels(twips.y1());
    const int x2 = TwipsToPixels(twips.x2());
    const int y2 = TwipsToPixels(twips.y2());
    if (y1 == y2) {
        widget->setGeometry(x1, y1, std::max(x2 - x1, 1), 1);
    } else {
        widget->setGeometry(x1, y1, 1, std::max(y2 - y1, 1));
    }
}

// Converts a label's preferred size to twips, so ComputeLayout works in one unit.
QSize SizeInTwips(const QLabel* label) {
    const QSize hint = label->sizeHint();
    return QSize(PixelsToTwips(hint.width()), PixelsToTwips(hint.height()));
}

// Lines of about equal length, each broken after its last space.
QString BreakIntoLines(const QString& text, int naturalWidth, int limit) {
    const int length = static_cast<int>(text.size());
    // At least two lines, or more when the one-line width is several limits wide; perLine is the
    // rounded-up share of characters. For 100 characters with naturalWidth 9000 and limit 4000,
    // lines = 3 and perLine = 34.
    const int lines = std::max(2, static_cast<int>(std::ceil(static_cast<double>(naturalWidth) / limit)));
    const int perLine = std::max(1, (length + lines - 1) / lines);
    QString result;
    int start = 0;
    while (start < length) {
        if (length - start <= perLine) {
            result += text.mid(start);
            break;
        }
        // The break falls at the last space at or before start + perLine; if that space lies
        // before start, it falls at the first space after that point; with no space left at all,
        // the rest stays on one line.
        int space = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), start + perLine));
        if (space < start)
            space = static_cast<int>(text.indexOf(QLatin1Char(' '), start + perLine));
        if (space < 0) {
            result += text.mid(start);
            break;
        }
        // The space stays at the end of its line, just before the newline.
        result += text.mid(start, space - start + 1) + QLatin1Char('\n');
        start = space + 1;
    }
    return result;
}

}  // namespace

frmXPbox::frmXPbox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmXPbox"));
    setModal(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);

    // Created bottom to top: frame pictures, title texts, prompt, buttons, captions, input.
    m_bLeft = MakePicture(this, "BLeft", XPboxArt::BorderLeft(), true);
    m_bRight = MakePicture(this, "BRight", XPboxArt::BorderRight(), true);
    m_bottom = MakePicture(this, "Bottom", XPboxArt::BorderBottom(), true);
    m_bottomLeft = MakePicture(this, "BottomLeft", XPboxArt::BottomLeft(), false);
    m_bottomRight = MakePicture(this, "BottomRight", XPboxArt::BottomRight(), false);
    m_titleLeft = MakePicture(this, "TitleLeft", XPboxArt::TitleLeft(), false);
    m_title = MakePicture(this, "Title", XPboxArt::Title(), true);
    m_titleRight = MakePicture(this, "TitleRight", XPboxArt::TitleRight(), false);

    m_caption1 = MakeLabel(this, "Caption1");
    m_caption2 = MakeLabel(this, "Caption2");
    for (QLabel* caption : {m_caption1, m_caption2}) {
        caption->setFont(KitFont(QStringLiteral("Verdana"), 8.25, true));
    }
    SetTextColor(m_caption1, kNavy);
    SetTextColor(m_caption2, Qt::white);
    // The shadow text lies under the white one; presses there belong to the title bar.
    m_caption1->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_prompt = MakeLabel(this, "lbl_Prompt");
    m_prompt->setFont(PromptFont());
    SetTextColor(m_prompt, Qt::black);

    // Ok_Static, Ok_Over and Ok_Press: every button shows a copy of one of them.
    m_facePictures[static_cast<int>(Face::Static)] = XPboxArt::ButtonStatic();
    m_facePictures[static_cast<int>(Face::Over)] = XPboxArt::ButtonOver();
    m_facePictures[static_cast<int>(Face::Press)] = XPboxArt::ButtonPress();
    m_okButton = MakePicture(this, "Ok", XPboxArt::ButtonStatic(), false);
    m_noButton = MakePicture(this, "No_Button", XPboxArt::ButtonStatic(), false);
    m_cancelButton = MakePicture(this, "Cancel_Button", XPboxArt::ButtonStatic(), false);
    m_lblOk = MakeCaption(this, "lbl_OK", QStringLiteral("OK"));
    m_lblNo = MakeCaption(this, "lbl_No", QStringLiteral("No"));
    m_lblCancel = MakeCaption(this, "lbl_Cancel", QStringLiteral("Cancel"));
    for (QLabel* picture : {m_okButton, m_noButton, m_cancelButton}) {
        picture->setMouseTracking(true);
        // Reached by Tab and the arrows, so the box can be answered by keys alone.
        picture->setFocusPolicy(Qt::TabFocus);
    }
    // The box filters events for each button picture and its caption, so a press on a caption acts
    // on its button (see ButtonOf).
    for (QLabel* label : {m_okButton, m_noButton, m_cancelButton, m_lblOk, m_lblNo, m_lblCancel}) {
        SetTextColor(label, Qt::black);
        label->installEventFilter(this);
    }

    m_fraInput = new QFrame(this);
    m_fraInput->setObjectName(QStringLiteral("FraInput"));
    m_fraInput->setFrameShape(QFrame::NoFrame);
    m_fraInput->setAutoFillBackground(true);
    // The input frame takes the box's background colour.
    m_fraInput->setPalette(palette);
    m_txtInput = new QLineEdit(m_fraInput);
    m_txtInput->setObjectName(QStringLiteral("TxtInput"));
    m_txtInput->setFrame(false);
    m_txtInput->setFont(PromptFont());
    QPalette inputPalette = m_txtInput->palette();
    inputPalette.setColor(QPalette::Text, Qt::black);
    m_txtInput->setPalette(inputPalette);
    // Filtered so that Enter, Escape and Tab in the field answer the box or move the focus instead
    // of editing.
    m_txtInput->installEventFilter(this);
    // Frame pieces, the title drawn twice for its shadow and the buttons' captions (the buttons
    // carry their names): nothing a screen reader should read out.
    for (QWidget* look : std::initializer_list<QWidget*>{
             m_bLeft, m_bRight, m_bottom, m_bottomLeft, m_bottomRight, m_titleLeft, m_title, m_titleRight,
             m_caption1, m_caption2, m_lblOk, m_lblNo, m_lblCancel})
        SetKitDecoration(look);
    m_lineUp = new OutlineShape(OutlineShape::Kind::Line, m_fraInput);
    m_lineDown = new OutlineShape(OutlineShape::Kind::Line, m_fraInput);
    m_lineLeft = new OutlineShape(OutlineShape::Kind::Line, m_fraInput);
    m_lineRight = new OutlineShape(OutlineShape::Kind::Line, m_fraInput);
    m_lineUp->setObjectName(QStringLiteral("LineUp"));
    m_lineDown->setObjectName(QStringLiteral("LineDown"));
    m_lineLeft->setObjectName(QStringLiteral("LineLeft"));
    m_lineRight->setObjectName(QStringLiteral("LineRight"));
    for (OutlineShape* line : {m_lineUp, m_lineDown, m_lineLeft, m_lineRight})
        line->SetColor(kInputLine);

    // Presses and drags on the title picture and the white title text reach HandleTitleDrag
    // through the filter.
    m_title->installEventFilter(this);
    m_caption2->installEventFilter(this);

    // The designed state is set once here and again at the start of every showing.
    LoadControls();
}

// Ok and Yes share one code, so the code alone cannot tell a lone OK from Yes; an unanswered box
// gives kAnswerNone.
int frmXPbox::AnswerCode(Answer answer) {
    switch (answer) {
        case Answer::Ok:
        case Answer::Yes:
            return kAnswerYes;
        case Answer::No:
            return kAnswerNo;
        case Answer::Cancel:
            return kAnswerCancel;
        case Answer::None:
            break;
    }
    return kAnswerNone;
}

// Yes only in a message box of type 1 or 2; type 0 and input boxes read OK.
QString frmXPbox::OkCaption(bool messageMode, int boxType) {
    return messageMode && (boxType == 1 || boxType == 2) ? QStringLiteral("Yes") : QStringLiteral("OK");
}

// In an input box the second button reads Cancel, yet ButtonAction still handles it as Button::No.
QString frmXPbox::NoCaption(bool messageMode) {
    return messageMode ? QStringLiteral("No") : QStringLiteral("Cancel");
}

// The designed state of the controls, restored at the start of every showing.
void frmXPbox::LoadControls() {
    for (Button button : {Button::Ok, Button::No, Button::Cancel})
        ShowFace(button, Face::Static);
    m_okHover = m_noHover = m_cancelHover = false;
    m_pressed = nullptr;
    m_txtInput->clear();
    m_txtInput->setMaxLength(kInputMaxLength);
    m_lblOk->setText(QStringLiteral("OK"));
    m_lblNo->setText(QStringLiteral("No"));
    m_lblCancel->setText(QStringLiteral("Cancel"));
    // Only the No picture and the OK caption start out shown; ApplyLayout sets the real visibility
    // from the layout.
    m_noButton->show();
    m_cancelButton->hide();
    m_lblNo->hide();
    m_lblCancel->hide();
    // Cleared so that a box closed without ButtonAction reports no answer and no text.
    m_answer = Answer::None;
    m_inputText.clear();
}

void frmXPbox::PrepareText(const QString& strMessage, const QString& strTitle) {
    // Two spaces are appended before the prompt is measured, so they add to its width.
    m_prompt->setText(strMessage + QStringLiteral("  "));
    for (QLabel* caption : {m_caption1, m_caption2}) {
        caption->setText(strTitle);
        // Each title label is sized to its text, because ApplyLayout only moves them.
        caption->adjustSize();
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
}

// The last argument is not used; IpType picks the buttons, 2 giving three, 1 two and any other
// value one.
int frmXPbox::XPBox(const QString& strMessage, const QString& strTitle, int IpType, int /*TextColor*/) {
    LoadControls();
    m_messageMode = true;
    PrepareText(strMessage, strTitle);
    m_boxType = IpType;
    return ShowMsg();
}

// X and Y are twips and place the box's top-left corner; an input box is not centred afterwards,
// and the colour argument is not used.
QString frmXPbox::InputBoxXP(const QString& strMessage, const QString& strTitle, int X, int Y,
                             int /*TextColor*/) {
    LoadControls();
    move(TwipsToPixels(X), TwipsToPixels(Y));
    m_messageMode = false;
    PrepareText(strMessage, strTitle);
    return ShowInput();
}

int frmXPbox::ShowMsg() {
    m_messageMode = true;
    // Same type-to-count mapping as ComputeLayout; ApplyLayout sets it again from the layout.
    m_buttonCount = m_boxType == 2 ? 3 : (m_boxType == 1 ? 2 : 1);
    m_answer = Answer::None;
    ApplyLayout();
    // Centred on the owner, or on the screen when there is none.
    const QRect area = parentWidget() != nullptr ? parentWidget()->window()->frameGeometry()
                       : screen() != nullptr     ? screen()->availableGeometry()
                                                 : QRect();
    // With no owner and no screen the area is invalid, and the box stays where it was.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    // Enter answers the start button (OK, or Yes when the box asks, unless the caller chose No)
    // until the focus moves.
    QLabel* start = Picture(m_startButton);
    (start->isVisibleTo(this) ? start : m_okButton)->setFocus(Qt::OtherFocusReason);
    DescribeForAccessibility();
    RefreshFocusMark();
    // Every message box beeps as it opens; input boxes do not.
    QApplication::beep();
    // Blocks until ButtonAction calls done; the value exec returns is not used here.
    RunModal();
    return AnswerCode(m_answer);
}

QString frmXPbox::ShowInput() {
    m_messageMode = false;
    m_buttonCount = 2;
    m_inputText.clear();
    ApplyLayout();
    // The field takes the focus, so typing goes there at once.
    m_txtInput->setFocus();
    DescribeForAccessibility();
    RunModal();
    return m_inputText;
}

// Returns exec's result, but the callers read m_answer or m_inputText instead.
int frmXPbox::RunModal() {
    return exec();
}

frmXPbox::PromptFit frmXPbox::FitPrompt(const QString& text, const QFont& font, bool messageMode, int boxType,
                                        int screenWidthTwips) {
    const QFontMetrics metrics(font);
    constexpr int kHuge = 1 << 20;
    PromptFit fit;
    fit.text = text;
    // Natural width: the whole text on one line (explicit line breaks still break it), measured in
    // pixels and converted to twips.
    const int natural = PixelsToTwips(metrics.boundingRect(QRect(0, 0, kHuge, kHuge), 0, text).width());
    int labelWidth = kPromptWidth;
    // Only input boxes and three-button boxes may widen or break their prompt; other message boxes
    // keep the 2550-twip wrapping width.
    if (!messageMode || boxType == 2) {
        // The limit is three quarters of the screen for a message box and half for an input box; a
        // screen width of zero turns breaking off.
        const int limit = messageMode ? screenWidthTwips * 3 / 4 : screenWidthTwips / 2;
        // Example: a screen 28800 twips wide gives an input box a limit of 14400, so a natural
        // width of 20000 is broken into 2 lines, and the size is that of the broken text, with no
        // wrapping.
        if (limit > 0 && natural > limit) {
            fit.text = BreakIntoLines(text, natural, limit);
            fit.wordWrap = false;
            const QRect lines = metrics.boundingRect(QRect(0, 0, kHuge, kHuge), 0, fit.text);
            fit.size = QSize(PixelsToTwips(lines.width()), PixelsToTwips(lines.height()));
            return fit;
        }
        // A short input prompt is widened to 4000 twips; a three-button prompt no wider than one
        // button gets 1295, and any other prompt stays at 2550.
        if (!messageMode && natural < kInputPromptWidth) {
            labelWidth = kInputPromptWidth;
        } else if (messageMode && kButtonWidth >= natural) {
            labelWidth = kButtonWidth + 200;
        }
    }
    // A wrapping label keeps its width unless one word alone is wider.
    int widthPx = TwipsToPixels(labelWidth);
    int widthTwips = labelWidth;
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    // Example: at the 2550 width, any single word measured wider than that becomes the label
    // width, so wrapping never splits a word.
    for (const QString& word : text.split(kBlanks, Qt::SkipEmptyParts)) {
        const int wordPx = metrics.horizontalAdvance(word);
        if (wordPx > widthPx) {
            widthPx = wordPx;
            widthTwips = PixelsToTwips(wordPx);
        }
    }
    // The height is that of the text wrapped at the final width.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, widthPx, kHuge), Qt::TextWordWrap, text);
    fit.size = QSize(widthTwips, PixelsToTwips(wrapped.height()));
    return fit;
}

frmXPbox::Layout frmXPbox::ComputeLayout(const LayoutInput& in) {
    Layout out;
    const int pw = in.prompt.width();
    const int ph = in.prompt.height();
    int w = 0;
    int h = 0;
    if (in.messageMode) {
        out.buttonCount = in.boxType == 2 ? 3 : (in.boxType == 1 ? 2 : 1);
        // 300 twips of margin on each side of the prompt; the height adds the prompt top, the
        // prompt, 500 twips of spacing and the buttons.
        w = pw + 600;
        h = kPromptTop + ph + 500 + kButtonHeight;
        // Never narrower than 2000 twips, nor than the buttons with their gaps.
        w = std::max(w, kMinWidth);
        if (out.buttonCount == 2)
            w = std::max(w, 2 * kButtonWidth + 300);
        if (out.buttonCount == 3)
            w = std::max(w, 3 * kButtonWidth + 400);
        out.prompt = QRect(300, kPromptTop, pw, ph);
        out.promptCentred = true;
        // Buttons sit 250 twips under the prompt, with their captions 55 twips lower.
        const int top = kPromptTop + ph + 250;
        const QSize button(kButtonWidth, kButtonHeight);
        if (out.buttonCount == 1) {
            out.ok = QRect(QPoint((w - kButtonWidth) / 2, top), button);
            out.lblOk = QRect(QPoint((w - in.captionOk.width()) / 2, top + 55), in.captionOk);
        } else if (out.buttonCount == 2) {
            // Example: prompt 2550 x 400 with type 1 gives w = 3150, gap = (3150 - 2190) / 3 =
            // 320, OK at x 320 and No at x 1735, both at top 1250, and h = 1815, with three equal
            // gaps.
            const int gap = (w - 2 * kButtonWidth) / 3;
            out.ok = QRect(QPoint(gap, top), button);
            out.lblOk = QRect(QPoint(out.ok.x() + 370, top + 55), in.captionOk);
            out.no = QRect(QPoint(out.ok.x() + kButtonWidth + gap, top), button);
            // This caption has no offset of its own; spanning its button keeps the text centred.
            out.lblNo = QRect(out.no.x(), top + 55, kButtonWidth, in.captionNo.height());
            out.noVisible = true;
        } else {
            // Three buttons share four equal gaps; each caption has its own fixed offset into its
            // button.
            const int gap = (w - 3 * kButtonWidth) / 4;
            out.ok = QRect(QPoint(gap, top), button);
            out.lblOk = QRect(QPoint(out.ok.x() + 470, top + 55), in.captionOk);
            out.no = QRect(QPoint(out.ok.x() + kButtonWidth + gap, top), button);
            out.lblNo = QRect(QPoint(out.no.x() + 470, top + 55), in.captionNo);
            out.cancel = QRect(QPoint(out.no.x() + kButtonWidth + gap, top), button);
            out.lblCancel = QRect(QPoint(out.cancel.x() + 200, top + 55), in.captionCancel);
            out.noVisible = true;
            out.cancelVisible = true;
        }
    } else {
        out.buttonCount = 2;
        const int th = in.txtInputHeight;
        // Input box: the prompt on the left, then the buttons in a column 200 twips to its right,
        // then 100 twips of margin.
        w = std::max(pw + 200 + kButtonWidth + 100, kMinWidth);
        h = kPromptTop + ph + th + 470 + 100;
        out.prompt = QRect(100, kPromptTop, pw, ph);
        out.promptCentred = false;
        // a splits into three the height left under the title after both buttons and 100 twips;
        // one share goes above OK and one between OK and No.
        const int a = (h - 2 * kButtonHeight - kTitleHeight - 100) / 3;
        out.ok = QRect(pw + 200, a + kTitleHeight, kButtonWidth, kButtonHeight);
        out.lblOk = QRect(out.ok.x(), out.ok.y() + 55, kButtonWidth, in.captionOk.height());
        // Example: prompt 4000 x 200 and field height 300 give w = 5395, h = 1670 and a = (1670 -
        // 1180) / 3 = 163, so OK sits at y 613 and No at y 1091.
        out.no = QRect(out.ok.x(), out.ok.bottom() + 1 + a, kButtonWidth, kButtonHeight);
        out.lblNo = QRect(QPoint(out.no.x() + 230, out.no.y() + 55), in.captionNo);
        out.noVisible = true;
        out.inputVisible = true;
        // The field's frame lines up with the No button, 70 twips from the left and 40 twips
        // larger than the prompt width and the field height.
        out.fraInput = QRect(70, out.no.y(), pw + 40, th + 40);
        const int fw = out.fraInput.width();
        out.txtInput = QRect(70, 20, fw - 150, th);
        // The lines are in the frame's own coordinates: top at 0, bottom at th + 20, left at 60
        // and right at fw - 84.
        out.lineUp = QLine(60, 0, fw - 64, 0);
        out.lineLeft = QLine(60, 0, 60, th + 20);
        out.lineDown = QLine(60, th + 20, fw - 64, th + 20);
        out.lineRight = QLine(fw - 84, 0, fw - 84, th + 20);
    }
    out.width = w;
    out.height = h;
    // Only the title's middle piece stretches; w is at least 2000, so the middle is at least 1325.
    const int middle = w - kTitleLeftWidth - kTitleRightWidth;
    out.titleLeft = QRect(0, 0, kTitleLeftWidth, kTitleHeight);
    out.title = QRect(kTitleLeftWidth, 0, middle, kTitleHeight);
    out.titleRight = QRect(kTitleLeftWidth + middle, 0, kTitleRightWidth, kTitleHeight);
    // The side borders run from the title's foot to the bottom, and the bottom strip fits between
    // them; the corner pictures, created later, lie over those ends.
    out.bLeft = QRect(0, kTitleHeight, kBorderSize, h - kTitleHeight);
    out.bRight = QRect(w - kBorderSize, kTitleHeight, kBorderSize, h - kTitleHeight);
    out.bottom = QRect(kBorderSize, h - kBorderSize, w - 2 * kBorderSize, kBorderSize);
    out.bottomLeft = QRect(0, h - kBottomLeftHeight, kBottomLeftWidth, kBottomLeftHeight);
    out.bottomRight =
        QRect(w - kBottomRightWidth, h - kBottomRightHeight, kBottomRightWidth, kBottomRightHeight);
    return out;
}

QRegion frmXPbox::WindowRegion(int widthPx, int heightPx) {
    // Never smaller than 1695 x 615 twips, so the corner rows below always fit.
    const int w = std::max(widthPx, 1695 / kTwipsPerPixel);
    const int h = std::max(heightPx, 615 / kTwipsPerPixel);
    // (left, top, right, bottom), right and bottom exclusive, right given as w minus this.
    struct Band {
        int left, top, rightFromW, bottom;
    };
    // Rows 1 to 7 narrow towards the top to round the top corners, and row 0 is left out entirely;
    // from row 8 down the region starts full width. For example, {7, 1, 6, 2} keeps row 1 from x 7
    // up to w - 6.
    static constexpr std::array<Band, 7> kTop{
        {{7, 1, 6, 2}, {5, 2, 4, 3}, {4, 3, 3, 4}, {3, 4, 2, 5}, {2, 5, 2, 6}, {1, 6, 1, 7}, {1, 7, 1, 8}}};
    QRegion region(QRect(0, 8, w, h - 8));
    for (const Band& band : kTop) {
        region += QRect(band.left, band.top, (w - band.rightFromW) - band.left, band.bottom - band.top);
    }
    // Pixels cut from both ends of the bottom rows, the last row first.
    static constexpr std::array<int, 8> kBottomCut{8, 6, 4, 3, 2, 2, 1, 1};
    for (int i = 0; i < static_cast<int>(kBottomCut.size()); ++i) {
        // i = 0 is the last row, which loses 8 pixels at each end; the row above loses 6, and so
        // on up to 1.
        const int row = h - 1 - i;
        const int cut = kBottomCut[static_cast<size_t>(i)];
        region -= QRect(0, row, cut, 1);
        region -= QRect(w - cut, row, cut, 1);
    }
    return region;
}

void frmXPbox::ApplyLayout() {
    // Without a screen, a width of 16384 pixels is assumed.
    const int screenWidth =
        screen() != nullptr ? PixelsToTwips(screen()->geometry().width()) : PixelsToTwips(1 << 14);
    // Measures the prompt text that PrepareText has just set.
    m_promptFit = FitPrompt(m_prompt->text(), m_prompt->font(), m_messageMode, m_boxType, screenWidth);
    m_prompt->setText(m_promptFit.text);
    m_prompt->setWordWrap(m_promptFit.wordWrap);

    // Captions are set before their sizes are measured, so the layout sees their final text.
    m_lblOk->setText(OkCaption(m_messageMode, m_boxType));
    m_lblNo->setText(NoCaption(m_messageMode));
    LayoutInput input;
    input.messageMode = m_messageMode;
    input.boxType = m_boxType;
    input.prompt = m_promptFit.size;
    input.captionOk = SizeInTwips(m_lblOk);
    input.captionNo = SizeInTwips(m_lblNo);
    input.captionCancel = SizeInTwips(m_lblCancel);
    input.txtInputHeight = PixelsToTwips(m_txtInput->sizeHint().height());
    m_layout = ComputeLayout(input);
    const Layout& l = m_layout;
    m_buttonCount = l.buttonCount;

    const int w = TwipsToPixels(l.width);
    const int h = TwipsToPixels(l.height);
    setFixedSize(w, h);

    PlaceTwips(m_titleLeft, l.titleLeft);
    PlaceTwips(m_title, l.title);
    PlaceTwips(m_titleRight, l.titleRight);
    PlaceTwips(m_bLeft, l.bLeft);
    PlaceTwips(m_bRight, l.bRight);
    PlaceTwips(m_bottom, l.bottom);
    PlaceTwips(m_bottomLeft, l.bottomLeft);
    PlaceTwips(m_bottomRight, l.bottomRight);
    // The two title labels lie 25 twips apart, with the navy one behind the white one as its
    // shadow.
    m_caption1->move(TwipsToPixels(260), TwipsToPixels(120));
    m_caption2->move(TwipsToPixels(285), TwipsToPixels(120));

    m_prompt->setAlignment((l.promptCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    PlaceTwips(m_prompt, l.prompt);

    PlaceTwips(m_okButton, l.ok);
    PlaceTwips(m_lblOk, l.lblOk);
    // Hidden buttons and captions keep their previous geometry.
    m_noButton->setVisible(l.noVisible);
    m_lblNo->setVisible(l.noVisible);
    if (l.noVisible) {
        PlaceTwips(m_noButton, l.no);
        PlaceTwips(m_lblNo, l.lblNo);
    }
    m_cancelButton->setVisible(l.cancelVisible);
    m_lblCancel->setVisible(l.cancelVisible);
    if (l.cancelVisible) {
        PlaceTwips(m_cancelButton, l.cancel);
        PlaceTwips(m_lblCancel, l.lblCancel);
    }

    m_fraInput->setVisible(l.inputVisible);
    if (l.inputVisible) {
        PlaceTwips(m_fraInput, l.fraInput);
        PlaceTwips(m_txtInput, l.txtInput);
        PlaceLine(m_lineUp, l.lineUp);
        PlaceLine(m_lineDown, l.lineDown);
        PlaceLine(m_lineLeft, l.lineLeft);
        PlaceLine(m_lineRight, l.lineRight);
    }

    // The rounded shape is recut at every layout, because the size may have changed.
    setMask(WindowRegion(w, h));
    update();
}

frmXPbox::Face frmXPbox::ButtonFace(Button button) const {
    return m_faces[static_cast<int>(button)];
}

QLabel* frmXPbox::Picture(Button button) const {
    return button == Button::Ok ? m_okButton : (button == Button::No ? m_noButton : m_cancelButton);
}

void frmXPbox::ShowFace(Button button, Face face) {
    m_faces[static_cast<int>(button)] = face;
    QLabel* picture = Picture(button);
    // The painting goes onto a copy, so the stored face pictures never carry the focus mark.
    QPixmap look = m_facePictures[static_cast<int>(face)];
    if (focusWidget() == picture) {
        // The classic focus mark: a dotted rectangle inside the face.
        QPainter painter(&look);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(look.rect().adjusted(3, 3, -4, -4));
    }
    picture->setPixmap(look);
}

void frmXPbox::DescribeForAccessibility() {
    // Named by what it asks, not by the program's name that every box bears: its first line.
    const QString prompt = m_prompt->text().trimmed();
    const QString firstLine = prompt.section(QRegularExpression(QStringLiteral("[\\r\\n]+")), 0, 0).trimmed();
    // An empty prompt leaves the title text to name the box.
    SetKitHolder(this, QAccessible::Dialog, firstLine.isEmpty() ? m_caption1->text() : firstLine);
    setAccessibleDescription(prompt);
    SetKitRole(m_okButton, QAccessible::Button, m_lblOk->text());
    SetKitRole(m_noButton, QAccessible::Button, m_lblNo->text());
    SetKitRole(m_cancelButton, QAccessible::Button, m_lblCancel->text());
}

void frmXPbox::RefreshFocusMark() {
    // Redrawing every button with its current face moves the focus mark to whichever now has the
    // focus.
    for (Button button : {Button::Ok, Button::No, Button::Cancel})
        ShowFace(button, m_faces[static_cast<int>(button)]);
}

frmXPbox::Button frmXPbox::FocusedButton() const {
    // Anything other than the No or Cancel picture, the text field included, counts as OK.
    const QWidget* focused = focusWidget();
    if (focused == m_noButton)
        return Button::No;
    if (focused == m_cancelButton)
        return Button::Cancel;
    return Button::Ok;
}

// Escape's target: Cancel in a three-button box, No in a two-button box (the Cancel caption of an
// input box), and OK when it is alone.
frmXPbox::Button frmXPbox::SafeButton() const {
    if (m_buttonCount == 3)
        return Button::Cancel;
    return m_buttonCount == 2 ? Button::No : Button::Ok;
}

void frmXPbox::MoveFocus(bool forward, bool buttonsOnly) {
    std::vector<QWidget*> ring;
    // The text field joins the ring only for Tab and Backtab and only while the input frame is
    // shown; the arrows move among buttons alone.
    if (!buttonsOnly && m_fraInput->isVisibleTo(this))
        ring.push_back(m_txtInput);
    for (QLabel* picture : {m_okButton, m_noButton, m_cancelButton})
        if (picture->isVisibleTo(this))
            ring.push_back(picture);
    if (ring.empty())
        return;
    const auto at = std::find(ring.begin(), ring.end(), focusWidget());
    const int count = static_cast<int>(ring.size());
    // When the focus lies outside the ring, forward starts at the first entry and backward at the
    // last.
    int index = at == ring.end() ? (forward ? -1 : count) : static_cast<int>(at - ring.begin());
    // Adding count before the second modulo keeps the index non-negative: with 3 entries, going
    // back from 0 gives (-1 % 3 + 3) % 3 = 2.
    index = ((forward ? index + 1 : index - 1) % count + count) % count;
    ring[static_cast<size_t>(index)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    RefreshFocusMark();
}

bool frmXPbox::HandleKey(const QKeyEvent* event) {
    // Keys with Ctrl, Alt or Meta are left unhandled.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
        case Qt::Key_Escape:
            ButtonAction(SafeButton());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Enter, Return and Space all answer with the focused button.
        case Qt::Key_Space:
            ButtonAction(FocusedButton());
            return true;
        case Qt::Key_Tab:
            MoveFocus(true, false);
            return true;
        case Qt::Key_Backtab:
            MoveFocus(false, false);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            MoveFocus(true, true);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            MoveFocus(false, true);
            return true;
        default:
            return false;
    }
}

void frmXPbox::SetHover(Button button, bool on) {
    // The flag records which buttons show the hover face, so mouseMoveEvent can restore them.
    bool& flag = button == Button::Ok ? m_okHover : (button == Button::No ? m_noHover : m_cancelHover);
    flag = on;
    ShowFace(button, on ? Face::Over : Face::Static);
}

bool frmXPbox::ButtonOf(QObject* object, Button* button) const {
    // A button's picture and its caption map to the same button.
    if (object == m_okButton || object == m_lblOk) {
        *button = Button::Ok;
    } else if (object == m_noButton || object == m_lblNo) {
        *button = Button::No;
    } else if (object == m_cancelButton || object == m_lblCancel) {
        *button = Button::Cancel;
    } else {
        return false;
    }
    return true;
}

void frmXPbox::ButtonAction(Button button) {
    switch (button) {
        case Button::Ok:
            // OK answers Ok when alone and Yes beside other buttons; in an input box it takes the
            // typed text.
            if (m_messageMode) {
                m_answer = m_buttonCount == 1 ? Answer::Ok : Answer::Yes;
            } else {
                m_inputText = m_txtInput->text();
            }
            break;
        case Button::No:
            if (m_messageMode) {
                m_answer = Answer::No;
            } else {
                // In an input box the second button cancels, leaving the text empty.
                m_inputText.clear();
            }
            break;
        case Button::Cancel:
            m_answer = Answer::Cancel;
            break;
    }
    // Every answer ends exec as Accepted; the answer itself is carried in the members.
    done(QDialog::Accepted);
}

bool frmXPbox::eventFilter(QObject* watched, QEvent* event) {
    // The title drag sees these events but never consumes them.
    if (watched == m_title || watched == m_caption2) {
        HandleTitleDrag(this, event);
        return false;
    }
    if (watched == m_txtInput && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // In the field, Enter acts as OK and Escape as the second button, so Escape returns empty
        // text.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ButtonAction(Button::Ok);
            return true;
        }
        if (key == Qt::Key_Escape) {
            ButtonAction(Button::No);
            return true;
        }
        // Other keys, the arrows among them, edit the text; Tab leaves the field.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return HandleKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    Button button;
    if (!ButtonOf(watched, &button))
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
            return HandleKey(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Redraws all faces so the focus mark follows the focus.
            RefreshFocusMark();
            return false;
        case QEvent::MouseMove: {
            // While a button is held the pressed look stays.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                SetHover(button, true);
            // Moves over a button are consumed either way.
            return true;
        }
        case QEvent::MouseButtonPress:
        // A double click is handled as one more press.
        case QEvent::MouseButtonDblClick:
            ShowFace(button, Face::Press);
            // Records which object took the press, so only a release on that same object can
            // count.
            m_pressed = watched;
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            ShowFace(button, Face::Static);
            // A click needs the left button released inside the pressed object; any other release
            // only restores the static face.
            const bool clicked = m_pressed == watched && mouse->button() == Qt::LeftButton &&
                                 static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
            m_pressed = nullptr;
            if (clicked)
                ButtonAction(button);
            return true;
        }
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void frmXPbox::mouseMoveEvent(QMouseEvent* event) {
    // Moves that reach the box itself clear every hover face still shown.
    if (m_okHover)
        SetHover(Button::Ok, false);
    if (m_noHover)
        SetHover(Button::No, false);
    if (m_cancelHover)
        SetHover(Button::Cancel, false);
    QDialog::mouseMoveEvent(event);
}

void frmXPbox::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the box itself answer as its buttons do; Escape never closes it without
    // an answer.
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
