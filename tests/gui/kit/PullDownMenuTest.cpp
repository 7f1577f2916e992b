#include "gui/kit/Twips.h"
#include "gui/kit/ctrl_PullDownMenu.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

const QStringList kCaptions{QStringLiteral("Main"), QStringLiteral("Action"), QStringLiteral("Options"),
                            QStringLiteral("Help")};
const QColor kGreen(0x00, 0x80, 0x00);

// The main window's bar: green, white text, a rule instead of the border.
void SetUpMainBar(ctrl_PullDownMenu& bar) {
    bar.resize(300, 40);
    bar.show();
    bar.SetBackColor(kGreen);
    bar.SetForeColor(Qt::white);
    bar.SetHideBorder(true);
    for (int i = 0; i < kCaptions.size(); ++i)
        bar.setItem(kCaptions[i], i + 1);
    bar.Refresh();
}

void MoveOver(QWidget* widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QWidget* Frame(ctrl_PullDownMenu& bar) {
    return bar.findChild<QWidget*>(QStringLiteral("shp_MouseMove"));
}

}  // namespace

TEST(PullDownMenu, ItemsStartAt55TwipsWith75TwipsBetweenThem) {
    ctrl_PullDownMenu bar;
    SetUpMainBar(bar);
    EXPECT_EQ(bar.height(), 18);  // 270 twips whatever was asked
    const QFontMetrics metrics(bar.font());
    int expectedLeft = 55;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(kCaptions[i - 1].toStdString());
        const int width = metrics.horizontalAdvance(kCaptions[i - 1]) * 15 + 150;
        EXPECT_EQ(bar.ItemLeft(i), expectedLeft);
        EXPECT_EQ(bar.ItemWidth(i), width);
        const QLabel* label = bar.Item(i);
        EXPECT_EQ(label->geometry(), TwipsRectToPixels(expectedLeft, 15, width, 195));
        EXPECT_EQ(label->text(), kCaptions[i - 1]);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        expectedLeft += width + 75;
    }
    EXPECT_FALSE(bar.ItemLeft(5).has_value());

    // A new caption for item 2 moves nothing before it; items after it keep their places until
    // they are set again, as the bar keeps no count of them.
    const int thirdBefore = *bar.ItemLeft(3);
    bar.setItem(QStringLiteral("A much longer caption"), 2);
    EXPECT_EQ(bar.ItemLeft(2), 55 + *bar.ItemWidth(1) + 75);
    EXPECT_EQ(bar.ItemLeft(3), thirdBefore);
    bar.setItem(kCaptions[2], 3);
    EXPECT_EQ(bar.ItemLeft(3), *bar.ItemLeft(2) + *bar.ItemWidth(2) + 75);
}

