// The Main panel inside the real window: what the labels show, what the buttons start, and that
// the window keeps handling input while a load runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "MainPanelFixture.h"
#include "gui/kit/ctrl_PullDownMenu.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/main/MainPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/OptionsPanel.h"
#include "support/EventLoopRun.h"
#include "support/MainLoadWait.h"

namespace {
// Goes through the local 8-bit encoding so labels compare directly against std::string values.
std::string Text(const QLabel* label) {
    return label->text().toLocal8Bit().toStdString();
}

void Click(ctrl_SkinableButton* button) {
    // The press and the release go to the button's centre, QTest's default position, as two
    // separate events.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

class MainPanelWidgetTest : public ::testing::Test {
protected:
    MainPanelWidgetTest() {
        // The form is already built by its member initializer. Its state gets the work folder
        // before the folder is created on disk, because report commands write into it.
        form->State().WorkFolder = dir.File("work/");
        EnsureWorkFolder();
    }

    void TearDown() override { EXPECT_TRUE(host.Drained()) << "a queued answer was not used"; }

    void EnsureWorkFolder() { std::filesystem::create_directories(dir.File("work")); }

    std::string Write(const std::string& name, int type, const std::vector<FlsRow>& rows) {
        return dir.Write(name, FlsText(type, rows));
    }

    void Browse(const std::string& path) {
        // The queued path answers the file dialog that the Browse button opens.
        host.QueueFile(path);
        Click(panel->cmdBrowseSMS);
        // The read runs on a worker, so the labels are only filled once the window's loop shows
        // the outcome.
        EXPECT_TRUE(WaitForMainLoad(*panel));
    }

    // Starts the command; what reads or writes the list goes on on a worker.
    void StartCommand(MainCommand command) {
        // The combo index is the MainCommand value, so the enum order must match the entries of
        // the drop-down list.
        panel->ddlbSMS->setCurrentIndex(static_cast<int>(command));
        Click(panel->cmdRunSMS);
    }
    // The command run until its outcome is shown.
    void RunCommand(MainCommand command) {
        StartCommand(command);
        // An ASSERT in a void helper only leaves the helper, not the calling test.
        ASSERT_TRUE(WaitForMainLoad(*panel));
    }

    std::vector<bool> ControlsEnabled() const {
        // The order is Run, the command list, Browse, Refresh, Edit. This matches the five entries
        // of kAllEnabled and kAllDisabled.
        return {panel->cmdRunSMS->isEnabled(), panel->ddlbSMS->isEnabled(), panel->cmdBrowseSMS->isEnabled(),
                panel->cmdRefreshSMS->isEnabled(), panel->cmdEditSMS->isEnabled()};
    }

    // Runs the action, and the probe at the first turn of the window's events while it runs: the
    // window's own loop while a load runs off its thread (the probe is queued before the load's
    // end). False when the probe never ran while
    // the action ran, i.e. the window handled no events in between.
    bool ProbeDuring(const std::function<void()>& action, const std::function<void()>& probe) {
        bool ran = false;
        bool returned = false;
        bool consumed = false;
        // The probe is queued on the form before the action starts. It is therefore the first
        // pending event the window handles, whether inside a loop the action runs or after the
        // action returns.
        QMetaObject::invokeMethod(
            form.get(),
            [&] {
                consumed = true;
                // The probe is skipped when it is reached only after the action returned and the
                // load is over, so ProbeDuring reports false in that case.
                if (returned && !panel->LoadRunning())
                    return;
                ran = true;
                probe();
            },
            Qt::QueuedConnection);
        action();
        returned = true;
        EXPECT_TRUE(WaitForMainLoad(*panel));
        // Waiting until the queued lambda has run guarantees that ran is final. It also keeps the
        // lambda from firing later against locals of this frame that no longer exist.
        EXPECT_TRUE(RunEventsUntil([&] { return consumed; }));
        return ran;
    }

    TempDir dir;
    ScriptedHost host;
    // The form is held by unique_ptr so a test can destroy it while a load still runs.
    std::unique_ptr<FormMain> form = std::make_unique<FormMain>(&host);
    // This raw pointer is owned by the form and dangles after form.reset().
    MainPanel* panel = form->fraSMS;
};

// Five entries, one for each control that ControlsEnabled reads.
const std::vector<bool> kAllEnabled(5, true);
const std::vector<bool> kAllDisabled(5, false);

// One row of each kind: equal, digest differs, digest error, comment, duplicate with size 0.
const std::vector<FlsRow> kMixedType2 = {
    {"/d/a", "10", "10", "AA", "AA"}, {"/d/b", "10", "10", "AA", "BB"}, {"/d/c", "5", "5", "ERROR", "AA"},
    {"#note", "0", "0", "", ""},      {"/d/a", "0", "0", "AA", "AA"},
};
}  // namespace

TEST_F(MainPanelWidgetTest, StartsWithEveryFactNotApplicableAndScanSelected) {
    EXPECT_EQ(panel->objectName(), "fraSMS");
    EXPECT_EQ(panel->title(), "Main");
    EXPECT_EQ(panel->fraZeroSMS->title(), "File that contains FLS (file list for scanning) on local drive");
    for (QLabel* label : {panel->lblFolderSMS, panel->lblFnameSMS, panel->lblLmSMS, panel->lblFtypeSMS,
                          panel->lblFrowsSMS, panel->lblFerrorRowsSMS, panel->lblDiffsSMS,
                          panel->lblFduplicateRowsSMS, panel->lblFcommentedRowsSMS, panel->lblFintegritySMS})
        EXPECT_EQ(Text(label), "n/a") << label->objectName().toStdString();
    // The size label's initial text carries a leading space, unlike the other fact labels.
    EXPECT_EQ(Text(panel->lblFsizeSMS), " n/a");
    EXPECT_EQ(Text(panel->lblStatusSMS), "");
    ASSERT_EQ(panel->ddlbSMS->count(), static_cast<int>(kMainCommandEntries.size()));
    for (int i = 0; i < panel->ddlbSMS->count(); ++i)
        EXPECT_EQ(panel->ddlbSMS->itemText(i), kMainCommandEntries[static_cast<std::size_t>(i)]);
    // A newcomer is told what to do first, and the introduction follows once a list is loaded.
    EXPECT_EQ(panel->lblIntroSMS->text().toStdString(), kNoListLoaded);
    // Loading a list replaces the first-time hint with the panel's introduction.
    Browse(Write("plain.fls", 2, {{"/d/a", "1", "1", "AA", "AA"}}));
    EXPECT_TRUE(panel->lblIntroSMS->text().startsWith("Browse a FLS file and then execute a command on it."));
    EXPECT_EQ(panel->ddlbSMS->currentText(), "Scan");
    EXPECT_EQ(panel->cmdBrowseSMS->Caption(), "Browse");
    EXPECT_EQ(panel->cmdRefreshSMS->Caption(), "Refresh");
    EXPECT_EQ(panel->cmdEditSMS->Caption(), "Edit");
    EXPECT_EQ(panel->cmdRunSMS->Caption(), "Run");
    EXPECT_EQ(panel->lblArrowSMS->text(), "==>");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
}

TEST_F(MainPanelWidgetTest, BrowseFillsEveryLabelAndAFailureShowsNotApplicable) {
    const std::string path = Write("lists/mixed.fls", 2, kMixedType2);
    const QDateTime modified(QDate(2021, 3, 4), QTime(5, 6, 7));
    {
        // The block closes the file before Browse reads it. The file is opened for writing because
        // setting its modification time needs an open handle.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    Browse(path);
    // One file dialog was shown, with this prompt.
    EXPECT_EQ(host.Texts("file"), std::vector<std::string>{"Enter the file name of FLS file"});
    // The folder label keeps the trailing separator.
    EXPECT_EQ(Text(panel->lblFolderSMS), dir.File("lists/"));
    EXPECT_EQ(Text(panel->lblFnameSMS), "mixed.fls");
    EXPECT_EQ(Text(panel->lblFsizeSMS), std::to_string(std::filesystem::file_size(path)));
    // Compared in the system locale's short format, so the test does not depend on the machine's
    // locale.
    EXPECT_EQ(panel->lblLmSMS->text(), QLocale::system().toString(modified, QLocale::ShortFormat));
    EXPECT_EQ(Text(panel->lblFtypeSMS), "type 2, local mode, absolute file paths");
    // All five rows count, including the comment row and the duplicate.
    EXPECT_EQ(Text(panel->lblFrowsSMS), "5");
    EXPECT_EQ(Text(panel->lblFerrorRowsSMS), "1");
    EXPECT_EQ(Text(panel->lblDiffsSMS), "2");
    EXPECT_EQ(Text(panel->lblFduplicateRowsSMS), "1");
    EXPECT_EQ(Text(panel->lblFcommentedRowsSMS), "1");
    EXPECT_EQ(Text(panel->lblFintegritySMS), "seems OK");
    EXPECT_EQ(Text(panel->lblStatusSMS), "");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);

    // Edit hands the loaded list's path to the host viewer.
    Click(panel->cmdEditSMS);
    EXPECT_EQ(host.Texts("view"), std::vector<std::string>{path});

    // A type 4 list whose row has only two fields fails the analysis.
    const std::string bad = dir.Write("bad.fls", "\"Type\",4\r\n\"http://h/a\",\"1\"\r\n");
    Browse(bad);
    for (QLabel* label : {panel->lblFrowsSMS, panel->lblFtypeSMS, panel->lblDiffsSMS, panel->lblFerrorRowsSMS,
                          panel->lblFcommentedRowsSMS, panel->lblFduplicateRowsSMS})
        EXPECT_EQ(Text(label), " n/a") << label->objectName().toStdString();
    EXPECT_EQ(Text(panel->lblFintegritySMS), "Error!");
    EXPECT_EQ(Text(panel->lblStatusSMS), "Error!");
    EXPECT_EQ(Text(panel->lblFolderSMS), dir.Path());
    EXPECT_EQ(Text(panel->lblFnameSMS), "bad.fls");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
}

TEST_F(MainPanelWidgetTest, APathWithoutSeparatorShowsAnEmptyFolder) {
    Write("plain.fls", 1, {{"h/a", "1", "1"}});
    const QString previous = QDir::currentPath();
    // The working directory changes only around the Browse, so a path with no separator resolves
    // inside the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
    Browse("plain.fls");
    // It is restored before the checks, so later tests run in the original directory.
    QDir::setCurrent(previous);
    EXPECT_EQ(Text(panel->lblFolderSMS), "");
    EXPECT_EQ(Text(panel->lblFnameSMS), "plain.fls");
    EXPECT_EQ(Text(panel->lblFintegritySMS), "seems OK");
}

TEST_F(MainPanelWidgetTest, RefreshRightAfterStartIsRefusedWithABeep) {
    // With no list loaded, Refresh is refused before any file dialog is shown.
    Click(panel->cmdRefreshSMS);
    EXPECT_EQ(Text(panel->lblStatusSMS), "Integrity is not OK.");
    EXPECT_EQ(host.Count("beep"), 1);
    EXPECT_EQ(host.Count("file"), 0);
    EXPECT_EQ(Text(panel->lblFintegritySMS), "n/a");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);

