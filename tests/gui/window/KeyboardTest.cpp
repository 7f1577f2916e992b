// The window by keyboard alone, and what assistive tools are told about its hand-drawn controls.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <filesystem>

#include "gui/kit/ctrl_PullDownMenu.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/kit/frmXPbox.h"
#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/main/MainPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/HelpPanel.h"
#include "gui/window/OptionsPanel.h"
#include "gui/window/WindowHost.h"
#include "support/CleanSettings.h"
#include "support/EventLoopRun.h"
#include "support/MainLoadWait.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
// Keys go where a keyboard sends them: to an open pop-up menu, else to the focused control.
void Press(FormMain& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr)
        target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &form, key, modifiers);
}

// Shown and active. The window's own handle is asked: a closed pop-up of the offscreen platform
// stays its focus window and makes the window look active already.
void ShowActive(FormMain& form) {
    form.show();
    form.windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; }));
}

// Tab until the widget has the focus; false when a whole round of Tab never reached it.
bool TabTo(FormMain& form, QWidget* widget) {
    for (int i = 0; i < 20 && QApplication::focusWidget() != widget; ++i)
        Press(form, Qt::Key_Tab);
    return QApplication::focusWidget() == widget;
}

class KeyboardTest : public ::testing::Test {
protected:
    CleanSettings settings;
    ScriptedHost host;
};
}  // namespace

TEST_F(KeyboardTest, EverySkinnedButtonIsANamedButtonForAssistiveTools) {
    FormMain form(&host);
    const QList<ctrl_SkinableButton*> buttons = form.findChildren<ctrl_SkinableButton*>();
    ASSERT_GE(buttons.size(), 15);
    for (ctrl_SkinableButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(face->text(QAccessible::Name), button->Caption());
    }
    for (const char* name : {"picMin", "picExit"}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form.findChild<QLabel*>(name));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button) << name;
    }
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(form.findChild<QLabel*>("picMin"))->text(QAccessible::Name),
        "Minimize");
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(form.findChild<QLabel*>("picExit"))->text(QAccessible::Name),
        "Exit");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.menuBar)->role(), QAccessible::MenuBar);
}

// Tab goes round the controls of the panel on top in the order they are read, never into the
// panels that lie underneath; the read-only message box is one stop, not a trap.
TEST_F(KeyboardTest, TabGoesRoundTheTopPanelOnly) {
    FormMain form(&host);
    ShowActive(form);
    form.fraWMS->cmdLogWMS->SetEnabled(true);  // under Main, visible, enabled: still out of reach
    const auto round = [&form](QWidget* panel) {
        std::vector<QWidget*> seen;
        for (int i = 0; i < 12; ++i) {
            Press(form, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(panel->isAncestorOf(focus)) << focus->objectName().toStdString();
            if (!seen.empty() && focus == seen.front())
                break;
            seen.push_back(focus);
        }
        return seen;
    };
    MainPanel& main = *form.fraSMS;
    // The window opens with the focus on Main's first control.
    ASSERT_EQ(QApplication::focusWidget(), main.cmdBrowseSMS);
    const std::vector<QWidget*> onMain = round(&main);
    EXPECT_EQ(onMain, (std::vector<QWidget*>{main.cmdRefreshSMS, main.cmdEditSMS, main.ddlbSMS,
                                             main.cmdRunSMS, main.cmdBrowseSMS}));
    Press(form, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), main.cmdBrowseSMS);

    form.ShowActionPanel(0);
    WebScanPanel& web = *form.fraWMS;
    EXPECT_EQ(QApplication::focusWidget(), web.txtDisplayWMS);
    web.cmdLogWMS->SetEnabled(true);
    const std::vector<QWidget*> onWeb = round(&web);
    EXPECT_EQ(onWeb, (std::vector<QWidget*>{web.cmdLogWMS, web.txtDisplayWMS}));
}

TEST_F(KeyboardTest, EscapeClosesOptionsAndHelpAndGivesTheFocusBackToThePanelBelow) {
    FormMain form(&host);
    ShowActive(form);
    for (const auto& open : std::vector<std::function<void()>>{[&form] { form.ShowOptionsPanel(); },
                                                               [&form] { form.ShowHelpItem(0); }}) {
        open();
        QWidget* top = form.TopPanel();
        ASSERT_TRUE(top == form.fraOptions || top == form.fraHelp);
        EXPECT_TRUE(top->isAncestorOf(QApplication::focusWidget()));
        Press(form, Qt::Key_Escape);
        EXPECT_TRUE(top->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), form.fraSMS->cmdBrowseSMS);
    }
    // Escape on Main itself changes nothing.
    Press(form, Qt::Key_Escape);
    EXPECT_EQ(form.TopPanel(), form.fraSMS);
}

