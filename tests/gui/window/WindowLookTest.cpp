// Runs at the scale of QT_SCALE_FACTOR; CTest runs it at 1 and at 1.5.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "gui/kit/PanelCaptionStyle.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/window/FormMain.h"
#include "gui/window/HelpPanel.h"
#include "gui/window/OptionsPanel.h"
#include "gui/window/ProgramFont.h"
#include "gui/window/TitlePictures.h"
#include "support/ScriptedHost.h"

namespace {
// The fixture builds the main form on a scripted host and shows it, so every test measures a real,
// exposed window.
class WindowLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program font is applied before show(), so the layout is computed with the font the
        // program uses.
        ApplyProgramFont();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The host is declared before the form, so it is built first and destroyed last, and the
    // pointer the form holds stays valid.
    ScriptedHost host;
    FormMain form{&host};
};
}  // namespace

TEST_F(WindowLookTest, RunsAtTheScaleItWasStartedWith) {
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    // When QT_SCALE_FACTOR is unset, the window must run at a ratio of 1.0.
    EXPECT_DOUBLE_EQ(form.devicePixelRatioF(), scale);
}

TEST_F(WindowLookTest, EveryHelpTextCanBeScrolledToItsLastLine) {
    HelpPanel& help = *form.fraHelp;
    QScrollBar* bar = help.scrHelp->verticalScrollBar();
    QWidget* viewport = help.scrHelp->viewport();
    // Help items 0 to 2 are each shown in turn in the same panel.
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        form.ShowHelpItem(index);
        // Lets the new text relayout before any size is measured.
        QApplication::processEvents();
        QLabel* text = help.lblHelp;
        EXPECT_EQ(bar->value(), 0);
        // The label is as tall as its wrapped text, and the bar reaches exactly its end.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_LE(text->width(), viewport->width());
        // The scroll range is exactly the label's overflow past the viewport, clamped at 0. For
        // example, a 500-pixel label in a 300-pixel viewport gives a maximum of 200.
        EXPECT_EQ(bar->maximum(), std::max(0, text->height() - viewport->height()));
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        // At the maximum, the label's bottom edge mapped into the viewport must lie inside it, so
        // the last line is visible.
        EXPECT_LE(text->mapTo(viewport, QPoint(0, text->height())).y(), viewport->height());
        // The text area ends above the OK button.
        EXPECT_LE(help.scrHelp->geometry().bottom(), help.cmdHelp->geometry().top());
    }
}

TEST_F(WindowLookTest, PanelCaptionsAreInsetLikeTheControls) {
    // Only the form's direct children are counted, so fraWMO inside fraOptions is checked on its
    // own below.
    const QList<QGroupBox*> panels = form.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(panels.size(), 8);
    for (QGroupBox* panel : panels) {
        SCOPED_TRACE(panel->objectName().toStdString());
        QStyleOptionGroupBox option;
        option.initFrom(panel);
        option.text = panel->title();
        option.textAlignment = panel->alignment();
        // The option is filled in the way the group box fills it, so the style computes the same
        // label rectangle it paints.
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect caption =
            panel->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, panel);
        EXPECT_EQ(caption.left(), PanelCaptionStyle::kCaptionInset);
    }
    // The nested box starts at the caption inset, so its controls line up with the captions.
    EXPECT_EQ(form.fraOptions->findChild<QGroupBox*>("fraWMO")->x(), PanelCaptionStyle::kCaptionInset);
}

TEST(TitlePictures, TheMarkEndsAboveThePanelsThatCoverTheStripsLastRow) {
    const QImage left = DrawTitleLeft().toImage();
    // The first row the panels cover; the mark must end at least one row above it.
    constexpr int kPanelTop = 19;
    int lowestRed = -1;
    int rightmostRed = -1;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QColor c = left.pixelColor(x, y);
            // A pixel counts as part of the mark only when it is strongly red and low in green and
            // blue.
            if (c.red() > 120 && c.green() < 90 && c.blue() < 90) {
                lowestRed = std::max(lowestRed, y);
                rightmostRed = std::max(rightmostRed, x);
            }
        }
    // The handle reaches below and right of the lens, and ends before the panels begin.
    EXPECT_GT(lowestRed, 14);
    EXPECT_LT(lowestRed, kPanelTop - 1);
    EXPECT_GT(rightmostRed, 20);
}