    // Changing the command only clears the status line.
    panel->ddlbSMS->setCurrentIndex(3);
    EXPECT_EQ(Text(panel->lblStatusSMS), "");
    EXPECT_EQ(host.Count("beep"), 1);
}

TEST_F(MainPanelWidgetTest, RunWritesTheChosenReportAndExitRemovesIt) {
    Browse(Write("mixed.fls", 2, kMixedType2));
    RunCommand(MainCommand::ShowDifferences);
    // The report goes to the work folder under a fixed name, and it is opened in the host viewer.
    const std::string report = dir.File("work/Dovrex_show.txt");
    EXPECT_EQ(host.Texts("view"), std::vector<std::string>{report});
    const std::string text = TempDir::Read(report);
    EXPECT_NE(text.find("Differences in FLS file:\r\n"), std::string::npos);
    // The differences report of kMixedType2 counts two rows.
    EXPECT_TRUE(text.ends_with("\r\nThere were 2 rows.\r\n")) << text;
    EXPECT_EQ(Text(panel->lblStatusSMS), "Done.");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);

    // A report with nothing to show only says so.
    RunCommand(MainCommand::ShowForcedErrors);
    EXPECT_EQ(Text(panel->lblStatusSMS), "Only for web mode, type 1!");
    EXPECT_EQ(host.Count("beep"), 1);
    EXPECT_EQ(host.Count("view"), 1);

    // Closing the window deletes the report file.
    form->close();
    EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(MainPanelWidgetTest, EditingCommandsShowTheirNoteOnThePanel) {
    Browse(Write("dups.fls", 1, {{"h/a", "1", "1"}, {"h/a", "2", "2"}, {"h/b", "1", "1"}}));
    ASSERT_EQ(Text(panel->lblFduplicateRowsSMS), "1");
    StartCommand(MainCommand::RemoveDuplicates);
    // The controls go off as soon as the Run click returns, because the removal runs on a worker.
    EXPECT_EQ(ControlsEnabled(), kAllDisabled) << "the rows are removed on a worker";
    EXPECT_TRUE(WaitForMainLoad(*panel));
    EXPECT_EQ(Text(panel->lblStatusSMS), "Duplicates have been removed.");
    // The label shows the duplicates left, with the removed count in parentheses.
    EXPECT_EQ(Text(panel->lblFduplicateRowsSMS), "0 (1 removed)");
    EXPECT_EQ(Text(panel->lblFrowsSMS), "2");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);

    // Both lists are read, and the first rewritten, on a worker too.
    host.QueueFile(Write("more.fls", 1, {{"h/c", "1", "1"}}));
    StartCommand(MainCommand::AddFls);
    EXPECT_EQ(ControlsEnabled(), kAllDisabled);
    EXPECT_TRUE(WaitForMainLoad(*panel));
    EXPECT_EQ(Text(panel->lblStatusSMS), "FLS has been added.");
    // The two rows left plus the one added row give 3.
    EXPECT_EQ(Text(panel->lblFrowsSMS), "3 (1 added)");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
}

