/*
 * Tests the main window FormMain against a ScriptedHost, which records messages, web pages,
 * clipboard reads and dialog answers instead of showing them. Each fixture test starts from fresh
 * settings through CleanSettings and ends by expecting the host to be drained. The tests check the
 * fixed frameless geometry, the stacking order of the panels, and settings that are stored on
 * click and read back by a second window. They also check that Main and the action panels are
 * refused while an operation runs, and cover help, home pages, Ctrl+V paste, exit cleanup of
 * half-written files and the title-strip pictures, plus ViewPage and AskQuestion on their own.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <filesystem>

#include "base/AskQuestion.h"
#include "base/AtomicFile.h"
#include "base/HelpTexts.h"
#include "base/ViewFile.h"
#include "gui/kit/DragArmed.h"
#include "gui/kit/ctrl_PullDownMenu.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/main/MainPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/HelpPanel.h"
#include "gui/window/OptionsPanel.h"
#include "gui/window/WindowHost.h"
#include "support/CleanSettings.h"
#include "support/ScopedUnnamedFiles.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
// Reads the store directly rather than through a form, so a test sees exactly what a click wrote,
// such as the string "1".
QSettings RawSettings() {
    return CleanSettings::Store();
}

class FormMainTest : public ::testing::Test {
protected:
    // A test that leaves the host not drained fails here, even when all its own checks passed.
    void TearDown() override { EXPECT_TRUE(host.Drained()); }
    CleanSettings settings;
    ScriptedHost host;
};

// QTest presses and releases at the widget's centre when no point is given, so the release lands
// on the same button as the press.
void ClickButton(ctrl_SkinableButton* button) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}
}  // namespace

TEST_F(FormMainTest, FixedFramelessWindowWithTitleStrip) {
    FormMain form(&host);
    EXPECT_EQ(form.size(), QSize(466, 333));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.windowTitle(), "Dovrex");
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));

    auto* title = form.findChild<QWidget*>("picTitle");
    ASSERT_NE(title, nullptr);
    // The strip spans the full 466-pixel width; the exit picture covers x 443 to 462 and the
    // minimize picture sits 23 pixels to its left at 420.
    EXPECT_EQ(title->geometry(), QRect(0, 0, 466, 20));
    auto* exitPic = form.findChild<QLabel*>("picExit");
    auto* minPic = form.findChild<QLabel*>("picMin");
    ASSERT_TRUE(exitPic && minPic);
    EXPECT_EQ(exitPic->geometry(), QRect(443, 0, 20, 20));
    EXPECT_EQ(minPic->geometry(), QRect(420, 0, 20, 20));
    EXPECT_EQ(exitPic->toolTip(), "Exit");
    EXPECT_EQ(minPic->toolTip(), "Minimize");
    // Placed at 244, 1, 174 x 21; the bar keeps its own height of 270 twips.
    EXPECT_EQ(form.menuBar->geometry(), QRect(244, 1, 174, 18));
}

TEST_F(FormMainTest, MainCommandListHasItsEntriesWithScanSelected) {
    FormMain form(&host);
    // The list holds 15 entries, indexed 0 to 14, and Scan is selected at start; the list's parent
    // is the Main panel itself.
    ASSERT_EQ(form.fraSMS->ddlbSMS->count(), 15);
    EXPECT_EQ(form.fraSMS->ddlbSMS->currentText(), "Scan");
    EXPECT_EQ(form.fraSMS->ddlbSMS->itemText(6), "Swap the values in FLS, undo-like");
    EXPECT_EQ(form.fraSMS->ddlbSMS->itemText(10), "Load the last log");
    EXPECT_EQ(form.fraSMS->ddlbSMS->itemText(11), "Accept all changes");
    EXPECT_EQ(form.fraSMS->ddlbSMS->itemText(12), "Check only");
    EXPECT_EQ(form.fraSMS->ddlbSMS->itemText(13), "Show the history");
    EXPECT_EQ(form.fraSMS->ddlbSMS->itemText(14), "Show a file's history");
    EXPECT_EQ(form.fraSMS->ddlbSMS->parentWidget(), form.fraSMS);
}

TEST_F(FormMainTest, PanelsStackInOrderWithMainOnTop) {
    FormMain form(&host);
    QStringList order;
    // raise() moves a widget to the end of its parent's children, so this order is the stacking
    // order, bottom first; the "fra" prefix keeps only the panels.
    for (QObject* child : form.children()) {
        const QString name = child->objectName();
        if (name.startsWith("fra"))
            order << name;
    }
    EXPECT_EQ(order, QStringList({"fraWMP", "fraWMC", "fraLMC", "fraWMS", "fraLMS", "fraSMS", "fraOptions",
                                  "fraHelp"}));
    // The six work panels share one rectangle starting at y 19, one pixel inside the 20-pixel
    // title strip.
    for (QWidget* panel : std::initializer_list<QWidget*>{form.fraWMP, form.fraWMC, form.fraLMC, form.fraWMS,
                                                          form.fraLMS, form.fraSMS})
        EXPECT_EQ(panel->geometry(), QRect(0, 19, 465, 313)) << panel->objectName().toStdString();
    EXPECT_FALSE(form.fraSMS->isHidden());
    // fraWMS is not hidden but lies under Main; only the stacking keeps it out of view, and
    // ShownPanel 0 refers to it.
    EXPECT_FALSE(form.fraWMS->isHidden());
    for (QWidget* panel : std::initializer_list<QWidget*>{form.fraWMP, form.fraWMC, form.fraLMC, form.fraLMS,
                                                          form.fraOptions, form.fraHelp})
        EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();
    EXPECT_EQ(form.ShownPanel(), 0);
}

TEST_F(FormMainTest, SettingsReadAtStartAndStoredOnClick) {
    {
        // The block destroys the first form before the second is built, so the second can only get
        // the checked boxes from the stored settings.
        FormMain form(&host);
        // The defaults are HTML on and both other boxes off; the certificate box is stored under
        // the key chkCRT.
        EXPECT_TRUE(form.fraOptions->chkHTML->isChecked());
        EXPECT_FALSE(form.fraOptions->chkWSZ->isChecked());
        EXPECT_FALSE(form.fraOptions->chkCertWMS->isChecked());
        EXPECT_FALSE(form.State().WebOptions.AcceptAnyCertificate);
        form.ShowOptionsPanel();
        form.show();
        QTest::mouseClick(form.fraOptions->chkWSZ, Qt::LeftButton);
        EXPECT_EQ(RawSettings().value("Settings/chkWSZ").toString(), "1");
        QTest::mouseClick(form.fraOptions->chkCertWMS, Qt::LeftButton);
        EXPECT_EQ(RawSettings().value("Settings/chkCRT").toString(), "1");
        EXPECT_TRUE(form.State().WebOptions.AcceptAnyCertificate);
    }
    FormMain again(&host);
    EXPECT_TRUE(again.fraOptions->chkWSZ->isChecked());
    EXPECT_TRUE(again.fraOptions->chkCertWMS->isChecked());
    EXPECT_TRUE(again.State().WebOptions.AcceptAnyCertificate);
    EXPECT_TRUE(again.fraOptions->chkHTML->isChecked());
}

TEST_F(FormMainTest, MainWhileBusyIsRefusedAndOptionsStillOpen) {
    FormMain form(&host);
    // Index 1 is fraLMS, the panel that a local scan leaves on view.
    form.ShowActionPanel(1);
    form.State().running = RunningOperation::LocalScan;

    // Menu item 1 is Main and item 3 is Options; only Main is refused while running is not None.
    form.MenuBarItemClicked(1);  // Main
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"You have to stop the previous action before that."});
    EXPECT_TRUE(form.fraSMS->isHidden());
    EXPECT_FALSE(form.fraLMS->isHidden());

    form.MenuBarItemClicked(3);  // Options, allowed during a scan
    EXPECT_FALSE(form.fraOptions->isHidden());
    ClickButton(form.fraOptions->cmdOptions);
    EXPECT_TRUE(form.fraOptions->isHidden());
    EXPECT_FALSE(form.fraLMS->isHidden());
    // Opening and closing Options added no message; the single one is still the earlier refusal.
    EXPECT_EQ(host.Count("message"), 1);

    form.State().running = RunningOperation::None;
    form.MenuBarItemClicked(1);
    EXPECT_FALSE(form.fraSMS->isHidden());
    EXPECT_FALSE(form.fraLMS->isHidden());  // stays underneath, keeping its state
    EXPECT_EQ(host.Count("message"), 1);
}

TEST_F(FormMainTest, ActionPanelsShowOneWorkPanelAndSetShownPanel) {
    FormMain form(&host);
    QWidget* panels[] = {form.fraWMS, form.fraLMS, form.fraWMP, form.fraWMC, form.fraLMC};
    // Counting down means each call must hide the panel the previous call showed, for example 4
    // (fraLMC) giving way to 3 (fraWMC).
    for (int a = 4; a >= 0; --a) {
        form.ShowActionPanel(a);
        EXPECT_EQ(form.ShownPanel(), a);
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(panels[p]->isHidden(), p != a) << a << " " << p;
        EXPECT_TRUE(form.fraSMS->isHidden());
    }
    form.State().running = RunningOperation::WebCreation;
    // The last loop pass left ShownPanel at 0, so an unchanged 0 and one message show the refusal.
    form.ShowActionPanel(2);  // refused while busy
    EXPECT_EQ(form.ShownPanel(), 0);
    EXPECT_EQ(host.Count("message"), 1);
}

TEST_F(FormMainTest, HelpItemsShowTextAndCaption) {
    FormMain form(&host);
    EXPECT_EQ(form.fraHelp->title(), "Local mode help");
    form.ShowHelpItem(1);
    EXPECT_FALSE(form.fraHelp->isHidden());
    EXPECT_EQ(form.fraHelp->title(), "Web mode help");
    // The panel text is HelpText(1) read as Latin-1.
    EXPECT_EQ(form.fraHelp->lblHelp->text(), QString::fromLatin1(HelpText(1).c_str()));
    ClickButton(form.fraHelp->cmdHelp);
    EXPECT_TRUE(form.fraHelp->isHidden());
}

TEST_F(FormMainTest, HomePagesOpenTheManualsTheBuildWrote) {
    FormMain form(&host);
    // Each call records one "web" entry on the host, in call order.
    form.OpenHomePage(1);
    form.OpenHomePage(2);
    const auto pages = host.Texts("web");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(host.Count("message"), 0);
    const char* names[] = {"/share/doc/dovrex/user-guide.html", "/share/doc/dovrex/dovrex-cli.html"};
    for (int i = 0; i < 2; ++i) {
        // The URL is turned back into a local path, which must end with the install path and exist
        // as a file.
        const QString file = QUrl(QString::fromStdString(pages[i])).toLocalFile();
        EXPECT_TRUE(file.endsWith(names[i])) << pages[i];
        EXPECT_TRUE(QFileInfo(file).isFile()) << pages[i];
    }
}

TEST_F(FormMainTest, AHomePageNothingCanOpenIsNamedWithWhatToInstall) {
    FormMain form(&host);
    // With the browser failing, the attempt is still recorded once as "web" and then reported.
    host.FailBrowser();
    form.OpenHomePage(2);
    ASSERT_EQ(host.Count("web"), 1);
    const auto messages = host.Texts("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("dovrex-cli.html"), std::string::npos) << messages[0];
    // The message repeats the exact URL that was tried.
    EXPECT_NE(messages[0].find(host.Texts("web")[0]), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("no graphical browser for web pages. Install xdg-utils and a web browser"),
              std::string::npos)
        << messages[0];
}

// A page the build or the package did not install is named, and no browser is started for it.
TEST(ViewPage, AMissingPageIsNamedWithoutStartingABrowser) {
    ScriptedHost host;
    // ViewPage returns false for this call, and the message names the page.
    EXPECT_FALSE(ViewPage(host, "", "user-guide.html"));
    EXPECT_EQ(host.Count("web"), 0);
    const auto messages = host.Texts("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("user-guide.html is not installed"), std::string::npos) << messages[0];
}

TEST_F(FormMainTest, CtrlVPastesOnlyWhenClipboardPanelShownAndNotEditable) {
    FormMain form(&host);
    form.show();
    auto* text = form.findChild<QPlainTextEdit*>("txtDisplayNEditWMP");
    auto* canEdit = form.findChild<QCheckBox*>("chkEditWMP");
    ASSERT_TRUE(text && canEdit);

    // Sent to the form while the clipboard panel is hidden, the key reads no clipboard at all.
    QTest::keyClick(&form, Qt::Key_V, Qt::ControlModifier);  // clipboard panel hidden: nothing
    EXPECT_EQ(host.Count("clipboard"), 0);

    form.ShowActionPanel(2);
    // The queued text uses CRLF; the paste leaves plain LF line breaks in the box.
    host.QueueClipboard("a.example/x.zip\r\nb.example/y.zip");
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), "a.example/x.zip\nb.example/y.zip");
    // The box stays read-only because the paste went through the host, not the editor.
    EXPECT_TRUE(text->isReadOnly());

    QTest::mouseClick(canEdit, Qt::LeftButton);
    ASSERT_TRUE(canEdit->isChecked());
    EXPECT_FALSE(text->isReadOnly());
    // Once editable, the box handles Ctrl+V itself, so the host's clipboard count stays at the one
    // read from before.
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);  // editable: the box's own paste, not ours
    EXPECT_EQ(host.Count("clipboard"), 1);
}

TEST_F(FormMainTest, ExitDropsHalfWrittenFilesOnlyWhileAnOperationRuns) {
    TempDir dir;
    // Each round starts with list.fls holding "keep" and must leave it untouched.
    const std::string fls = dir.Write("list.fls", "keep");
    // Unnamed files vanish with the process by themselves; the named ones are what exit must drop.
    const ScopedUnnamedFiles namedOnly(false);
    // The non-busy round runs first, so in both rounds the directory holds only the list and
    // whatever pending created.
    for (const bool busy : {false, true}) {
        FormMain form(&host);
        AtomicFileWriter pending(fls);  // a rewrite under way when the window closes
        ASSERT_TRUE(pending.Open());
        ASSERT_TRUE(pending.Write("half"));
        if (busy)
            form.State().running = RunningOperation::LocalCreation;
        form.close();
        // The stop is closed on exit whether or not an operation ran.
        EXPECT_TRUE(form.Context().stop->Closed());
        EXPECT_EQ(TempDir::Read(fls), "keep");
        // Discarded at exit only while an operation runs, which writes nothing after the stop;
        // otherwise its owner finishes it.
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                           std::filesystem::directory_iterator());
        // The count is taken while pending is still in scope: 1 means only list.fls remains, 2
        // means pending's file is still there too.
        EXPECT_EQ(entries, busy ? 1 : 2);
    }
}

TEST_F(FormMainTest, MinimiseAndExitPicturesClickOnlyWhenReleasedOnThemAndNeverArmTheDrag) {
    FormMain form(&host);
    form.show();
    auto* exitPic = form.findChild<QLabel*>("picExit");

    QTest::mousePress(exitPic, Qt::LeftButton, {}, QPoint(5, 5));
    // A press on the exit picture must not arm the global window drag.
    EXPECT_FALSE(DragArmed);
    // x -200 lies outside the 20-pixel label, so this release must not count as a click.
    QTest::mouseRelease(exitPic, Qt::LeftButton, {}, QPoint(-200, 5));  // released elsewhere
    EXPECT_TRUE(form.isVisible());

    QTest::mouseClick(exitPic, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form.isVisible());
}

TEST(AskQuestionTest, YesIsZeroNoIsMinusOne) {
    ScriptedHost host;
    host.QueueAnswer(true);
    host.QueueAnswer(false);
    // Queued answers are used in order: true gives 0, then false gives -1.
    EXPECT_EQ(AskQuestion(host, "Sure?"), 0);
    EXPECT_EQ(AskQuestion(host, "Sure?"), -1);
}
