// Where the focus goes on the stacked panels: only ever onto the panel in view, and back to the
// control that opened a box or dialog once it closes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/kit/frmXPbox.h"
#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/main/MainPanel.h"
#include "gui/web/ClipboardPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/HelpPanel.h"
#include "gui/window/OptionsPanel.h"
#include "support/CleanSettings.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr)
        target = QApplication::focusWidget();
    if (target == nullptr)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
}

void ShowActive(FormMain& form) {
    form.show();
    form.windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; }));
}

std::string NameOf(QWidget* widget) {
    return widget == nullptr ? "(none)" : widget->objectName().toStdString();
}

// Tab and Shift+Tab go round the panel: every stop lies on it, and a round comes back to the start.
std::vector<QWidget*> WalkByTab(QWidget* panel) {
    std::vector<QWidget*> seen;
    for (int i = 0; i < 30; ++i) {
        Press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus != nullptr && panel->isAncestorOf(focus) && focus->isVisible())
            << panel->objectName().toStdString() << ": " << NameOf(focus);
        if (!seen.empty() && focus == seen.front())
            return seen;
        seen.push_back(focus);
    }
    ADD_FAILURE() << panel->objectName().toStdString() << ": Tab never came round";
    return seen;
}

// Runs what until it returns, answering the first box or dialog that opens meanwhile with answer.
void WithDialogAnswered(const std::function<void()>& what, const std::function<void(QWidget*)>& answer) {
    QTimer poll;
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (answered || modal == nullptr || !modal->isVisible())
            return;
        answered = true;
        answer(modal);
    });
    poll.start(10);
    what();
    EXPECT_TRUE(answered);
}

class PanelFocusTest : public ::testing::Test {
protected:
    CleanSettings settings;
    ScriptedHost host;
};
}  // namespace

TEST_F(PanelFocusTest, TabStaysOnEveryPanelInTurnAndTheCreationSettingsComeBeforeCreate) {
    FormMain form(&host);
    ShowActive(form);
    // At start the focus is on Main, not in the web scan log that lies under it.
    EXPECT_TRUE(form.fraSMS->isAncestorOf(QApplication::focusWidget()))
        << NameOf(QApplication::focusWidget());
    WalkByTab(form.fraSMS);
    for (int index = 0; index < 5; ++index) {
        form.ShowActionPanel(index);
        WalkByTab(form.TopPanel());
    }
    form.ShowOptionsPanel();
    WalkByTab(form.fraOptions);
    form.ShowHelpItem(1);
    WalkByTab(form.fraHelp);

    // Top to bottom: the folder, the prefix, the hidden files and the rules, then Create.
    form.fraHelp->hide();
    form.fraOptions->hide();
    form.ShowActionPanel(4);
    LocalCreationPanel& local = *form.fraLMC;
    local.txtPathPrefixLMC->setEnabled(true);
    local.cmdStopLMC->SetEnabled(true);
    local.cmdOutLMC->SetEnabled(true);
    ASSERT_EQ(QApplication::focusWidget(), local.cmdBrowseLMC);
    EXPECT_EQ(WalkByTab(&local),
              (std::vector<QWidget*>{local.txtPathPrefixLMC, local.prefixOption[0], local.chkHiddenLMC,
                                     local.txtExcludeLMC, local.cmdCreateLMC, local.cmdStopLMC,
                                     local.cmdOutLMC, local.cmdBrowseLMC}));
    form.ShowActionPanel(3);
    WebCreationPanel& web = *form.fraWMC;
    ASSERT_EQ(QApplication::focusWidget(), web.cmdBrowseWMC);
    EXPECT_EQ(WalkByTab(&web), (std::vector<QWidget*>{web.txtInputURLWMC, web.chkSiteWMC, web.cmdCreateWMC,
                                                      web.cmdBrowseWMC}));
}

// Main's controls go grey while a list loads; Qt then hands the focus to the next control of the
// window, which used to be the creation panel's Browse underneath: Space opened its folder dialog.
TEST_F(PanelFocusTest, AControlGoingGreyOnTopGivesTheFocusToNoPanelUnderneath) {
    FormMain form(&host);
    ShowActive(form);
    form.ShowActionPanel(4);
    ASSERT_EQ(QApplication::focusWidget(), form.fraLMC->cmdBrowseLMC);
    form.ShowMainPanel();
    form.fraSMS->cmdRunSMS->setFocus();
    form.SetMainControls(false);
    EXPECT_FALSE(form.fraLMC->isAncestorOf(QApplication::focusWidget()))
        << NameOf(QApplication::focusWidget());
    Press(Qt::Key_Space);
    Press(Qt::Key_Tab);
    form.SetMainControls(true);
    Press(Qt::Key_Tab);
    EXPECT_TRUE(form.fraSMS->isAncestorOf(QApplication::focusWidget()))
        << NameOf(QApplication::focusWidget());
    EXPECT_EQ(host.Count("folder"), 0);
}