// panelIndex indexes {fraWMS, fraLMS}, so 0 means the web scan panel and 1 the local one.
// statusLabel is the object name of that panel's status label.
struct ScanCase {
    const char* name;
    int type;
    FlsRow row;
    int panelIndex;
    const char* statusLabel;
    const char* status;  // every row fails: the error-rate question, answered No
};

// gtest prints the case name in failure messages and test names instead of the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanFromMainTest : public MainPanelWidgetTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanFromMainTest, ShowsTheScanPanelOfTheTypeAndHandsMainBack) {
    const ScanCase& c = GetParam();
    Browse(Write("scan.fls", c.type, {c.row}));
    ASSERT_EQ(Text(panel->lblFintegritySMS), "seems OK");
    // This false answers the error-rate question with No, which ends the scan as canceled.
    host.QueueAnswer(false);
    RunCommand(MainCommand::Scan);
    // The scan ends through the window's events after Run returns, so the test waits until no
    // operation is running.
    ASSERT_TRUE(RunEventsUntil([&] { return form->State().running == RunningOperation::None; }));

    QWidget* scanPanels[] = {form->fraWMS, form->fraLMS};
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(scanPanels[c.panelIndex]->isHidden());
    EXPECT_TRUE(scanPanels[1 - c.panelIndex]->isHidden());
    EXPECT_EQ(form->ShownPanel(), c.panelIndex);
    auto* status = scanPanels[c.panelIndex]->findChild<QLabel*>(c.statusLabel);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Text(status), c.status);
    EXPECT_EQ(host.Count("question"), 1);
    // The end of the scan cleared the scan-from-Main flag and re-enabled Main's controls.
    EXPECT_FALSE(form->fraSMS->Core().ScanFromMain());
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);

    // Main while the scan panel is on top and an operation runs: refused, the panel stays.
    form->State().running = RunningOperation::LocalScan;
    // Menu item 1 is Main, going by what the next steps check.
    form->MenuBarItemClicked(1);
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"You have to stop the previous action before that."});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(scanPanels[c.panelIndex]->isHidden());

    form->State().running = RunningOperation::None;
    form->MenuBarItemClicked(1);
    // Once nothing runs, Main comes back with the facts of the list it scanned.
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(Text(panel->lblFnameSMS), "scan.fls");
    EXPECT_EQ(Text(panel->lblFintegritySMS), "seems OK");
}

