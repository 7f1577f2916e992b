/*
 * Drives the frmXPbox dialog end to end and checks its layout arithmetic directly. Each showing
 * test queues a drive on a zero-delay timer before calling the modal XPBox or InputBoxXP, because
 * those calls block until the box closes; the drive then runs inside the modal loop. The helpers
 * find child widgets by object name, click them, send moves and convert twips to pixels. Many
 * tests reuse one box for several showings, so they also check that answers, field text and
 * visible controls reset each time. Layout, prompt fitting and the window region are checked in
 * twips through the static ComputeLayout, FitPrompt and WindowRegion.
 */
#include "gui/kit/DragArmed.h"
#include "gui/kit/Twips.h"
#include "gui/kit/frmXPbox.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

using Drive = std::function<void(frmXPbox&)>;

// Runs `drive` once the box is up and modal; a box the drive left open is a failure and is
// closed so the test goes on.
void WhenShown(frmXPbox& box, Drive drive) {
    // The zero-delay timer fires only once the modal call has started its event loop. Parenting it
    // to the box ties it to the box's lifetime. The drive is captured by value because the lambda
    // runs after WhenShown has returned.
    QTimer::singleShot(0, &box, [&box, drive] {
        EXPECT_TRUE(box.isVisible());
        drive(box);
        if (box.isVisible()) {
            ADD_FAILURE() << "the box is still open";
            // Without this reject the modal call would never return, and the test run would hang
            // instead of failing.
            box.reject();
        }
    });
}

// The drive must be queued before XPBox is called, because XPBox returns only when the box closes.
// Its answer code is returned as is. The title passed here must not be read out by assistive
// tools, as checked at the end of this file.
int Ask(frmXPbox& box, int type, Drive drive, const QString& message = QStringLiteral("Continue?")) {
    WhenShown(box, std::move(drive));
    return box.XPBox(message, QStringLiteral("Dovrex"), type, 0);
}

QString Input(frmXPbox& box, Drive drive) {
    WhenShown(box, std::move(drive));
    // The 1500 and 750 twips are the box's position; the input test expects them to place it at
    // pixel (100, 50).
    return box.InputBoxXP(QStringLiteral("Name:"), QStringLiteral("Dovrex"), 1500, 750, 0);
}

QWidget* Child(frmXPbox& box, const char* name) {
    // This uses EXPECT rather than ASSERT so the helper can still return, null included. The
    // failure message carries the name that was not found.
    auto* widget = box.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void Click(frmXPbox& box, const char* name, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* widget = Child(box, name);
    // A failed ASSERT here returns only from this helper. The drive carries on, and WhenShown
    // closes the box if it is still open.
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << name;
    // Only a visible control can be clicked by a user, which is why visibility is asserted first.
    QTest::mouseClick(widget, button);
}

void MoveOver(QWidget* widget, QPoint pos = QPoint(2, 2)) {
    // Builds a move event with no buttons held and sends it straight to the widget. Its global
    // position is derived from the widget, so both coordinates describe the same point.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

int Px(int twips) {
    // Widget sizes are in pixels while layouts are in twips, so the expected widths are converted
    // before comparing.
    return TwipsToPixels(twips);
}

}  // namespace

TEST(XPbox, EachButtonAndItsCaptionGiveTheirAnswer) {
    struct Case {
        int type;
        const char* control;
        int answer;
    };
    // The types are 0 for OK, 1 for Yes/No and 2 for Yes/No/Cancel. Each button and its caption
    // label must give the same answer: 6 for OK or Yes, 7 for No and 2 for Cancel.
    const Case cases[] = {
        {0, "Ok", 6},     {0, "lbl_OK", 6},        {1, "Ok", 6},
        {1, "lbl_OK", 6}, {1, "No_Button", 7},     {1, "lbl_No", 7},
        {2, "Ok", 6},     {2, "lbl_OK", 6},        {2, "No_Button", 7},
        {2, "lbl_No", 7}, {2, "Cancel_Button", 2}, {2, "lbl_Cancel", 2},
    };
    // One box serves every case, so each showing must start from the designed controls.
    frmXPbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.control);
        EXPECT_EQ(Ask(box, c.type, [&](frmXPbox& b) { Click(b, c.control); }), c.answer);
    }
}