// F10 or Alt alone put the focus on the menu bar; the arrows walk it; Enter opens a pop-up on
// its first entry, which the arrows walk too.
TEST_F(KeyboardTest, AltAndF10OpenTheMenuBarWhoseItemsTheArrowsWalk) {
    FormMain form(&host);
    ShowActive(form);
    Press(form, Qt::Key_F10);
    ASSERT_TRUE(form.menuBar->KeyboardActive());
    EXPECT_EQ(form.menuBar->HoverIndex(), 1);
    Press(form, Qt::Key_Escape);
    EXPECT_FALSE(form.menuBar->KeyboardActive());

    Press(form, Qt::Key_Alt);
    ASSERT_TRUE(form.menuBar->KeyboardActive());
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Return);  // Options
    EXPECT_EQ(form.TopPanel(), form.fraOptions);
    EXPECT_TRUE(form.fraOptions->isAncestorOf(QApplication::focusWidget()));
    // Alt held for a shortcut opens nothing.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
    EXPECT_FALSE(form.menuBar->KeyboardActive());

    Press(form, Qt::Key_F10);
    Press(form, Qt::Key_Left);  // round to Help
    EXPECT_EQ(form.menuBar->HoverIndex(), 4);
    Press(form, Qt::Key_Down);
    ASSERT_TRUE(form.mnuHelp->isVisible());
    EXPECT_EQ(form.mnuHelp->activeAction(), form.mnuHelp->actions().constFirst());
    Press(form, Qt::Key_Down);
    Press(form, Qt::Key_Return);  // Web mode help
    EXPECT_FALSE(form.mnuHelp->isVisible());
    EXPECT_EQ(form.TopPanel(), form.fraHelp);
    EXPECT_EQ(form.fraHelp->title(), "Web mode help");
}

// Both pop-ups open at the same place under their own item, not one far off to the side.
TEST_F(KeyboardTest, TheHelpPopUpSitsUnderItsItemAsTheActionPopUpDoes) {
    FormMain form(&host);
    form.move(0, 0);  // room on the screen for both, so that neither is pushed back from its edge
    ShowActive(form);
    const auto offset = [&form](int item, QMenu* menu) {
        form.menuBar->SelectByKeyboard(item);
        form.MenuBarItemClicked(item);
        EXPECT_TRUE(menu->isVisible());
        const QPoint at = menu->pos() - form.menuBar->Item(item)->mapToGlobal(QPoint(0, 0));
        menu->hide();
        return at;
    };
    const QPoint action = offset(2, form.mnuAction);
    const QPoint help = offset(4, form.mnuHelp);
    EXPECT_EQ(help, action);
    // Under the item: below the bar, and starting within the item's width.
    EXPECT_GE(help.y(), form.menuBar->Item(4)->height());
    EXPECT_LT(help.x(), form.menuBar->Item(4)->width());
}