INSTANTIATE_TEST_SUITE_P(
    Types, ScanFromMainTest,
    // The local and type 4 scans run for real: tests/local/LocalPanelsTest.cpp and
    // tests/web/WebScanPanelTest.cpp start them from Main. A type 1 link to a port of 127.0.0.1
    // where nothing listens is refused at once, ten times.
    ::testing::Values(ScanCase{
        "WebWithoutScheme", 1, {"127.0.0.1:1/a", "1", "1"}, 0, "lblStatusWMS", "Canceled."}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST_F(MainPanelWidgetTest, ARunWhileBusyIsRefusedAndLeavesTheControlsEnabled) {
    Browse(Write("mixed.fls", 2, kMixedType2));
    form->State().running = RunningOperation::WebScan;
    // The busy window refuses the command with a message, an error status and a beep, and nothing
    // is opened in the viewer.
    RunCommand(MainCommand::ShowDifferences);
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"You have to stop the previous action before that."});
    EXPECT_EQ(Text(panel->lblStatusSMS), "Error!");
    EXPECT_EQ(host.Count("beep"), 1);
    EXPECT_EQ(host.Count("view"), 0);
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
}

TEST_F(MainPanelWidgetTest, ControlsAreDisabledWhileACommandRunsAndEnabledAfter) {
    // Two thousand rows give the worker enough to read for the queued probe to see the load
    // running; the probe's return value confirms it did.
    const std::string path = Write("big.fls", 1, NumberedWebRows(2000));
    std::vector<bool> duringBrowse;
    host.QueueFile(path);
    EXPECT_TRUE(ProbeDuring([&] { Click(panel->cmdBrowseSMS); }, [&] { duringBrowse = ControlsEnabled(); }));
    EXPECT_EQ(duringBrowse, kAllDisabled);
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
    ASSERT_EQ(Text(panel->lblFrowsSMS), "2000");

    // Swap reloads, writes and analyses on a worker as well: the window's loop runs meanwhile.
    std::vector<bool> duringRun;
    std::string statusDuringRun;
    // Swap runs on a worker like Browse; the probe also reads the status shown meanwhile.
    panel->ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::Swap));
    EXPECT_TRUE(ProbeDuring([&] { Click(panel->cmdRunSMS); },
                            [&] {
                                duringRun = ControlsEnabled();
                                statusDuringRun = Text(panel->lblStatusSMS);
                            }));
    EXPECT_EQ(duringRun, kAllDisabled);
    EXPECT_EQ(statusDuringRun, "Processing...");
    EXPECT_EQ(Text(panel->lblStatusSMS), "Swapping done.");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);

    // A disabled Run button takes no clicks.
    panel->Core().SetMainControls(false);
    Click(panel->cmdRunSMS);
    EXPECT_EQ(Text(panel->lblStatusSMS), "Swapping done.");
    panel->Core().SetMainControls(true);
}