TEST(XPbox, ShowsTheButtonsAndCaptionsOfItsType) {
    frmXPbox box;
    // Builds a summary for one showing: each caption's text, or "-" when it is hidden, then
    // "shown" or "-" for No_Button, Cancel_Button and FraInput. For type 1 this gives "Yes No -
    // shown - -".
    auto texts = [](frmXPbox& b) {
        QStringList shown;
        for (const char* name : {"lbl_OK", "lbl_No", "lbl_Cancel"}) {
            auto* label = b.findChild<QLabel*>(QString::fromLatin1(name));
            shown << (label->isVisible() ? label->text() : QStringLiteral("-"));
        }
        for (const char* name : {"No_Button", "Cancel_Button", "FraInput"}) {
            shown << (Child(b, name)->isVisible() ? QStringLiteral("shown") : QStringLiteral("-"));
        }
        return shown.join(QLatin1Char(' '));
    };
    QString seen;
    Ask(box, 0, [&](frmXPbox& b) {
        seen = texts(b);
        Click(b, "Ok");
    });
    EXPECT_EQ(seen, QStringLiteral("OK - - - - -"));
    Ask(box, 1, [&](frmXPbox& b) {
        seen = texts(b);
        Click(b, "Ok");
    });
    EXPECT_EQ(seen, QStringLiteral("Yes No - shown - -"));
    Ask(box, 2, [&](frmXPbox& b) {
        seen = texts(b);
        Click(b, "Ok");
    });
    EXPECT_EQ(seen, QStringLiteral("Yes No Cancel shown shown -"));
    // A Yes/No box after a Yes/No/Cancel one starts again from the designed controls.
    Ask(box, 1, [&](frmXPbox& b) {
        seen = texts(b);
        Click(b, "Ok");
    });
    EXPECT_EQ(seen, QStringLiteral("Yes No - shown - -"));
}

TEST(XPbox, ClosingWithoutAButtonAnswersZero) {
    frmXPbox box;
    // The first showing leaves an answer of 6. The next line then shows that close() answers 0
    // instead of repeating it.
    EXPECT_EQ(Ask(box, 1, [](frmXPbox& b) { Click(b, "Ok"); }), 6);
    // The previous answer does not survive into the next showing.
    EXPECT_EQ(Ask(box, 1, [](frmXPbox& b) { b.close(); }), 0);
    // A right click and a press released off the button are no answers.
    bool stillOpen = false;
    // A right click, and a left press at (5, 5) released at x -40 outside the button, must each
    // leave the box open. The later close() then gives the 0.
    EXPECT_EQ(Ask(box, 1,
                  [&](frmXPbox& b) {
                      Click(b, "Ok", Qt::RightButton);
                      QWidget* ok = Child(b, "Ok");
                      QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(5, 5));
                      QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(-40, 5));
                      stillOpen = b.isVisible();
                      b.close();
                  }),
              0);
    // stillOpen proves that neither input closed the box. Without it, the 0 could have come from
    // either of them instead of from close().
    EXPECT_TRUE(stillOpen);
}

