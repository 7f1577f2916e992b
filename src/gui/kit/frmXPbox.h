#pragma once

#include <QDialog>
#include <QLine>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class OutlineShape;

// The program's own modal message box and one-line input box: a borderless, shaped window with a
// hand-drawn title bar and picture buttons. One object keeps its fields between showings; every
// showing starts from the designed controls, lays them out and runs modally until a button (or
// the window manager) closes it.
class frmXPbox : public QDialog {
    Q_OBJECT
public:
    // The answers, as the platform's message boxes give them.
    static constexpr int kAnswerYes = 6;  // also OK
    static constexpr int kAnswerNo = 7;
    static constexpr int kAnswerCancel = 2;
    static constexpr int kAnswerNone = 0;

    enum class Answer { None = 0, Ok = 1, Yes = 2, No = 3, Cancel = 4 };
    enum class Button { Ok, No, Cancel };
    enum class Face { Static, Over, Press };

    // Everything the layout depends on, in twips; the prompt size is the one after fitting.
    struct LayoutInput {
        bool messageMode = true;
        int boxType = 0;  // 0 OK, 1 Yes/No, 2 Yes/No/Cancel; the input box ignores it
        QSize prompt;
        QSize captionOk;
        QSize captionNo;
        QSize captionCancel;
        int txtInputHeight = 0;
    };

    // Where every control goes, in twips, window coordinates (the input field's lines in the
    // frame's coordinates).
    struct Layout {
        int width = 0;
        int height = 0;
        int buttonCount = 1;
        QRect prompt;
        bool promptCentred = true;
        QRect ok, no, cancel;
        QRect lblOk, lblNo, lblCancel;
        bool noVisible = false, cancelVisible = false, inputVisible = false;
        QRect fraInput, txtInput;
        QLine lineUp, lineDown, lineLeft, lineRight;
        QRect titleLeft, title, titleRight, bLeft, bRight, bottom, bottomLeft, bottomRight;
    };

    // The prompt as it will be shown: its text (possibly broken into lines), its size in twips,
    // and whether the label wraps its words.
    struct PromptFit {
        QString text;
        QSize size;
        bool wordWrap = true;
    };

    explicit frmXPbox(QWidget* owner = nullptr);

    int XPBox(const QString& strMessage, const QString& strTitle, int IpType, int TextColor = 0);
    int ShowMsg();
    QString InputBoxXP(const QString& strMessage, const QString& strTitle, int X, int Y, int TextColor = 0);
    QString ShowInput();

    static Layout ComputeLayout(const LayoutInput& input);
    static PromptFit FitPrompt(const QString& text, const QFont& font, bool messageMode, int boxType,
                               int screenWidthTwips);
    // The visible part of a w x h pixel window: rounded top, no row 0, cut bottom corners.
    static QRegion WindowRegion(int widthPx, int heightPx);
    static int AnswerCode(Answer answer);
    // The captions over the first two buttons: "OK" or "Yes", "No" or "Cancel".
    static QString OkCaption(bool messageMode, int boxType);
    static QString NoCaption(bool messageMode);

    Answer CurrentAnswer() const { return m_answer; }
    QString InputText() const { return m_inputText; }
    int ButtonCount() const { return m_buttonCount; }
    Face ButtonFace(Button button) const;
    // The button that Enter and Space answer with; the first one when none has the focus.
    Button FocusedButton() const;
    const Layout& CurrentLayout() const { return m_layout; }
    // The button that has the focus when a message box opens, so that Enter picks it: OK or Yes
    // unless set otherwise. A question whose Yes loses data starts on No.
    void SetStartButton(Button button) { m_startButton = button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadControls();
    void PrepareText(const QString& strMessage, const QString& strTitle);
    void ApplyLayout();
    void ShowFace(Button button, Face face);
    void SetHover(Button button, bool on);
    void ButtonAction(Button button);
    bool ButtonOf(QObject* object, Button* button) const;
    QLabel* Picture(Button button) const;
    // Keys on the box: true when the key was taken.
    bool HandleKey(const QKeyEvent* event);
    // Tab and Backtab go round every control that takes the focus, the arrows round the buttons.
    void MoveFocus(bool forward, bool buttonsOnly);
    // The answer of Escape: OK for a message, No for a question, Cancel where there is one.
    Button SafeButton() const;
    void RefreshFocusMark();
    // Tells assistive tools what the box says and what its buttons are called now.
    void DescribeForAccessibility();
    int RunModal();

    QLabel* m_titleLeft;
    QLabel* m_title;
    QLabel* m_titleRight;
    QLabel* m_bLeft;
    QLabel* m_bRight;
    QLabel* m_bottom;
    QLabel* m_bottomLeft;
    QLabel* m_bottomRight;
    QLabel* m_caption1;
    QLabel* m_caption2;
    QLabel* m_prompt;
    QLabel* m_okButton;
    QLabel* m_noButton;
    QLabel* m_cancelButton;
    QLabel* m_lblOk;
    QLabel* m_lblNo;
    QLabel* m_lblCancel;
    QFrame* m_fraInput;
    QLineEdit* m_txtInput;
    OutlineShape* m_lineUp;
    OutlineShape* m_lineDown;
    OutlineShape* m_lineLeft;
    OutlineShape* m_lineRight;

    bool m_messageMode = true;
    int m_boxType = 0;
    int m_buttonCount = 1;
    Answer m_answer = Answer::None;
    QString m_inputText;
    bool m_okHover = false;
    bool m_noHover = false;
    bool m_cancelHover = false;
    Face m_faces[3] = {Face::Static, Face::Static, Face::Static};
    QPixmap m_facePictures[3];
    QObject* m_pressed = nullptr;
    PromptFit m_promptFit;
    Button m_startButton = Button::Ok;
    Layout m_layout;
};