TEST(PullDownMenu, HoverFramesTheItemAndGivesThePlaceForItsPopUp) {
    ctrl_PullDownMenu bar;
    SetUpMainBar(bar);
    EXPECT_FALSE(bar.pSelectionLeft().has_value());
    EXPECT_EQ(bar.pSelectionBottom(), 0);
    EXPECT_TRUE(Frame(bar)->isHidden());

    MoveOver(bar.Item(2), QPoint(3, 3));
    const int left2 = *bar.ItemLeft(2);
    ASSERT_TRUE(bar.pSelectionLeft().has_value());
    EXPECT_DOUBLE_EQ(*bar.pSelectionLeft(), left2 - 15 - 30);
    EXPECT_EQ(bar.pSelectionBottom(), 275);
    EXPECT_FALSE(Frame(bar)->isHidden());
    EXPECT_EQ(Frame(bar)->geometry(), TwipsRectToPixels(left2 - 15, 15, *bar.ItemWidth(2) + 30, 230));

    // Refresh gives the frame the text colour; moving within the same item recomputes nothing,
    // moving to another item does (and the frame turns silver again).
    bar.Refresh();
    const auto frameColor = [&] { return Frame(bar)->grab().toImage().pixelColor(0, 0); };
    EXPECT_EQ(frameColor(), QColor(Qt::white));
    MoveOver(bar.Item(2), QPoint(6, 4));
    EXPECT_EQ(frameColor(), QColor(Qt::white));
    MoveOver(bar.Item(3), QPoint(3, 3));
    EXPECT_EQ(frameColor(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_DOUBLE_EQ(*bar.pSelectionLeft(), *bar.ItemLeft(3) - 45);

    // Setting item 1 hides the frame; the next hover shows it again, even on the same item.
    bar.setItem(kCaptions[0], 1);
    EXPECT_TRUE(Frame(bar)->isHidden());
    MoveOver(bar.Item(3), QPoint(3, 3));
    EXPECT_FALSE(Frame(bar)->isHidden());
}

TEST(PullDownMenu, LeftClickOnAnItemRaisesItemClickWithItsIndex) {
    ctrl_PullDownMenu bar;
    SetUpMainBar(bar);
    QSignalSpy clicks(&bar, &ctrl_PullDownMenu::ItemClick);
    QTest::mouseClick(bar.Item(3), Qt::LeftButton);
    QTest::mouseClick(bar.Item(1), Qt::RightButton);
    QTest::mouseClick(bar.Item(4), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 3);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 4);
}

TEST(PullDownMenu, HiddenBorderLeavesARuleFifteenTwipsAboveTheBottom) {
    ctrl_PullDownMenu bar;
    bar.resize(300, 18);
    bar.SetBackColor(kGreen);
    bar.SetForeColor(Qt::white);
    bar.Refresh();
    bar.show();
    QImage shown = bar.grab().toImage();
    EXPECT_EQ(shown.pixelColor(150, 0), QColor(Qt::white));  // the border's top
    EXPECT_EQ(shown.pixelColor(150, 16), kGreen);

    bar.SetHideBorder(true);
    shown = bar.grab().toImage();
    EXPECT_EQ(shown.pixelColor(150, 0), kGreen);
    EXPECT_EQ(shown.pixelColor(0, 8), kGreen);
    EXPECT_EQ(shown.pixelColor(150, 16), kGreen);
    for (int x : {0, 150, 299})
        EXPECT_EQ(shown.pixelColor(x, 17), QColor(Qt::white)) << x;
}

TEST(PullDownMenu, ColoursWrittenLaterShowOnlyAtRefresh) {
    ctrl_PullDownMenu bar;
    SetUpMainBar(bar);
    bar.show();
    const QColor blue(0x00, 0x00, 0xFF);
    bar.SetBackColor(blue);
    bar.SetForeColor(Qt::yellow);
    QImage shown = bar.grab().toImage();
    EXPECT_EQ(shown.pixelColor(299, 5), kGreen);
    EXPECT_EQ(shown.pixelColor(299, 17), QColor(Qt::white));
    bar.Refresh();
    shown = bar.grab().toImage();
    EXPECT_EQ(shown.pixelColor(299, 5), blue);
    EXPECT_EQ(shown.pixelColor(299, 17), QColor(Qt::yellow));
    EXPECT_EQ(bar.Item(1)->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

// Alt or F10 (through the owner) frames item 1; the arrows walk the items round, Enter, Space or
// Down choose one as a click does, and Escape gives the focus back where it was.
TEST(PullDownMenu, TheKeyboardWalksTheItemsAndChoosesOne) {
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* bar = new ctrl_PullDownMenu(&window);
    bar->move(0, 30);
    SetUpMainBar(*bar);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QSignalSpy clicks(bar, &ctrl_PullDownMenu::ItemClick);
    std::vector<bool> byKeyboard;
    QObject::connect(bar, &ctrl_PullDownMenu::ItemClick,
                     [&] { byKeyboard.push_back(bar->ClickedByKeyboard()); });

    bar->ActivateByKeyboard();
    EXPECT_TRUE(bar->KeyboardActive());
    EXPECT_EQ(bar->HoverIndex(), 1);
    EXPECT_TRUE(Frame(*bar)->isVisible());
    std::vector<int> walked;
    for (Qt::Key key :
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) {
        QTest::keyClick(bar, key);
        walked.push_back(bar->HoverIndex());
    }
    EXPECT_EQ(walked, (std::vector<int>{2, 3, 4, 1, 4, 3}));
    // The pop-up goes where a click on the framed item would put it.
    EXPECT_EQ(bar->pSelectionLeft().value_or(-1.0), *bar->ItemLeft(3) - 45.0);
    EXPECT_TRUE(clicks.isEmpty());

    QTest::keyClick(bar, Qt::Key_Return);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(before->hasFocus());  // the chosen item's panel takes it from here

    bar->ActivateByKeyboard();
    QTest::keyClick(bar, Qt::Key_Down);
    bar->ActivateByKeyboard();
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(bar->KeyboardActive());
    EXPECT_TRUE(before->hasFocus());
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 1);
    EXPECT_EQ(byKeyboard, (std::vector<bool>{true, true}));

    // A mouse click is no keyboard click.
    QTest::mouseClick(bar->Item(2), Qt::LeftButton);
    EXPECT_EQ(byKeyboard.back(), false);
}

TEST(PullDownMenu, AssistiveToolsSeeAMenuBarOfNamedItems) {
    ctrl_PullDownMenu bar;
    SetUpMainBar(bar);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::MenuBar);
    for (int i = 1; i <= 4; ++i) {
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(bar.Item(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), kCaptions[i - 1]);
    }
}