TEST(XPbox, InputBoxTakesTwelveCharactersEnterKeepsThemEscapeDropsThem) {
    frmXPbox box;
    QPoint at;
    EXPECT_EQ(Input(box,
                    [&](frmXPbox& b) {
                        at = b.pos();
                        auto* field = b.findChild<QLineEdit*>(QStringLiteral("TxtInput"));
                        ASSERT_TRUE(field->isVisible());
                        // Sixteen characters are typed but only the first twelve are kept by the
                        // field.
                        QTest::keyClicks(field, QStringLiteral("abcdefghijklmnop"));
                        QTest::keyClick(field, Qt::Key_Return);
                    }),
              QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(at, QPoint(100, 50));  // 1500, 750 twips

    EXPECT_EQ(Input(box,
                    [](frmXPbox& b) {
                        auto* field = b.findChild<QLineEdit*>(QStringLiteral("TxtInput"));
                        // The field starts empty at every showing.
                        EXPECT_TRUE(field->text().isEmpty());
                        QTest::keyClicks(field, QStringLiteral("kept"));
                        // Escape discards the typed "kept", so the call returns an empty string.
                        QTest::keyClick(field, Qt::Key_Escape);
                    }),
              QString());

    // Returns a drive that types "x y" and then clicks the named control. Clicking OK or its
    // caption keeps the text, while clicking lbl_No returns an empty string.
    const auto typeThenClick = [](const char* control) {
        return [control](frmXPbox& b) {
            QTest::keyClicks(b.findChild<QLineEdit*>(QStringLiteral("TxtInput")), QStringLiteral("x y"));
            Click(b, control);
        };
    };
    EXPECT_EQ(Input(box, typeThenClick("Ok")), QStringLiteral("x y"));
    EXPECT_EQ(Input(box, typeThenClick("lbl_OK")), QStringLiteral("x y"));
    EXPECT_EQ(Input(box, typeThenClick("lbl_No")), QString());
    EXPECT_EQ(Input(box,
                    [](frmXPbox& b) {
                        QTest::keyClicks(b.findChild<QLineEdit*>(QStringLiteral("TxtInput")),
                                         QStringLiteral("z"));
                        // Closing the window returns an empty string even though "z" was typed.
                        b.close();
                    }),
              QString());
}

// Keys go where the window sends them: to the control that has the focus, else to the box.
void Press(frmXPbox& box, Qt::Key key) {
    // focusWidget() is null when no control holds the focus; the key then goes to the box itself.
    QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    // Backtab is sent with Shift held, as a keyboard produces it from Shift+Tab.
    QTest::keyClick(target, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
}

TEST(XPbox, EveryBoxCanBeAnsweredByKeysAlone) {
    // kInput selects InputBoxXP instead of XPBox. All answers are kept as strings so one table can
    // hold both kinds. For example, in a Yes/No box Tab moves from Yes to No, giving 7. In a
    // three-button box Left from Yes reaches Cancel, giving 2, and three Rights come back to Yes.
    constexpr int kInput = -1;
    struct Case {
        int type;  // 0 OK, 1 Yes/No, 2 Yes/No/Cancel, kInput the input box (after typing "a b")
        std::vector<Qt::Key> keys;
        QString answer;  // the answer code, or the input box's text
    };
    using K = std::vector<Qt::Key>;
    const Case cases[] = {
        {0, K{Qt::Key_Return}, "6"},
        {0, K{Qt::Key_Space}, "6"},
        {0, K{Qt::Key_Escape}, "6"},
        {0, K{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Enter}, "6"},
        {1, K{Qt::Key_Return}, "6"},
        {1, K{Qt::Key_Space}, "6"},
        {1, K{Qt::Key_Escape}, "7"},
        {1, K{Qt::Key_Tab, Qt::Key_Return}, "7"},
        {1, K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, "6"},
        {1, K{Qt::Key_Backtab, Qt::Key_Space}, "7"},
        {1, K{Qt::Key_Right, Qt::Key_Space}, "7"},
        {1, K{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, "6"},
        {1, K{Qt::Key_Left, Qt::Key_Return}, "7"},
        {1, K{Qt::Key_Tab, Qt::Key_Escape}, "7"},
        {2, K{Qt::Key_Return}, "6"},
        {2, K{Qt::Key_Escape}, "2"},
        {2, K{Qt::Key_Tab, Qt::Key_Return}, "7"},
        {2, K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, "2"},
        {2, K{Qt::Key_Left, Qt::Key_Return}, "2"},
        {2, K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, "6"},
        {kInput, K{Qt::Key_Return}, "a b"},
        {kInput, K{Qt::Key_Escape}, ""},
        {kInput, K{Qt::Key_Left, Qt::Key_Right, Qt::Key_Return}, "a b"},
        {kInput, K{Qt::Key_Tab, Qt::Key_Space}, "a b"},
        {kInput, K{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return}, ""},
        {kInput, K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, "a b"},
        {kInput, K{Qt::Key_Backtab, Qt::Key_Escape}, ""},
    };
    frmXPbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << ", case answering " << c.answer.toStdString());
        const auto drive = [&c](frmXPbox& b) {
            if (c.type == kInput)
                QTest::keyClicks(b.focusWidget(), QStringLiteral("a b"));
            for (Qt::Key key : c.keys) {
                // If a key closes the box early, the ASSERT ends the drive. The missing answer
                // then shows up in the comparison below.
                ASSERT_TRUE(b.isVisible()) << "closed before its last key";
                Press(b, key);
            }
        };
        const QString answer =
            c.type == kInput ? Input(box, drive) : QString::number(Ask(box, c.type, drive));
        EXPECT_EQ(answer.toStdString(), c.answer.toStdString());
    }
}

TEST(XPbox, TheFocusedButtonCarriesTheFocusMark) {
    frmXPbox box;
    // Grabs a button label's pixmap as an image, so two faces can be compared pixel by pixel.
    const auto look = [](frmXPbox& b, const char* name) {
        return b.findChild<QLabel*>(QString::fromLatin1(name))->pixmap().toImage();
    };
    // Each flag starts at the opposite of its expected value, so a drive that never runs fails
    // every check.
    bool yesMarked = false, noMarked = true, movedToNo = false, leftYes = false;
    Ask(box, 1, [&](frmXPbox& b) {
        // Both buttons show the normal face; only the mark tells them apart.
        const QImage plain = look(b, "No_Button");
        yesMarked = look(b, "Ok") != plain;
        Press(b, Qt::Key_Right);
        noMarked = look(b, "No_Button") != plain;
        // FocusedButton reports which button holds the mark, independently of the images.
        movedToNo = b.FocusedButton() == frmXPbox::Button::No;
        leftYes = look(b, "Ok") == plain;
        Press(b, Qt::Key_Return);
    });
    EXPECT_TRUE(yesMarked);
    EXPECT_TRUE(noMarked);
    EXPECT_TRUE(movedToNo);
    EXPECT_TRUE(leftYes);
}

TEST(XPbox, ShortMessagesGiveThePromptWidthAndTheWindowWidthOfTheDesign) {
    frmXPbox box;
    const QString longer = QStringLiteral(
        "Some of the files could not be measured and the list may be wrong, do you still want to save it?");
    // Both the short and the long message must keep the designed 3150-twip window and 2550-twip
    // prompt. The long one grows downwards instead of wider.
    for (int type : {0, 1}) {
        for (const QString& text : {QStringLiteral("Done."), longer}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " " << text.toStdString());
            QSize window, prompt;
            Ask(
                box, type,
                [&](frmXPbox& b) {
                    window = b.size();
                    prompt = Child(b, "lbl_Prompt")->size();
                    Click(b, "Ok");
                },
                text);
            EXPECT_EQ(window.width(), Px(3150));
            EXPECT_EQ(prompt.width(), Px(2550));
            // CurrentLayout holds the last layout in twips, unlike the widget sizes above, which
            // are in pixels.
            EXPECT_EQ(box.CurrentLayout().width, 3150);
        }
    }
    // The long message wraps downwards: more prompt lines make a taller box.
    auto heightFor = [&](const QString& text) {
        int h = 0;
        Ask(
            box, 0,
            [&](frmXPbox& b) {
                h = b.height();
                Click(b, "Ok");
            },
            text);
        return h;
    };
    EXPECT_GT(heightFor(longer), heightFor(QStringLiteral("Done.")));

    // One word wider than the prompt area widens the box by as much.
    const QString word(60, QLatin1Char('W'));
    // Sixty W's with no space cannot wrap, so the prompt area has to widen to fit the word.
    Ask(
        box, 0, [](frmXPbox& b) { Click(b, "Ok"); }, word);
    EXPECT_GT(box.CurrentLayout().prompt.width(), 2550);
    EXPECT_EQ(box.CurrentLayout().width, box.CurrentLayout().prompt.width() + 600);
}