// A Main command greys the panel's controls while its job runs; when they come back, the one
// that ran it has the focus again instead of the window holding the keys unseen.
TEST_F(PanelFocusTest, TheControlAJobGreyedHasTheFocusBackWhenTheJobEnds) {
    FormMain form(&host);
    ShowActive(form);
    form.ShowMainPanel();
    form.fraSMS->cmdRunSMS->setFocus();
    form.SetMainControls(false);
    ASSERT_FALSE(form.fraSMS->cmdRunSMS->hasFocus());
    form.SetMainControls(true);
    EXPECT_EQ(QApplication::focusWidget(), form.fraSMS->cmdRunSMS) << NameOf(QApplication::focusWidget());
}

// The clipboard scan hides its panel for the web scan panel; Enter after it must not reach the
// hidden Scan button and scan the links again.
TEST_F(PanelFocusTest, EnterAfterTheClipboardScanDoesNotReachTheHiddenPanel) {
    FormMain form(&host);
    ShowActive(form);
    form.ShowActionPanel(2);
    ClipboardPanel& clip = *form.findChild<ClipboardPanel*>("fraWMP");
    clip.txtDisplayNEditWMP->setPlainText("x");
    clip.cmdScanWMP->setFocus();
    form.ShowActionPanel(0);  // as the scan's end leaves the window
    EXPECT_FALSE(clip.isAncestorOf(QApplication::focusWidget())) << NameOf(QApplication::focusWidget());
    // Even with the focus left on the hidden button, its keys go nowhere.
    clip.cmdScanWMP->setFocus();
    Press(Qt::Key_Return);
    Press(Qt::Key_Space);
    EXPECT_EQ(host.Count("beep"), 0);
    EXPECT_TRUE(form.fraWMS->isAncestorOf(QApplication::focusWidget()))
        << NameOf(QApplication::focusWidget());
}

// The window's own boxes: the focus comes back to the control that opened the box, or to the
// panel's first control when that one went grey meanwhile.
TEST_F(PanelFocusTest, AfterABoxTheFocusReturnsToItsOpenerOrToThePanelsFirstControl) {
    FormMain form;
    ShowActive(form);
    MainPanel& main = *form.fraSMS;
    main.cmdRefreshSMS->setFocus();
    const auto escape = [](QWidget* box) {
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
    };
    WithDialogAnswered([&form] { form.GetHost().ShowMessage("Hello"); }, escape);
    // The window asks to be active again; the platform says so a moment later, as a window manager does.
    EXPECT_TRUE(QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; }));
    EXPECT_EQ(QApplication::focusWidget(), main.cmdRefreshSMS);

    form.ShowActionPanel(4);
    form.fraLMC->cmdCreateLMC->setFocus();
    WithDialogAnswered([&form] { form.GetHost().ShowMessage("Grey"); },
                       [&](QWidget* box) {
                           form.fraLMC->cmdCreateLMC->SetEnabled(false);
                           escape(box);
                       });
    EXPECT_TRUE(QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; }));
    EXPECT_EQ(QApplication::focusWidget(), form.fraLMC->cmdBrowseLMC);
}

// Browse, a path typed in full, Enter while the file name suggestions still show: the dialog
// closes with its pop-up open, and the window had no focus left for any key.
TEST_F(PanelFocusTest, TheKeyboardStillWorksAfterAFileDialogClosedOverItsSuggestions) {
    TempDir dir;
    dir.Write("lists/alpha.fls", "");
    dir.Write("lists/alpine.fls", "");
    FormMain form;
    ShowActive(form);
    MainPanel& main = *form.fraSMS;
    main.cmdBrowseSMS->setFocus();
    bool suggested = false;
    WithDialogAnswered(
        [&form] { form.GetHost().PickFileDialog(FileDialogMode::Open, "Open"); },
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QString::fromStdString(dir.File("lists/al")));
            suggested = QTest::qWaitFor(
                [name] { return name->completer() && name->completer()->popup()->isVisible(); }, 2000);
            QTest::keyClicks(QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget()
                                                                          : static_cast<QWidget*>(name),
                             "pha.fls");
            // Enter as a user presses it again until the dialog goes: the first one may only
            // take the suggestion.
            for (int i = 0; i < 5 && dialog->isVisible(); ++i) {
                QWidget* target = QApplication::activePopupWidget();
                if (target == nullptr)
                    target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
                QTest::keyClick(target, Qt::Key_Return);
                (void)QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 500);
            }
            if (dialog->isVisible()) {
                ADD_FAILURE() << "Enter did not close the dialog";
                dialog->reject();
            }
        });
    EXPECT_TRUE(suggested);
    EXPECT_TRUE(QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), main.cmdBrowseSMS);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), main.cmdRefreshSMS);
}