// The whole local workflow without a mouse: create an FLS, load it on Main, Scan with Enter on the
// command list, and answer the question that comes with Escape. The program's own box asks; the
// file dialogs (Qt's, keyboard-ready on their own) are answered by the test.
TEST_F(KeyboardTest, TheLocalWorkflowRunsByKeyboardAlone) {
    class DialogAnswers : public WindowHost {
    public:
        DialogAnswers() : WindowHost(nullptr) {}
        FileDialogResult PickFileDialog(FileDialogMode, const std::string&) override {
            EXPECT_FALSE(files.empty());
            if (files.empty())
                return {};
            const std::string path = files.front();
            files.pop_front();
            return {path, 0};
        }
        std::string PickFolderDialog(const std::string&) override { return folder; }
        std::deque<std::string> files;
        std::string folder;
    };
    TempDir dir;
    dir.Write("data/a.txt", "alpha");
    dir.Write("data/b.txt", "beta");
    dir.Write("data/c.txt", "gamma");
    const std::string fls = dir.File("made.fls");
    DialogAnswers answers;
    answers.folder = dir.File("data");
    answers.files = {fls, fls};

    // The boxes are answered by keys as well, and what they asked is kept.
    QStringList asked;
    std::vector<frmXPbox::Button> startedOn;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<frmXPbox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        asked << box->findChild<QLabel*>("lbl_Prompt")->text().trimmed();
        startedOn.push_back(box->FocusedButton());
        QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Escape);
    });
    boxes.start(10);

    FormMain form(&answers);
    form.State().WorkFolder = dir.File("work/");
    ShowActive(form);

    // Action, third entry: create the FLS for local mode.
    Press(form, Qt::Key_F10);
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Return);
    ASSERT_TRUE(form.mnuAction->isVisible());
    Press(form, Qt::Key_Down);
    Press(form, Qt::Key_Down);
    Press(form, Qt::Key_Return);
    // The offscreen platform leaves the closed pop-up the active window; a window manager gives
    // the activation back to the window, as this does.
    ShowActive(form);
    LocalCreationPanel& create = *form.fraLMC;
    ASSERT_EQ(form.TopPanel(), &create);
    ASSERT_EQ(QApplication::focusWidget(), create.cmdBrowseLMC);
    Press(form, Qt::Key_Space);
    EXPECT_TRUE(create.lblFolderLMC->text().contains("data"));
    ASSERT_TRUE(TabTo(form, create.cmdCreateLMC));
    Press(form, Qt::Key_Return);
    // Main loads the list just made, as the Options panel asks at first.
    ASSERT_TRUE(RunEventsUntil([&] { return !create.CreationRunning() && !form.fraSMS->LoadRunning(); }));
    EXPECT_TRUE(create.cmdOutLMC->Enabled());  // created
    ASSERT_TRUE(std::filesystem::exists(fls));

    // Main, Browse with Space: the new FLS is loaded.
    Press(form, Qt::Key_F10);
    Press(form, Qt::Key_Return);
    MainPanel& main = *form.fraSMS;
    ASSERT_EQ(form.TopPanel(), &main)
        << form.TopPanel()->objectName().toStdString() << " " << asked.join("|").toStdString();
    ASSERT_EQ(QApplication::focusWidget(), main.cmdBrowseSMS);
    Press(form, Qt::Key_Space);
    ASSERT_TRUE(WaitForMainLoad(main));
    EXPECT_TRUE(main.lblFnameSMS->text().contains("made.fls"));

    // Every file gone: the scan fails for all rows and asks whether to save; Escape says No.
    std::filesystem::remove_all(dir.File("data"));
    const std::string before = TempDir::Read(fls);
    ASSERT_TRUE(TabTo(form, main.ddlbSMS));
    ASSERT_EQ(main.ddlbSMS->currentText(), "Scan");
    Press(form, Qt::Key_Return);
    ASSERT_TRUE(RunEventsUntil([&form] { return !form.fraLMS->ScanRunning(); }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("100% of scanned files had the file errors")) << asked[0].toStdString();
    EXPECT_EQ(startedOn, std::vector<frmXPbox::Button>{frmXPbox::Button::No});
    EXPECT_EQ(form.fraLMS->lblStatusLMS->text(), "Canceled.");
    EXPECT_EQ(TempDir::Read(fls), before);
    EXPECT_TRUE(answers.files.empty());
}

// Alt and a menu's letter chooses it at once; every entry of the pop-ups has a letter of its
// own, and the bar's frame goes once the focus has left it.
TEST_F(KeyboardTest, EveryMenuAndEntryHasAnAccessKey) {
    FormMain form(&host);
    ShowActive(form);
    QWidget* frame = form.menuBar->findChild<QWidget*>("shp_MouseMove");
    ASSERT_NE(frame, nullptr);

    Press(form, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(form.TopPanel(), form.fraOptions);
    EXPECT_TRUE(form.fraOptions->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(frame->isVisible());
    Press(form, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(form.TopPanel(), form.fraSMS);
    EXPECT_EQ(QApplication::focusWidget(), form.fraSMS->cmdBrowseSMS);

    for (const auto& [key, menu] :
         {std::pair{Qt::Key_A, form.mnuAction}, std::pair{Qt::Key_H, form.mnuHelp}}) {
        Press(form, key, Qt::AltModifier);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->activeAction(), menu->actions().constFirst());
        QSet<QChar> letters;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const qsizetype amp = action->text().indexOf('&');
            ASSERT_GE(amp, 0) << action->text().toStdString();
            EXPECT_FALSE(letters.contains(action->text()[amp + 1].toLower())) << action->text().toStdString();
            letters.insert(action->text()[amp + 1].toLower());
        }
        Press(form, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        ShowActive(form);
    }
    // A letter inside the open pop-up chooses its entry: Local mode help.
    Press(form, Qt::Key_H, Qt::AltModifier);
    Press(form, Qt::Key_L);
    EXPECT_FALSE(form.mnuHelp->isVisible());
    EXPECT_EQ(form.TopPanel(), form.fraHelp);
    EXPECT_EQ(form.fraHelp->title(), "Local mode help");

    // The bar's items name their keys for assistive tools, and show them underlined.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(form.menuBar->Item(2));
    EXPECT_EQ(item->text(QAccessible::Name), "Action");
    EXPECT_EQ(form.menuBar->Item(2)->text(), "<u>A</u>ction");

    // Walked to by the keyboard, then left: no frame stays behind.
    ShowActive(form);
    Press(form, Qt::Key_F10);
    EXPECT_TRUE(frame->isVisible());
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Return);
    EXPECT_EQ(form.TopPanel(), form.fraOptions);
    EXPECT_FALSE(frame->isVisible());
}