TEST(XPbox, NoBoxIsNarrowerThanItsMinimum) {
    struct Case {
        bool messageMode;
        int type;
        int promptWidth;
        int width;
    };
    // The widths come from ComputeLayout: a message box is never below 2000, and prompt 3000 gives
    // 3600. An input box adds 1395, so 4000 gives 5395 and 100 is raised to 2000. Each extra
    // button raises the floor by 1195, from 2490 to 3685.
    const Case cases[] = {
        {true, 0, 500, 2000},   // prompt + 600 would be 1100
        {true, 1, 1295, 2490},  // two buttons and their margins
        {true, 2, 1295, 3685},  // three buttons and their margins
        {true, 0, 3000, 3600}, {false, 0, 4000, 5395}, {false, 0, 100, 2000},
    };
    for (const Case& c : cases) {
        frmXPbox::LayoutInput in;
        in.messageMode = c.messageMode;
        in.boxType = c.type;
        in.prompt = QSize(c.promptWidth, 200);
        in.captionOk = in.captionNo = in.captionCancel = QSize(300, 200);
        // txtInputHeight is set for all cases because the input-mode layout needs it.
        in.txtInputHeight = 255;
        EXPECT_EQ(frmXPbox::ComputeLayout(in).width, c.width) << c.promptWidth;
    }
}