TEST_F(MainPanelWidgetTest, AClickOnOptionsIsHandledWhileALoadRuns) {
    const std::string path = Write("big.fls", 2, [] {
        std::vector<FlsRow> rows;
        for (int i = 0; i < 5000; ++i)
            rows.push_back({"/d/f" + std::to_string(i), "1", "1", "AA", "AA"});
        return rows;
    }());
    // The window must be shown and exposed so the mouse click on the menu bar reaches a visible
    // widget.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool optionsShownDuringLoad = false;
    bool loadStillRunning = false;
    host.QueueFile(path);
    EXPECT_TRUE(ProbeDuring([&] { Click(panel->cmdBrowseSMS); },
                            [&] {
                                // Menu item 3 opens the Options panel while Main's load still
                                // runs; a disabled Browse button shows that the load was still
                                // going.
                                QTest::mouseClick(form->menuBar->Item(3), Qt::LeftButton);
                                optionsShownDuringLoad = !form->fraOptions->isHidden();
                                loadStillRunning = !panel->cmdBrowseSMS->isEnabled();
                            }));
    EXPECT_TRUE(optionsShownDuringLoad);
    EXPECT_TRUE(loadStillRunning);
    EXPECT_EQ(Text(panel->lblFrowsSMS), "5000");
    EXPECT_EQ(Text(panel->lblFintegritySMS), "seems OK");
    // Options stays on top after the load finishes and fills Main's labels.
    EXPECT_FALSE(form->fraOptions->isHidden());
}

// At the application's 11 px font every control lies inside its frame, no two overlap, and
// every fixed text and the longest values fit without being cut.
class MainPanelLayoutTest : public ::testing::Test {
protected:
    // m_previous is captured at construction, before this change, so TearDown can restore the
    // application font for the tests that follow.
    void SetUp() override {
        QFont font = m_previous;
        font.setPixelSize(11);
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(m_previous); }

private:
    QFont m_previous = QApplication::font();
};

