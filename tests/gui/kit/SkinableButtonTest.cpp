#include "gui/kit/ctrl_SkinableButton.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

using Blit = ctrl_SkinableButton::Blit;

QLabel* CaptionOf(ctrl_SkinableButton& button) {
    return button.findChild<QLabel*>(QStringLiteral("lbl_Caption"));
}

}  // namespace

TEST(SkinableButton, SeventyThreePixelFaceIsLeftCapFiveTilesAndRightCapAt57) {
    EXPECT_EQ(
        ctrl_SkinableButton::FaceBlits(73, false),
        (std::vector<Blit>{
            {0, 15, 0}, {15, 15, 15}, {15, 15, 30}, {15, 15, 45}, {15, 15, 60}, {15, 15, 75}, {54, 16, 57}}));
    EXPECT_EQ(ctrl_SkinableButton::FaceBlits(73, true), (std::vector<Blit>{{72, 15, 0},
                                                                           {83, 15, 15},
                                                                           {83, 15, 30},
                                                                           {83, 15, 45},
                                                                           {83, 15, 60},
                                                                           {83, 15, 75},
                                                                           {128, 16, 57}}));
    // 67 / 15 rounds down to four tiles, 68 / 15 up to five.
    EXPECT_EQ(ctrl_SkinableButton::FaceBlits(67, false).size(), 6u);
    EXPECT_EQ(ctrl_SkinableButton::FaceBlits(68, false).size(), 7u);

    // The drawn face: every column comes from the piece that was copied last over it.
    const QImage& strip = ctrl_SkinableButton::SkinStrip();
    ASSERT_EQ(strip.size(), QSize(144, 24));
    for (bool pressed : {false, true}) {
        const QImage face = ctrl_SkinableButton::ComposeFace(73, pressed);
        ASSERT_EQ(face.size(), QSize(73, 24));
        const int left = pressed ? 72 : 0, tile = pressed ? 83 : 15, right = pressed ? 128 : 54;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 73; ++x) {
                const int src = x < 15 ? left + x : (x < 57 ? tile + (x % 15) : right + (x - 57));
                ASSERT_EQ(face.pixel(x, y), strip.pixel(src, y)) << pressed << " " << x << "," << y;
            }
        }
    }
}

TEST(SkinableButton, HeightIsAlways24AndMagentaIsNotPartOfTheButton) {
    ctrl_SkinableButton button;
    button.show();
    button.resize(73, 50);
    EXPECT_EQ(button.height(), 24);
    EXPECT_EQ(button.width(), 73);
    ASSERT_EQ(button.Face().size(), QSize(73, 24));
    // The skin's rounded corners are magenta: neither painted nor hit.
    EXPECT_EQ(button.Face().pixel(0, 0), ctrl_SkinableButton::kKeyColor);
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(button.mask().contains(QPoint(72, 23)));
    EXPECT_TRUE(button.mask().contains(QPoint(36, 12)));
    const QImage shown = button.grab().toImage();
    EXPECT_NE(shown.pixel(0, 0), ctrl_SkinableButton::kKeyColor);
    EXPECT_EQ(shown.pixel(36, 12), button.Face().pixel(36, 12));
}

TEST(SkinableButton, LeftReleaseRaisesOneClickWhileThePressedFaceShows) {
    ctrl_SkinableButton button;
    button.resize(73, 24);
    button.show();
    button.SetCaption(QStringLiteral("Run"));
    EXPECT_EQ(CaptionOf(button)->text(), QStringLiteral("Run"));
    QSignalSpy clicks(&button, &ctrl_SkinableButton::Click);
    bool pressedDuringClick = false;
    QObject::connect(&button, &ctrl_SkinableButton::Click,
                     [&] { pressedDuringClick = button.PressedFaceShown(); });

    const int normalTop = CaptionOf(button)->y();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.PressedFaceShown());
    EXPECT_EQ(CaptionOf(button)->y(), normalTop + 1);
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(pressedDuringClick);
    EXPECT_FALSE(button.PressedFaceShown());
    EXPECT_EQ(CaptionOf(button)->y(), normalTop);

    // The button holds the mouse: a release far away still clicks, once.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(300, -80));
    EXPECT_EQ(clicks.count(), 2);

    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&button, other, {}, QPoint(10, 10));
        EXPECT_FALSE(button.PressedFaceShown());
        QTest::mouseRelease(&button, other, {}, QPoint(10, 10));
    }
    // A stray left release without a press on the button is no click either.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(SkinableButton, DisabledButtonIgnoresClicksGreysItsCaptionAndRedrawsWhenEnabled) {
    ctrl_SkinableButton button;
    button.resize(73, 24);
    button.show();
    QSignalSpy clicks(&button, &ctrl_SkinableButton::Click);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(button.PressedFaceShown());
    button.SetEnabled(false);
    EXPECT_FALSE(button.Enabled());
    EXPECT_FALSE(CaptionOf(button)->isEnabled());
    const QPalette palette = CaptionOf(button)->palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::WindowText),
              palette.color(QPalette::Active, QPalette::WindowText));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(button.PressedFaceShown());  // left as last drawn

    button.SetEnabled(true);
    EXPECT_FALSE(button.PressedFaceShown());
    EXPECT_TRUE(CaptionOf(button)->isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
}

// By keys: Tab reaches the button (a mouse press does not take the focus, as before), Space
// presses it until released, Enter clicks at once; the focus shows as a ring drawn on the face.
TEST(SkinableButton, SpaceAndEnterPressTheFocusedButtonWhichShowsItsFocus) {
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* button = new ctrl_SkinableButton(&window);
    button->setGeometry(0, 30, 73, 24);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    QSignalSpy clicks(button, &ctrl_SkinableButton::Click);
    bool pressedDuringClick = false;
    QObject::connect(button, &ctrl_SkinableButton::Click,
                     [&] { pressedDuringClick = button->PressedFaceShown(); });

    const QImage unfocused = button->grab().toImage();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage(), unfocused);

    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(button->PressedFaceShown());
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(button, &repeat);  // a held key repeats
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(pressedDuringClick);
    EXPECT_FALSE(button->PressedFaceShown());

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        pressedDuringClick = false;
        QTest::keyClick(button, key);
        EXPECT_TRUE(pressedDuringClick);
    }
    EXPECT_EQ(clicks.count(), 3);
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(clicks.count(), 3);

    // Space held while the focus leaves is no click, as a mouse released elsewhere.
    QTest::keyPress(button, Qt::Key_Space);
    before->setFocus();
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_FALSE(button->PressedFaceShown());
    EXPECT_EQ(button->grab().toImage(), unfocused);

    button->SetEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 3);

    // A mouse click still clicks without moving the focus.
    button->SetEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_TRUE(before->hasFocus());
}

// A screen reader hears a button with its caption, and can press it.
TEST(SkinableButton, AssistiveToolsSeeANamedButtonThatTheyCanPress) {
    ctrl_SkinableButton button;
    button.SetCaption(QStringLiteral("View log"));
    QSignalSpy clicks(&button, &ctrl_SkinableButton::Click);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), "View log");
    button.SetCaption(QStringLiteral("Stop"));
    EXPECT_EQ(face->text(QAccessible::Name), "Stop");
    ASSERT_NE(face->actionInterface(), nullptr);
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);
}