TEST(XPbox, ButtonsSitBelowThePromptWithEqualGaps) {
    frmXPbox::LayoutInput in;
    in.boxType = 1;
    in.prompt = QSize(2550, 390);
    in.captionOk = in.captionNo = QSize(300, 195);
    const frmXPbox::Layout yesNo = frmXPbox::ComputeLayout(in);
    // The height is 600 above the prompt, the 390-twip prompt, a 500-twip band and a 315-twip
    // button row. The buttons start 250 into the band, which is half of it.
    EXPECT_EQ(yesNo.height, 600 + 390 + 500 + 315);
    EXPECT_EQ(yesNo.ok.top(), 600 + 390 + 250);
    EXPECT_EQ(yesNo.no.top(), yesNo.ok.top());
    // The left margin serves as the expected gap. QRect::right() is inclusive, hence the -1. The
    // right margin is allowed 2 twips of rounding.
    const int gap = yesNo.ok.left();
    EXPECT_EQ(yesNo.no.left() - yesNo.ok.right() - 1, gap);
    EXPECT_NEAR(yesNo.width - yesNo.no.right() - 1, gap, 2);
    // The Yes caption starts 370 into its button, while the No caption spans the whole button, 55
    // below its top.
    EXPECT_EQ(yesNo.lblOk.left(), yesNo.ok.left() + 370);
    EXPECT_EQ(yesNo.lblNo.top(), yesNo.no.top() + 55);
    EXPECT_EQ(yesNo.lblNo.left(), yesNo.no.left());
    EXPECT_EQ(yesNo.lblNo.width(), yesNo.no.width());

    in.boxType = 2;
    in.captionCancel = QSize(600, 195);
    const frmXPbox::Layout three = frmXPbox::ComputeLayout(in);
    EXPECT_EQ(three.cancel.left() - three.no.right() - 1, three.ok.left());
    // With a 600-wide Cancel caption, the caption starts 200 into its button.
    EXPECT_EQ(three.lblCancel.left(), three.cancel.left() + 200);

    // The input box: OK above Cancel right of the prompt, the field in line with Cancel.
    in.messageMode = false;
    in.prompt = QSize(4000, 195);
    in.txtInputHeight = 255;
    const frmXPbox::Layout input = frmXPbox::ComputeLayout(in);
    // In input mode both buttons sit in one column at x 4200, which is 200 right of the 4000-wide
    // prompt.
    EXPECT_EQ(input.ok.left(), 4200);
    EXPECT_EQ(input.no.left(), 4200);
    // The height left after two 315-twip buttons, the 450 offset and 100 more is split into three
    // equal gaps, a. OK sits at a + 450 and Cancel one button and one gap lower.
    const int a = (input.height - 315 - 315 - 450 - 100) / 3;
    EXPECT_EQ(input.ok.top(), a + 450);
    EXPECT_EQ(input.no.top(), input.ok.top() + 315 + a);
    // The frame shares Cancel's top and is 4040 wide. The field sits 20 down inside it and is 150
    // narrower.
    EXPECT_EQ(input.fraInput, QRect(70, input.no.top(), 4040, 295));
    EXPECT_EQ(input.txtInput, QRect(70, 20, 4040 - 150, 255));
}