namespace {
bool Fits(const QLabel* label, const QString& text) {
    const QRect room = label->contentsRect();
    // A wrapping label must fit its height at the label's width. Any other label must fit one line
    // of the text in both width and height.
    if (label->wordWrap())
        return label->heightForWidth(room.width()) <= room.height();
    return label->fontMetrics().horizontalAdvance(text) <= room.width() &&
           label->fontMetrics().height() <= room.height();
}

void ExpectTidyChildren(const QWidget* parent) {
    // Only direct widget children are checked. Each must lie inside the parent's rectangle, and
    // every pair is tested once for overlap.
    std::vector<const QWidget*> children;
    for (const QObject* o : parent->children())
        if (o->isWidgetType())
            children.push_back(static_cast<const QWidget*>(o));
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QRect g = children[i]->geometry();
        EXPECT_TRUE(parent->rect().contains(g)) << children[i]->objectName().toStdString();
        for (std::size_t j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE(g.intersects(children[j]->geometry()))
                << children[i]->objectName().toStdString() << " / "
                << children[j]->objectName().toStdString();
    }
}
}  // namespace

TEST_F(MainPanelLayoutTest, EverythingFitsThePanelAtTheApplicationFont) {
    ScriptedHost host;
    FormMain form(&host);
    MainPanel* panel = form.fraSMS;
    // The panel sits at a fixed place and size in the window.
    EXPECT_EQ(panel->geometry(), QRect(0, 19, 465, 313));
    ExpectTidyChildren(panel);
    ExpectTidyChildren(panel->fraZeroSMS);

    // Below the panel's own caption, and the facts frame's caption fits.
    const int captionBottom = panel->fontMetrics().height();
    EXPECT_GE(panel->lblIntroSMS->y(), captionBottom);
    // 16 px are left for the frame on either side of the frame's title.
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->fraZeroSMS->title()),
              panel->fraZeroSMS->width() - 16);
    EXPECT_GE(panel->fraZeroSMS->findChild<QLabel*>("lblFolderSMS")->y(), captionBottom);

    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        // Button caption labels are checked in the button loop below, and empty labels have
        // nothing to fit.
        if (label->objectName().startsWith("lbl_Caption") || label->text().isEmpty())
            continue;
        EXPECT_TRUE(Fits(label, label->text())) << label->text().toStdString();
    }
    // The longest values each label is given.
    EXPECT_TRUE(Fits(panel->lblFtypeSMS, "type 2, local mode, absolute file paths"));
    EXPECT_TRUE(Fits(panel->lblFrowsSMS, "1000000 (500000 added)"));
    EXPECT_TRUE(Fits(panel->lblFduplicateRowsSMS, "use command to remove"));
    EXPECT_TRUE(Fits(panel->lblFintegritySMS, "Processing..."));
    EXPECT_TRUE(Fits(panel->lblStatusSMS, "Duplicates have been removed."));
    EXPECT_LE(panel->ddlbSMS->sizeHint().width(), panel->ddlbSMS->width());
    for (const ctrl_SkinableButton* button : panel->findChildren<ctrl_SkinableButton*>()) {
        const QLabel* caption = button->findChild<QLabel*>("lbl_Caption");
        ASSERT_NE(caption, nullptr);
        // A caption needs 16 px more than its text's width inside its button.
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(button->Caption()) + 16, button->width());
    }
}

// Browse hands the read and the analysis to a worker: the click returns at once with the
// controls off and nothing shown yet, the window's loop shows the outcome, and a window closed
// while the load runs drops it without waiting for it to be shown.
TEST_F(MainPanelWidgetTest, BrowseLoadsOffTheWindowsThreadAndAClosedWindowDropsTheLoad) {
    // Fifty thousand rows keep the worker busy long enough for the state right after the click to
    // be checked.
    const std::string path = Write("big.fls", 1, NumberedWebRows(50000));
    host.QueueFile(path);
    Click(panel->cmdBrowseSMS);
    EXPECT_EQ(ControlsEnabled(), kAllDisabled);
    EXPECT_EQ(Text(panel->lblFrowsSMS), "n/a");
    // Until the outcome is shown, the window's state marks a Main load as running.
    EXPECT_EQ(form->State().running, RunningOperation::MainPanelLoad);
    ASSERT_TRUE(WaitForMainLoad(*panel));
    EXPECT_EQ(Text(panel->lblFrowsSMS), "50000");
    EXPECT_EQ(Text(panel->lblFintegritySMS), "seems OK");
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
    EXPECT_EQ(form->State().running, RunningOperation::None);

    host.QueueFile(path);
    Click(panel->cmdBrowseSMS);
    // The second load must still be running when the window is destroyed.
    ASSERT_TRUE(panel->LoadRunning());
    // Destroying the form destroys the panel as well; panel dangles from here on.
    form.reset();
    // The load's outcome had nowhere to go: the events run without it.
    QCoreApplication::processEvents();
}