TEST(XPbox, OverWidePromptsAreBrokenIntoLinesOnlyWhereAllowed) {
    QFont font = QApplication::font();
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    const int screen = 6000;  // twips: three quarters is 4500
    // A three-button message is broken with explicit newlines, with word wrap off. It stays within
    // 4500 twips, and removing the newlines gives back the exact text, so nothing else is changed.
    const frmXPbox::PromptFit three = frmXPbox::FitPrompt(text, font, true, 2, screen);
    EXPECT_FALSE(three.wordWrap);
    EXPECT_GE(three.text.count(QLatin1Char('\n')), 1);
    EXPECT_LE(three.size.width(), screen * 3 / 4);
    EXPECT_EQ(QString(three.text).remove(QLatin1Char('\n')), text);

    // A Yes/No message keeps the designed 2550 width and relies on word wrap instead.
    const frmXPbox::PromptFit yesNo = frmXPbox::FitPrompt(text, font, true, 1, screen);
    EXPECT_TRUE(yesNo.wordWrap);
    EXPECT_EQ(yesNo.size.width(), 2550);

    // The input box's prompt always takes 4000 twips. A short three-button prompt takes 1295
    // twips.
    const frmXPbox::PromptFit input = frmXPbox::FitPrompt(QStringLiteral("Name:  "), font, false, 0, screen);
    EXPECT_EQ(input.size.width(), 4000);
    const frmXPbox::PromptFit small = frmXPbox::FitPrompt(QStringLiteral("Go?  "), font, true, 2, screen);
    EXPECT_EQ(small.size.width(), 1295);
}

TEST(XPbox, RegionHasARoundedTopNoRowZeroAndCutBottomCorners) {
    const int w = 210;
    const int h = 70;
    // The region is in pixels. firstIn and lastIn return the leftmost and rightmost covered pixel
    // of a row, or -1 if the row is empty.
    const QRegion region = frmXPbox::WindowRegion(w, h);
    auto firstIn = [&](int row) {
        for (int x = 0; x < w; ++x) {
            if (region.contains(QPoint(x, row)))
                return x;
        }
        return -1;
    };
    auto lastIn = [&](int row) {
        for (int x = w - 1; x >= 0; --x) {
            if (region.contains(QPoint(x, row)))
                return x;
        }
        return -1;
    };
    // Row 0 is left out entirely. Rows 1 to 9 narrow the top into a curve that differs slightly
    // between the left and right sides, and the last nine rows are cut symmetrically.
    EXPECT_EQ(firstIn(0), -1);
    const int topLeft[] = {7, 5, 4, 3, 2, 1, 1, 0, 0};
    const int topRightExclusive[] = {6, 4, 3, 2, 2, 1, 1, 0, 0};
    for (int row = 1; row <= 9; ++row) {
        EXPECT_EQ(firstIn(row), topLeft[row - 1]) << "row " << row;
        EXPECT_EQ(lastIn(row), w - 1 - topRightExclusive[row - 1]) << "row " << row;
    }
    const int bottomCut[] = {8, 6, 4, 3, 2, 2, 1, 1, 0};
    for (int i = 0; i < 9; ++i) {
        const int row = h - 1 - i;
        EXPECT_EQ(firstIn(row), bottomCut[i]) << "row h-" << i + 1;
        EXPECT_EQ(lastIn(row), w - 1 - bottomCut[i]) << "row h-" << i + 1;
    }
    // No holes inside, and nothing below or beside the window.
    EXPECT_TRUE(region.contains(QRect(0, 8, w, h - 16)));
    EXPECT_FALSE(region.contains(QPoint(w, 20)));
    EXPECT_FALSE(region.contains(QPoint(20, h)));

    frmXPbox box;
    QRegion shown;
    QSize size;
    Ask(box, 1, [&](frmXPbox& b) {
        shown = b.mask();
        size = b.size();
        Click(b, "Ok");
    });
    // The mask of a shown box must equal WindowRegion for its actual size in pixels.
    EXPECT_EQ(shown, frmXPbox::WindowRegion(size.width(), size.height()));
}

TEST(XPbox, ButtonsShowHoverAndPressedLooks) {
    using Face = frmXPbox::Face;
    using Button = frmXPbox::Button;
    frmXPbox box;
    std::vector<Face> seen;
    // The No button's face goes Static, then Over when its caption is hovered, then Static over
    // the background. A right press gives Press, and the release goes back to Static. Ok stays
    // Static throughout.
    Ask(box, 1, [&](frmXPbox& b) {
        seen.push_back(b.ButtonFace(Button::No));
        MoveOver(Child(b, "lbl_No"));  // a caption lights its button
        seen.push_back(b.ButtonFace(Button::No));
        // (20, 60) is a point on the window's own background, away from the buttons.
        MoveOver(&b, QPoint(20, 60));  // the window's background puts it out
        seen.push_back(b.ButtonFace(Button::No));
        QWidget* no = Child(b, "No_Button");
        QTest::mousePress(no, Qt::RightButton);
        seen.push_back(b.ButtonFace(Button::No));
        QTest::mouseRelease(no, Qt::RightButton);
        seen.push_back(b.ButtonFace(Button::No));
        seen.push_back(b.ButtonFace(Button::Ok));
        Click(b, "Ok");
    });
    EXPECT_EQ(seen, (std::vector<Face>{Face::Static, Face::Over, Face::Static, Face::Press, Face::Static,
                                       Face::Static}));
}

// DragArmed is a global flag. A left press on Title or Caption2 sets it, a release clears it, and
// so does a move with the button held. A right press never sets it.
TEST(XPbox, TitleAndShadowCaptionArmTheDragAndReleaseDisarmsIt) {
    frmXPbox box;
    bool armedByTitle = false, afterRelease = true, armedByCaption = false, afterMove = true,
         armedByRight = true;
    Ask(box, 0, [&](frmXPbox& b) {
        QWidget* title = Child(b, "Title");
        QTest::mousePress(title, Qt::LeftButton);
        armedByTitle = DragArmed;
        QTest::mouseRelease(title, Qt::LeftButton);
        afterRelease = DragArmed;

        QWidget* caption = Child(b, "Caption2");
        QTest::mousePress(caption, Qt::LeftButton);
        armedByCaption = DragArmed;
        QTest::mouseMove(caption, QPoint(8, 4));  // the left button is still held
        afterMove = DragArmed;
        QTest::mouseRelease(caption, Qt::LeftButton);

        QTest::mousePress(title, Qt::RightButton);
        armedByRight = DragArmed;
        QTest::mouseRelease(title, Qt::RightButton);
        Click(b, "Ok");
    });
    EXPECT_TRUE(armedByTitle);
    EXPECT_FALSE(afterRelease);
    EXPECT_TRUE(armedByCaption);
    EXPECT_FALSE(afterMove);
    EXPECT_FALSE(armedByRight);
}

// A question whose Yes loses data starts on No: a stray Enter or Space answers No there, and
// Tab still reaches Yes.
TEST(XPbox, AStartButtonOfNoMakesEnterAnswerNo) {
    frmXPbox box;
    // The start button is kept across showings: all four questions below use this one box.
    box.SetStartButton(frmXPbox::Button::No);
    EXPECT_EQ(Ask(box, 1, [](frmXPbox& b) { Press(b, Qt::Key_Return); }), frmXPbox::kAnswerNo);
    EXPECT_EQ(Ask(box, 1, [](frmXPbox& b) { Press(b, Qt::Key_Space); }), frmXPbox::kAnswerNo);
    EXPECT_EQ(Ask(box, 1,
                  [](frmXPbox& b) {
                      Press(b, Qt::Key_Tab);
                      Press(b, Qt::Key_Return);
                  }),
              frmXPbox::kAnswerYes);
    // A plain message has no No: OK keeps the focus.
    EXPECT_EQ(Ask(box, 0, [](frmXPbox& b) { Press(b, Qt::Key_Return); }), frmXPbox::kAnswerYes);
}

// Screen readers hear the box named by its question, the prompt and the buttons by their
// captions; the frame's pictures and the title's two copies are not read out.
TEST(XPbox, AssistiveToolsSeeTheQuestionPromptAndNamedButtonsOnly) {
    frmXPbox box;
    QStringList names;
    QString boxName, description;
    std::vector<QAccessible::Role> roles;
    QStringList children;
    // The box's accessible name is the first line of the message, and its description is the whole
    // message. Hidden children are skipped. No visible child may be a Graphic, the title must not
    // be among the names, and Yes must be named exactly once.
    Ask(
        box, 1,
        [&](frmXPbox& b) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&b);
            ASSERT_NE(face, nullptr);
            boxName = face->text(QAccessible::Name);
            description = b.accessibleDescription();
            for (int i = 0; i < face->childCount(); ++i) {
                QAccessibleInterface* child = face->child(i);
                ASSERT_NE(child, nullptr);
                // Each child's index must round-trip through indexOfChild, or a screen reader
                // could not walk the tree.
                EXPECT_EQ(face->indexOfChild(child), i);
                if (child->state().invisible)
                    continue;
                EXPECT_NE(child->role(), QAccessible::Graphic) << child->object()->objectName().toStdString();
                children << child->text(QAccessible::Name);
            }
            for (const char* name : {"Ok", "No_Button"}) {
                QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Child(b, name));
                ASSERT_NE(button, nullptr);
                names << button->text(QAccessible::Name);
                roles.push_back(button->role());
            }
            Press(b, Qt::Key_Escape);
        },
        QStringLiteral("Remove the rows?\nThe list keeps its journal."));
    EXPECT_EQ(boxName, "Remove the rows?");
    EXPECT_EQ(description, "Remove the rows?\nThe list keeps its journal.");
    EXPECT_EQ(names, QStringList({"Yes", "No"}));
    EXPECT_EQ(roles, (std::vector<QAccessible::Role>{QAccessible::Button, QAccessible::Button}));
    EXPECT_FALSE(children.contains("Dovrex")) << children.join("|").toStdString();
    EXPECT_EQ(children.count("Yes"), 1) << children.join("|").toStdString();
}
