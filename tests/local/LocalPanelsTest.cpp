/*
 * Drives the window's local scan, local creation and web creation panels through Qt's event loop.
 * A scripted host answers dialogs from queues and records messages, questions and viewer requests.
 * Each test builds files in a temporary folder, writes a list with Header and Q rows, runs a scan
 * or a creation to its end, then checks the labels, the output box, the files written and which
 * buttons are enabled. Stops, closes and refused commands are timed with WhenReady, mostly while a
 * sparse file of four billion bytes is being digested. TearDown expects the host to be Drained
 * after every test.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include "base/BusyGuard.h"
#include "base/ViewFile.h"
#include "fls/ListJournal.h"
#include "fls/MainCommands.h"
#include "fls/ScanEnding.h"
#include "gui/kit/ElidedLabel.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/local/LocalCreationPanel.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/main/MainPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/OptionsPanel.h"
#include "support/CleanSettings.h"
#include "support/FlsText.h"
#include "support/LocalScanToEnd.h"
#include "support/MainLoadWait.h"
#include "support/PanelInput.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
// Runs the action once, at the first event pump at which ready() holds: where a user's click
// would land while a long operation runs.
class WhenReady {
public:
    // The timer has a zero interval, so the lambda runs on every pass of the event loop and polls
    // ready() until it holds. The lambda captures this, so the object must live until the run it
    // watches has ended.
    WhenReady(std::function<bool()> ready, std::function<void()> action)
        : m_ready(std::move(ready)), m_action(std::move(action)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // m_done keeps the action from running twice if a timeout is still delivered after the
            // first run.
            if (m_done || !m_ready())
                return;
            // Marked done and stopped before the action runs, because the action may pump events
            // itself (a click, a message box), and this timer would fire again inside it.
            m_done = true;
            m_timer.stop();
            m_action();
        });
        m_timer.start(0);
    }
    // Tests assert Done() after the run, which shows the action landed while the condition held
    // rather than the run merely ending.
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_done = false;
};

// Takes no room, and digesting it takes seconds: a Stop lands while it is digested.
std::string SparseFile(const std::string& path) {
    // The parent folder is made first because ofstream does not create folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream file(path, std::ios::binary); }
    // The scoped ofstream above leaves an empty, closed file. resize_file extends it to
    // 4,000,000,000 bytes without writing any data, so a digest must read every byte.
    std::filesystem::resize_file(path, 4'000'000'000);
    return path;
}

// The digest of the row at hand has shown its progress in the label and is not done.
bool DigestUnderWay(const QLabel* label) {
    // A running digest shows a percent such as "37%". "100%" is a digest that finished, and " n/a"
    // holds no "%", so both give false.
    const std::string loading = Text(label);
    return loading.ends_with("%") && loading != "100%";
}
// These overloads pick the loading label of the scan panel or of the creation panel.
bool DigestUnderWay(const LocalScanPanel& p) {
    return DigestUnderWay(p.lblLoadingLMS);
}
bool CreationDigestUnderWay(const LocalCreationPanel& p) {
    return DigestUnderWay(p.lblLoadingLMC);
}

// Clicks the panel's Create and runs the window's events until the creation has ended.
class LocalPanelsTest : public ::testing::Test {
protected:
    // The work folder lies under the temporary folder before the window shows, so the last-scan
    // log is written inside the test's own folder.
    void SetUp() override {
        form.State().WorkFolder = dir.File("work/");
        form.show();
    }
    void TearDown() override { EXPECT_TRUE(host.Drained()); }

    // The state the Main panel's Scan command leaves before it starts the local scan.
    LocalScanResult Scan(const std::string& fls) {
        // Both paths are set so that the scan panel takes the list as already loaded and checked.
        // LocalScanToEnd then runs the shown scan panel until its result is in.
        form.State().FlsPath = fls;
        form.State().CheckedFlsPath = fls;
        form.ShowActionPanel(1);
        return LocalScanToEnd(*form.fraLMS);
    }
    // Tests compare this text whole or search it for findings in order.
    std::string Display() const { return form.fraLMS->txtDisplayLMS->toPlainText().toStdString(); }

    // Create, to its end and to the end of Main's load of the list it made.
    void CreateToEnd(CreationPanel& panel, ctrl_SkinableButton* create) {
        // The wait covers the Main load that may follow a creation as well as the creation itself,
        // with a two-minute limit. Because the check is an EXPECT, a timeout fails the test but
        // still lets the later checks run.
        Click(create);
        EXPECT_TRUE(RunEventsUntil([&] { return !panel.CreationRunning() && !form.fraSMS->LoadRunning(); },
                                   std::chrono::minutes(2)));
    }

    // A local creation of the folder into the file, with the folder chosen through Browse.
    void BrowseLocal(const std::string& folder) {
        // The folder must be queued before Browse is clicked, since the host answers the folder
        // dialog from its queue.
        host.QueueFolder(folder);
        form.ShowActionPanel(4);
        Click(form.fraLMC->cmdBrowseLMC);
    }

    // dir is declared first and so destroyed last, after the window that may still hold paths
    // inside it. host comes before form because form is built with a pointer to it.
    TempDir dir;
    ScriptedHost host;
    FormMain form{&host};
};
}  // namespace

TEST_F(LocalPanelsTest, ScanFillsTheLabelsTheDisplayAndTheViewButtons) {
    LocalScanPanel& p = *form.fraLMS;
    const std::string same = dir.Write("data/same.txt", "abc");
    const std::string changed = dir.Write("data/changed.txt", "abd");
    const std::string missing = dir.File("data/missing.txt");
    // same.txt matches its row, changed.txt holds "abd" at the listed size 3, and missing.txt does
    // not exist. That gives 2 records out of 3 rows, and 1 of them is an error.
    const std::string fls = dir.Write("list.fls", Header(2) + Q({same, "3", "3", kAbc, kAbc}) +
                                                      Q({changed, "3", "3", kAbc, kAbc}) +
                                                      Q({missing, "120", "120", "3D07", "3D07"}));
    // Taken before the scan, to compare with the log the scan announces and the one View log
    // opens.
    const std::string log = form.State().LastScanLogPath();

    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Done);
    EXPECT_EQ(Text(p.lblScannedLMS), " 3/3");
    EXPECT_EQ(Text(p.lblDiffsLMS), " 2/3");
    EXPECT_EQ(Text(p.lblErrorsLMS), " 1/3");
    EXPECT_EQ(Text(p.lblFolderLMS), dir.File("data/"));
    // The file labels keep the last row read, missing.txt, whose size shows as "0 ".
    EXPECT_EQ(Text(p.lblFnameLMS), "missing.txt");
    EXPECT_EQ(Text(p.lblFsizeLMS), "0 ");
    EXPECT_EQ(Text(p.lblLoadingLMS), "100%");  // the last digest made, of changed.txt
    EXPECT_EQ(Text(p.percentsLMS.number), "100%");
    EXPECT_EQ(p.percentsLMS.bar->width(), 101);  // 15 * 100 + 15 twips
    // Finding the bar by its object name returns the same widget, so code that looks it up by name
    // draws the same bar.
    EXPECT_EQ(p.findChild<QWidget*>("shpPercentsLMS"), p.percentsLMS.bar);
    EXPECT_EQ(Text(p.lblStatusLMS), "Done.");
    // Each finding as the command line prints it, after the scan's own lines.
    EXPECT_EQ(Display(),
              "\nFile " + fls + " has been loaded.\n\nCreated log file: " + log +
                  " with 2 records.\n\nOutput file " + fls + " has been changed!\nchanged: " + changed +
                  " (content, same size 3)\nerror: " + missing + " (no such file)\n" + kBaselineText);
    // Once the scan has ended, Stop is off, the quick-mode box is usable again and nothing is
    // marked running.
    EXPECT_FALSE(p.cmdStopLMS->Enabled());
    EXPECT_TRUE(form.fraOptions->checkFileSizeOnly->isEnabled());
    EXPECT_EQ(form.State().running, RunningOperation::None);

    Click(p.cmdLogLMS);
    Click(p.cmdOutLMS);
    // The host records each view request in the order clicked: the log first, then the list.
    EXPECT_EQ(host.Texts("view"), (std::vector<std::string>{log, fls}));
    // Usable again for another look: nothing tells when the viewer closes.
    EXPECT_TRUE(p.cmdLogLMS->Enabled());
    EXPECT_TRUE(p.cmdOutLMS->Enabled());

    // A second scan starts from an empty display and fresh labels; the digest percent shows only
    // while the local scan panel is the panel shown.
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Done);
    // The first scan rewrote the list, so changed.txt now matches and only the missing file is
    // recorded.
    EXPECT_EQ(Display(), "\nFile " + fls + " has been loaded.\n\nCreated log file: " + log +
                             " with 1 records.\n\nOutput file " + fls +
                             " has been changed!\nerror: " + missing + " (no such file)\n" + kBaselineText);
    // With panel 4 shown, LocalScanToEnd still runs the scan to its end, but no digest percent is
    // drawn. The row count still reaches 3/3.
    form.SetShownPanel(4);
    form.State().FlsPath = fls;
    LocalScanToEnd(p);
    EXPECT_EQ(Text(p.lblLoadingLMS), " n/a");
    EXPECT_EQ(Text(p.lblScannedLMS), " 3/3");
}

// The output box names each finding as the command line prints it, in row order: the first
// thousand, then how many more the log holds.
TEST_F(LocalPanelsTest, ScanNamesEachFindingAndCountsThoseBeyondTheFirstThousand) {
    std::string text = Header(2);
    std::vector<std::string> expected;
    // f0 to f5 are removed, giving six errors out of ten (60%, enough to ask the many-errors
    // question). f8 grows to 5 bytes, giving one change. f6, f7 and f9 match.
    for (int i = 0; i < 10; ++i) {
        const std::string file = dir.Write("ten/f" + std::to_string(i) + ".txt", "abc");
        text += Q({file, "3", "3", kAbc, kAbc});
        if (i < 6) {
            std::filesystem::remove(file);
            expected.push_back("error: " + file + " (no such file)");
        } else if (i == 8) {
            dir.Write("ten/f8.txt", "abcde");
            expected.push_back("changed: " + file + " (size 3 -> 5)");
        }
    }
    host.QueueAnswer(true);  // 60% file errors: saved all the same
    ASSERT_EQ(Scan(dir.Write("ten.fls", text)).outcome, ScanOutcome::Done);
    EXPECT_EQ(Text(form.fraLMS->lblErrorsLMS), " 6/10");
    std::string lines;
    for (const std::string& line : expected)
        lines += "\n" + line;
    // Only those seven findings may lie between the changed line and the baseline text, and they
    // must be in row order.
    EXPECT_NE(Display().find(" has been changed!" + lines + "\n" + kBaselineText), std::string::npos)
        << Display();

    // Rows of files that were never there: no file to make, nothing to read.
    text = Header(2);
    // The rows are numbered 10000 to 11002, so the thousandth finding is 10999 and three remain.
    // Names of equal length keep row order and text order alike.
    for (int i = 0; i < 1003; ++i)
        text += Q({dir.File("gone/" + std::to_string(10000 + i)), "3", "3", kAbc, kAbc});
    host.QueueAnswer(true);
    ASSERT_EQ(Scan(dir.Write("many.fls", text)).outcome, ScanOutcome::Done);
    const std::string shown = Display();
    const std::string last = "\nerror: " + dir.File("gone/10999") + " (no such file)";
    const std::string more = "\n... and 3 more findings; the log holds every row.\n";
    EXPECT_NE(shown.find(last + more + kBaselineText), std::string::npos) << shown.substr(shown.size() - 300);
    std::size_t named = 0;
    for (std::size_t at = shown.find("\nerror: "); at != std::string::npos;
         at = shown.find("\nerror: ", at + 1))
        ++named;
    // Counting "\nerror: " shows that exactly a thousand findings are named.
    EXPECT_EQ(named, 1000u);
    // 11000, the first row past the thousand, must not appear.
    EXPECT_EQ(shown.find(dir.File("gone/11000")), std::string::npos);
}

TEST_F(LocalPanelsTest, ViewButtonsWhoseFileNothingOpensSayWhyAndStayUsable) {
    const std::string data = dir.Write("data/a.txt", "abc");
    const std::string fls = dir.Write("list.fls", Header(2) + Q({data, "3", "3", kAbc, kAbc}));
    ASSERT_EQ(Scan(fls).outcome, ScanOutcome::Done);
    // From here on the host reports every viewer request as failed, for the scan's buttons and the
    // creation's alike.
    host.FailViewer();
    LocalScanPanel& scan = *form.fraLMS;
    Click(scan.cmdLogLMS);
    Click(scan.cmdOutLMS);
    EXPECT_TRUE(scan.cmdLogLMS->Enabled());
    EXPECT_TRUE(scan.cmdOutLMS->Enabled());
    EXPECT_EQ(Text(scan.lblStatusLMS), "Error!");  // the scan ended well, but its viewer failed

    BrowseLocal(dir.File("data/"));
    const std::string created = dir.File("made.fls");
    host.QueueFile(created);
    CreateToEnd(*form.fraLMC, form.fraLMC->cmdCreateLMC);
    // The creation itself must not have ended in "Error!", so the "Error!" seen after the click
    // comes from the viewer.
    ASSERT_NE(Text(form.fraLMC->lblStatusLMC), "Error!");
    Click(form.fraLMC->cmdOutLMC);
    EXPECT_TRUE(form.fraLMC->cmdOutLMC->Enabled());
    EXPECT_EQ(Text(form.fraLMC->lblStatusLMC), "Error!");
    // The viewer is still asked each time; a failure adds a message but does not keep a later
    // request from being made.
    EXPECT_EQ(host.Texts("view"), (std::vector<std::string>{form.State().LastScanLogPath(), fls, created}));
    EXPECT_EQ(host.Texts("message"),
              (std::vector<std::string>{ViewFailedMessage(form.State().LastScanLogPath()),
                                        ViewFailedMessage(fls), ViewFailedMessage(created)}));
}

// A folder longer than the line keeps both ends with "…" between them; the whole path is the
// tooltip and what a screen reader reads as the label's description.
TEST_F(LocalPanelsTest, ALongFolderIsCutInTheMiddleAndWholeInItsTooltip) {
    // The 120-character segment makes the path longer than the label's line.
    const std::string folder = dir.File("photos/" + std::string(120, 'x') + "/2024/Summer/");
    const std::string data = dir.Write(folder.substr(dir.File("").size()) + "a.txt", "abc");
    const std::string fls = dir.Write("list.fls", Header(2) + Q({data, "3", "3", kAbc, kAbc}));
    ASSERT_EQ(Scan(fls).outcome, ScanOutcome::Done);
    ElidedLabel& label = *form.fraLMS->lblFolderLMS;
    EXPECT_EQ(Text(&label), folder);
    // ShownText is what the label draws, while Text returns the whole path.
    const QString shown = label.ShownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Summer/")) << shown.toStdString();
    // The part before "…" must be a prefix of the whole path, and the part after it ends with
    // "Summer/", so both ends survive the cut.
    EXPECT_TRUE(folder.starts_with(shown.left(shown.indexOf(QChar(0x2026))).toStdString()));
    EXPECT_EQ(label.toolTip().toStdString(), folder);
    EXPECT_EQ(label.accessibleDescription().toStdString(), folder);
}

// Once a viewer is set up, View log opens the log and the status no longer says "Error!"; the
// buttons stay usable for another look, as nothing tells when the viewer closes.
TEST_F(LocalPanelsTest, ViewButtonsAfterAFailedViewerShowTheStatusAgainAndStayUsable) {
    const std::string data = dir.Write("data/a.txt", "abc");
    const std::string fls = dir.Write("list.fls", Header(2) + Q({data, "3", "3", kAbc, kAbc}));
    ASSERT_EQ(Scan(fls).outcome, ScanOutcome::Done);
    LocalScanPanel& scan = *form.fraLMS;
    // The status of a good scan is kept to compare with once the viewer works again.
    const std::string done = Text(scan.lblStatusLMS);
    ASSERT_NE(done, "Error!");
    host.FailViewer();
    Click(scan.cmdLogLMS);
    // A second failing click leaves "Error!" in place as well.
    Click(scan.cmdLogLMS);
    ASSERT_EQ(Text(scan.lblStatusLMS), "Error!");
    // From here on the viewer opens files, and the next click brings back the status the scan had
    // left.
    host.FailViewer(ViewerOutcome::Opened());
    Click(scan.cmdLogLMS);
    EXPECT_EQ(Text(scan.lblStatusLMS), done);
    EXPECT_TRUE(scan.cmdLogLMS->Enabled());
    Click(scan.cmdLogLMS);
    Click(scan.cmdOutLMS);
    EXPECT_TRUE(scan.cmdOutLMS->Enabled());

    BrowseLocal(dir.File("data/"));
    host.QueueFile(dir.File("made.fls"));
    CreateToEnd(*form.fraLMC, form.fraLMC->cmdCreateLMC);
    // For the creation panel the status to come back to is its file-size line.
    const std::string created = Text(form.fraLMC->lblStatusLMC);
    host.FailViewer();
    Click(form.fraLMC->cmdOutLMC);
    ASSERT_EQ(Text(form.fraLMC->lblStatusLMC), "Error!");
    host.FailViewer(ViewerOutcome::Opened());
    Click(form.fraLMC->cmdOutLMC);
    EXPECT_EQ(Text(form.fraLMC->lblStatusLMC), created);
    EXPECT_TRUE(form.fraLMC->cmdOutLMC->Enabled());
}

TEST_F(LocalPanelsTest, StopDuringADigestEndsTheScanWithoutWriting) {
    LocalScanPanel& p = *form.fraLMS;
    const std::string big = SparseFile(dir.File("big.bin"));
    const std::string small = dir.Write("small.txt", "abc");
    // big.bin comes first, so the Stop lands on row 1 of 2 and small.txt is never reached.
    const std::string text = Header(2) + Q({big, "1", "1", "X", "X"}) + Q({small, "3", "3", kAbc, kAbc});
    const std::string fls = dir.Write("list.fls", text);
    // An earlier log and an enabled View log button are planted, to show that a stopped scan
    // neither replaces the log nor leaves the button pointing at it.
    const std::string log = dir.Write("work/Dovrex_lastscan.log", "previous log");
    p.cmdLogLMS->SetEnabled(true);

    // It starts true, so the check below passes only if the action really read a disabled box.
    bool quickBoxEnabled = true;
    WhenReady stop([&] { return DigestUnderWay(p); },
                   [&] {
                       quickBoxEnabled = form.fraOptions->checkFileSizeOnly->isEnabled();
                       Click(p.cmdStopLMS);
                   });
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Stopped);

    ASSERT_TRUE(stop.Done());
    EXPECT_FALSE(quickBoxEnabled);
    EXPECT_TRUE(form.fraOptions->checkFileSizeOnly->isEnabled());
    EXPECT_EQ(Text(p.lblStatusLMS), "Stopped.");
    EXPECT_EQ(Display(), "\nFile " + fls + " has been loaded.\n\nStopped.");
    // " 1/2": the row whose digest was stopped still counts as scanned.
    EXPECT_EQ(Text(p.lblScannedLMS), " 1/2");
    EXPECT_FALSE(p.cmdStopLMS->Enabled());
    EXPECT_FALSE(p.cmdLogLMS->Enabled());
    EXPECT_FALSE(p.cmdOutLMS->Enabled());
    // The list and the earlier log are both unchanged, byte for byte.
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_EQ(TempDir::Read(log), "previous log");
    EXPECT_EQ(form.State().running, RunningOperation::None);
}

// The row labels are drawn at most every few milliseconds; stopped while rows were held back,
// they show what drawing every row would have left: the row being digested, the counters of the
// last row done.
TEST_F(LocalPanelsTest, StopShowsTheRowAtHandAsIfEveryRowWereDrawn) {
    LocalScanPanel& p = *form.fraLMS;
    std::string text = Header(2);
    for (int i = 0; i < 99; ++i) {
        // Rows 0, 10, …, 90 list size 4 for files of 3 bytes, which makes ten size differences
        // among the first 99 rows.
        const std::string size = i % 10 == 0 ? "4" : "3";  // ten rows list another size
        text += Q({dir.Write("small/f" + std::to_string(i) + ".txt", "abc"), size, size, kAbc, kAbc});
    }
    const std::string big = SparseFile(dir.File("large/big.bin"));
    // Row 100 is the big file, and row 101 repeats f0.txt, so one row is still left when the Stop
    // lands.
    text += Q({big, "1", "1", "X", "X"}) + Q({dir.File("small/f0.txt"), "3", "3", kAbc, kAbc});
    const std::string fls = dir.Write("list.fls", text);

    WhenReady stop([&] { return DigestUnderWay(p); }, [&] { Click(p.cmdStopLMS); });
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Stopped);
    ASSERT_TRUE(stop.Done());
    // "100" counts the big file as the row at hand, while "10/99" and "0/99" come from the 99 rows
    // finished before it.
    EXPECT_EQ(Text(p.lblScannedLMS), " 100/101");
    EXPECT_EQ(Text(p.lblFolderLMS), dir.File("large/"));
    EXPECT_EQ(Text(p.lblFnameLMS), "big.bin");
    EXPECT_EQ(Text(p.lblDiffsLMS), " 10/99");
    EXPECT_EQ(Text(p.lblErrorsLMS), " 0/99");
}

// The digest of a file too large to finish meanwhile ends at the Stop, between its slices: the
// scan ends Stopped while the digest shows it was under way, never done.
TEST_F(LocalPanelsTest, StopEndsALongDigestBeforeItsEnd) {
    LocalScanPanel& p = *form.fraLMS;
    const std::string big = SparseFile(dir.File("sparse.bin"));
    const std::string text = Header(2) + Q({big, "1", "1", "X", "X"});
    const std::string fls = dir.Write("list.fls", text);

    WhenReady stop([&] { return DigestUnderWay(p); }, [&] { Click(p.cmdStopLMS); });
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Stopped);
    ASSERT_TRUE(stop.Done());
    // The loading label still holds the partial percent after the scan ended: the digest stopped
    // and did not reach 100%.
    EXPECT_TRUE(DigestUnderWay(p));
    EXPECT_EQ(Text(p.lblDiffsLMS), " n/a");  // no row done
    EXPECT_EQ(TempDir::Read(fls), text);
}

// The window's thread runs no part of the scan: a modal box the user holds open meanwhile (here
// the busy message of a refused command) leaves the rows advancing behind it.
TEST_F(LocalPanelsTest, AModalBoxHeldOpenDoesNotPauseTheScan) {
    LocalScanPanel& p = *form.fraLMS;
    const std::string file = dir.Write("data/same.txt", "abc");
    // Each row reads the same 3-byte file; 60000 rows keep the scan running well past the moment
    // the box opens.
    const int rows = 60000;
    std::string text = Header(2);
    for (int i = 0; i < rows; ++i)
        text += Q({file, "3", "3", kAbc, kAbc});
    const std::string fls = dir.Write("list.fls", text);
    const std::string all =
        std::string(" ").append(std::to_string(rows)).append("/").append(std::to_string(rows));

    std::string shownAtOpen;
    std::string shownAtClose;
    // The host runs this inside the message call, pumping events the way a modal box's loop would.
    host.WhileMessageOpen([&] {
        shownAtOpen = Text(p.lblScannedLMS);
        // The box's own event loop, open until the rows shown have moved on.
        RunEventsUntil([&] { return Text(p.lblScannedLMS) != shownAtOpen; }, std::chrono::seconds(30));
        shownAtClose = Text(p.lblScannedLMS);
    });
    // Once the first rows are shown, BusyGuard is asked. It returns true because a scan runs, and
    // its busy message opens the box above.
    WhenReady refused([&] { return Text(p.lblScannedLMS) != " n/a"; },
                      [&] { EXPECT_TRUE(form.BusyGuard()); });
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Done);

    ASSERT_TRUE(refused.Done());
    EXPECT_EQ(host.Count("message"), 1);
    // The count at opening was short of all the rows and had moved on by closing, so rows advanced
    // while the box was open.
    EXPECT_NE(shownAtOpen, all);
    EXPECT_NE(shownAtClose, shownAtOpen);
    EXPECT_EQ(Text(p.lblScannedLMS), all);
}

TEST_F(LocalPanelsTest, ClosingTheWindowDuringAScanWritesNothing) {
    const std::string big = SparseFile(dir.File("big.bin"));
    const std::string text = Header(2) + Q({big, "1", "1", "X", "X"});
    const std::string fls = dir.Write("list.fls", text);

    // The close waits for the scan's step to end: afterwards nothing of the scan runs.
    bool stepEndedAtClose = false;
    WhenReady exit([&] { return DigestUnderWay(*form.fraLMS); },
                   [&] {
                       form.close();
                       // A zero wait only reports whether the scan's job has already ended; true
                       // right after close means close waited for it.
                       stepEndedAtClose = form.fraLMS->WaitForScanJob(std::chrono::milliseconds(0));
                   });
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Stopped);

    ASSERT_TRUE(exit.Done());
    EXPECT_TRUE(stepEndedAtClose);
    // The window is hidden, nothing is marked running, the list is unchanged and no last-scan log
    // was made.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.State().running, RunningOperation::None);
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_FALSE(std::filesystem::exists(form.State().LastScanLogPath()));
}

// The many-errors question is the window's step between the measuring and the writing: No
// leaves both files as they were, Yes writes them.
TEST_F(LocalPanelsTest, ManyErrorsAreSavedOnlyWhenTheAnswerIsYes) {
    LocalScanPanel& p = *form.fraLMS;
    // Both rows name files that do not exist: 100% errors, the figure the question carries.
    const std::string text = Header(2) + Q({dir.File("gone1.txt"), "3", "3", kAbc, kAbc}) +
                             Q({dir.File("gone2.txt"), "3", "3", kAbc, kAbc});
    const std::string log = form.State().LastScanLogPath();
    for (const bool yes : {false, true}) {
        // The list is written afresh for each answer, because the Yes run rewrites it.
        const std::string fls = dir.Write("list.fls", text);
        host.QueueAnswer(yes);
        // No ends the scan Canceled, not Stopped or Error.
        EXPECT_EQ(Scan(fls).outcome, yes ? ScanOutcome::Done : ScanOutcome::Canceled);
        EXPECT_EQ(host.Texts("question").back(), ManyErrorsQuestion(100));
        EXPECT_EQ(host.QuestionDefaults().back(), DefaultAnswer::No);
        EXPECT_EQ(Text(p.lblErrorsLMS), " 2/2");
        EXPECT_EQ(Text(p.lblStatusLMS), yes ? "Done." : "Canceled.");
        // The list is unchanged exactly when the answer was No, and the log exists exactly when it
        // was Yes.
        EXPECT_EQ(TempDir::Read(fls) == text, !yes);
        EXPECT_EQ(std::filesystem::exists(log), yes);
        if (!yes) {
            EXPECT_EQ(Display(), "\nFile " + fls + " has been loaded.\n\n" + kSaveCanceledMessage);
        }
        EXPECT_EQ(form.State().running, RunningOperation::None);
    }
}

TEST_F(LocalPanelsTest, QuickModeBoxChoosesTheModeAndIsLockedWhileRowsRun) {
    LocalScanPanel& p = *form.fraLMS;
    const std::string content = dir.Write("content.txt", "abd");
    const std::string text = Header(2) + Q({content, "3", "3", kAbc, kAbc});
    const std::string fls = dir.Write("list.fls", text);
    // Quick mode, by size only, is ticked before the scan starts.
    form.fraOptions->checkFileSizeOnly->setChecked(true);

    bool enabledWhileRunning = true;
    // An enabled Stop marks the rows as running, and that is when the box is probed.
    WhenReady probe([&] { return p.cmdStopLMS->Enabled(); },
                    [&] { enabledWhileRunning = form.fraOptions->checkFileSizeOnly->isEnabled(); });
    EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Done);

    ASSERT_TRUE(probe.Done());
    EXPECT_FALSE(enabledWhileRunning);
    EXPECT_TRUE(form.fraOptions->checkFileSizeOnly->isEnabled());
    EXPECT_EQ(Text(p.lblDiffsLMS), " 0/1");  // content changed, size did not: unseen in quick mode
    // Quick mode makes no digest, so the loading label never leaves " n/a".
    EXPECT_EQ(Text(p.lblLoadingLMS), " n/a");
    // With nothing found there is no output, and the list stays as it was.
    EXPECT_TRUE(Display().ends_with("\nNo output file!"));
    EXPECT_EQ(TempDir::Read(fls), text);
}

TEST_F(LocalPanelsTest, ErrorEndHandsTheMainControlsBack) {
    LocalScanPanel& p = *form.fraLMS;
    // A type-3 list holds relative items, so the scan must ask for the folder to compare them to.
    const std::string fls = dir.Write("relative.fls", Header(3) + Q({"a.txt", "3", "3", kAbc, kAbc}));
    MainPanelCore& main = form.fraSMS->Core();
    // A scan started from Main, with Main's controls off, is set up here, so the error end must
    // hand the controls back.
    main.MarkScanFromMain();
    form.SetMainControls(false);
    host.QueueFolder("");  // the base folder picker cancelled
    form.State().FlsPath = fls;
    form.State().CheckedFlsPath = fls;
    form.ShowActionPanel(1);

    // StartScan takes the callback run at the scan's end, which here passes the refresh flag to
    // Main. LocalScanEndsAfter calls the start and waits for the end.
    ASSERT_TRUE(LocalScanEndsAfter(
        p, [&] { return p.StartScan([&main](bool refresh) { main.EndScanFromMain(refresh); }); }));
    EXPECT_EQ(p.LastResult().outcome, ScanOutcome::Error);
    EXPECT_EQ(host.Texts("folder"), std::vector<std::string>{"Select drive or folder to compare to"});
    EXPECT_EQ(Text(p.lblStatusLMS), "Error!");
    EXPECT_EQ(Display(), "\nFile " + fls + " has been loaded.\n\nError!");
    // After the error end, Main no longer marks the scan as its own, and its command list is
    // usable again.
    EXPECT_FALSE(main.ScanFromMain());
    EXPECT_TRUE(form.fraSMS->ddlbSMS->isEnabled());
    EXPECT_FALSE(p.cmdLogLMS->Enabled());
}

TEST_F(LocalPanelsTest, CreateWithoutAFolderAsksForOne) {
    // Both the local and the web creation panel are tried without a folder ever browsed.
    for (CreationPanel* panel : std::initializer_list<CreationPanel*>{form.fraLMC, form.fraWMC}) {
        panel->Create();
        EXPECT_EQ(host.Texts("message").back(), "First define a folder on local drive!");
        // No save dialog opens, and nothing is marked running.
        EXPECT_EQ(host.Count("file-save"), 0);
        EXPECT_EQ(form.State().running, RunningOperation::None);
    }
    // One message per panel, two in all.
    EXPECT_EQ(host.Count("message"), 2);
    EXPECT_EQ(Text(form.fraLMC->lblStatusLMC), "");
    EXPECT_EQ(Text(form.fraLMC->lblFolderLMC), "n/a");
}

TEST_F(LocalPanelsTest, PrefixOptionsGiveTheirTextsRowsAndTypes) {
    LocalCreationPanel& p = *form.fraLMC;
    const std::string folder = dir.File("site/");
    const std::string file = dir.Write("site/a.txt", "abc");
    const std::string cut = folder.substr(1);  // option 2 cuts the leading "/"
    ASSERT_EQ(Text(p.lblFolderLMC), "n/a");
    ASSERT_EQ(p.txtPathPrefixLMC->text(), "n/a");
    // The folder is browsed without a trailing "/"; the label and the prefix show it with one.
    BrowseLocal(dir.File("site"));
    EXPECT_EQ(host.Texts("folder"), std::vector<std::string>{"Select folder to track"});
    EXPECT_EQ(Text(p.lblFolderLMC), folder);
    EXPECT_EQ(p.txtPathPrefixLMC->text().toStdString(), folder);

    struct Case {
        int option;
        std::string edited;  // typed into the prefix box, when not empty
        std::string prefixText;
        bool editable;
        int type;
        std::string item;
    };
    // Option 0 writes whole paths (type 2) with a fixed prefix. Option 1 writes bare names (type
    // 3). Option 2 starts editable with the folder minus its leading "/" (type 3). Typed as "
    // /abs/ ", the text shows with its spaces but yields "/abs/a.txt" and type 2.
    const Case cases[] = {
        {0, "", folder, false, 2, file},
        {1, "", "", false, 3, "a.txt"},
        {2, "", cut, true, 3, cut + "a.txt"},
        {2, " /abs/ ", " /abs/ ", true, 2, "/abs/a.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Choosing an option sets the prefix text and whether it can be edited before anything is
        // typed.
        QTest::mouseClick(p.prefixOption[static_cast<std::size_t>(c.option)], Qt::LeftButton);
        if (!c.edited.empty())
            p.txtPathPrefixLMC->setText(QString::fromStdString(c.edited));
        EXPECT_EQ(p.txtPathPrefixLMC->text().toStdString(), c.prefixText) << c.option;
        EXPECT_EQ(p.txtPathPrefixLMC->isEnabled(), c.editable) << c.option;

        // Each case saves to a new file, out0 to out3, since an existing target is refused (see
        // the next test).
        const std::string fls = dir.File("out" + std::to_string(n++) + ".fls");
        host.QueueFile(fls);
        CreateToEnd(p, p.cmdCreateLMC);
        const std::string written = TempDir::Read(fls);
        EXPECT_EQ(written, Header(c.type) + Q({c.item, "3", "3", kAbc, kAbc})) << c.option;
        // The status names the size of the file just read back, in bytes.
        EXPECT_EQ(Text(p.lblStatusLMC), "FLS filesize " + std::to_string(written.size()) + " bytes.");
        EXPECT_TRUE(p.cmdOutLMC->Enabled());
        EXPECT_EQ(Text(p.lblScannedLMC), "1/1");
        EXPECT_EQ(Text(p.lblFnameLMC), "a.txt");
        EXPECT_EQ(Text(p.lblFsizeLMC), "3");
        EXPECT_EQ(Text(p.lblLoadingLMC), "100%");
        EXPECT_EQ(Text(p.findChild<QLabel*>("lblPercNumLMC")), "100%");
    }
    EXPECT_EQ(host.Texts("file-save").back(), "Save the FLS file that will contain files to scan");
    // FlsPath follows the last list made, out3.fls.
    EXPECT_EQ(form.State().FlsPath, dir.File("out3.fls"));

    // Another folder: the labels start again, View output goes off, and the prefix follows.
    BrowseLocal(dir.File("other"));
    EXPECT_FALSE(p.cmdOutLMC->Enabled());
    EXPECT_EQ(Text(p.lblStatusLMC), "");
    EXPECT_EQ(Text(p.lblScannedLMC), " n/a");
    EXPECT_EQ(Text(p.lblLoadingLMC), " n/a");
    EXPECT_EQ(Text(p.lblFnameLMC), "<File>");
    // Option 2 is still chosen, so the prefix follows the new folder without its leading "/".
    EXPECT_EQ(p.txtPathPrefixLMC->text().toStdString(), dir.File("other/").substr(1));
}

TEST_F(LocalPanelsTest, ExistingTargetIsRefusedAndCancelledDialogChangesNothing) {
    LocalCreationPanel& p = *form.fraLMC;
    dir.Write("site/a.txt", "abc");
    const std::string existing = dir.Write("old.fls", "keep me");
    BrowseLocal(dir.File("site"));

    // An existing file as target is refused with a message, the status ends "Error!" and the file
    // keeps its text.
    host.QueueFile(existing);
    CreateToEnd(p, p.cmdCreateLMC);
    EXPECT_EQ(host.Texts("message"), std::vector<std::string>{kOverwriteRefusedMessage});
    EXPECT_EQ(Text(p.lblStatusLMC), "Error!");
    EXPECT_EQ(TempDir::Read(existing), "keep me");

    // An empty path is a cancelled save dialog. FlsPath stays empty because neither run made a
    // list.
    host.QueueFile("");
    CreateToEnd(p, p.cmdCreateLMC);
    EXPECT_EQ(Text(p.lblStatusLMC), "Canceled.");
    EXPECT_EQ(form.State().FlsPath, "");

    // Unlocked again after either end, with nothing to view.
    EXPECT_TRUE(p.cmdCreateLMC->Enabled());
    EXPECT_TRUE(p.cmdBrowseLMC->Enabled());
    EXPECT_FALSE(p.cmdStopLMC->Enabled());
    EXPECT_FALSE(p.cmdOutLMC->Enabled());
    EXPECT_EQ(form.State().running, RunningOperation::None);
}

TEST_F(LocalPanelsTest, StopDuringTheWritingLeavesNoFile) {
    LocalCreationPanel& p = *form.fraLMC;
    dir.Write("site/a.txt", "abc");
    // b.bin between a.txt and c.txt gives a long digest halfway through the walk.
    SparseFile(dir.File("site/b.bin"));
    dir.Write("site/c.txt", "abc");
    BrowseLocal(dir.File("site"));
    const std::string fls = dir.File("new.fls");
    host.QueueFile(fls);

    bool lockedMeanwhile = false;
    WhenReady stop([&] { return CreationDigestUnderWay(p); },
                   [&] {
                       // While the creation runs, the local panel's Create, Browse and prefix
                       // options are off, and so are the web panel's Create, Browse and Stop.
                       lockedMeanwhile =
                           !p.cmdCreateLMC->Enabled() && !p.cmdBrowseLMC->Enabled() &&
                           !p.prefixOption[1]->isEnabled() && !form.fraWMC->cmdCreateWMC->Enabled() &&
                           !form.fraWMC->cmdBrowseWMC->Enabled() && !form.fraWMC->cmdStopWMC->Enabled();
                       Click(p.cmdStopLMC);
                   });
    CreateToEnd(p, p.cmdCreateLMC);

    ASSERT_TRUE(stop.Done());
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_EQ(Text(p.lblStatusLMC), "Stopped.");
    EXPECT_FALSE(std::filesystem::exists(fls));
    EXPECT_EQ(EntriesIn(dir.Path()), std::vector<std::string>{"site"});  // no partial file either
    EXPECT_FALSE(p.cmdOutLMC->Enabled());
    EXPECT_FALSE(p.cmdStopLMC->Enabled());
    // After the Stop, each locked control is usable again, on both panels.
    EXPECT_TRUE(p.cmdCreateLMC->Enabled());
    EXPECT_TRUE(p.prefixOption[1]->isEnabled());
    EXPECT_TRUE(form.fraWMC->cmdCreateWMC->Enabled());
}

TEST_F(LocalPanelsTest, StoppedCreationShowsTheRowAtHandAsIfEveryRowWereDrawn) {
    LocalCreationPanel& p = *form.fraLMC;
    // A folder's files come before its subfolders': the large file is row 100 of 101.
    for (int i = 0; i < 99; ++i)
        dir.Write("site/f" + std::to_string(i) + ".txt", "abc");
    // 99 files plus big.bin plus last.txt make 101 rows, and big.bin is the hundredth.
    SparseFile(dir.File("site/z/big.bin"));
    dir.Write("site/z/w/last.txt", "abc");
    BrowseLocal(dir.File("site"));
    host.QueueFile(dir.File("new.fls"));

    WhenReady stop([&] { return CreationDigestUnderWay(p); }, [&] { Click(p.cmdStopLMC); });
    CreateToEnd(p, p.cmdCreateLMC);
    ASSERT_TRUE(stop.Done());
    EXPECT_EQ(Text(p.lblStatusLMC), "Stopped.");
    // Unlike the scan panel's labels, the creation panel's count has no leading space.
    EXPECT_EQ(Text(p.lblScannedLMC), "100/101");
    EXPECT_EQ(Text(p.lblFnameLMC), "big.bin");
    // The size label shows the whole byte count of the sparse file.
    EXPECT_EQ(Text(p.lblFsizeLMC), "4000000000");
}

TEST_F(LocalPanelsTest, WebCreationFollowsTheBaseUrl) {
    WebCreationPanel& p = *form.fraWMC;
    const std::string site = dir.File("site/");
    dir.Write("site/index.html", "abcd");
    dir.Write("site/img/logo.gif", "abc");
    EXPECT_EQ(p.txtInputURLWMC->text(), "http://");
    form.ShowActionPanel(3);
    host.QueueFolder(site);
    Click(p.cmdBrowseWMC);
    EXPECT_EQ(Text(p.lblFolderWMC), site);

    struct Case {
        std::string url;
        std::string text;
    };
    // The outer spaces of the first URL are dropped. Each row is the base URL, with a "/" added
    // when it lacks one, followed by the path below the site folder and two sizes, with no digest
    // columns. index.html is 4 bytes.
    const Case cases[] = {
        {" http://www.example.com/site/ ", Header(4) +
                                               Q({"http://www.example.com/site/index.html", "4", "4"}) +
                                               Q({"http://www.example.com/site/img/logo.gif", "3", "3"})},
        // A scheme in capitals is that scheme: type 4.
        {"HTTP://www.example.com", Header(4) + Q({"HTTP://www.example.com/index.html", "4", "4"}) +
                                       Q({"HTTP://www.example.com/img/logo.gif", "3", "3"})},
    };
    int n = 0;
    for (const Case& c : cases) {
        p.txtInputURLWMC->setText(QString::fromStdString(c.url));
        const std::string fls = dir.File("web" + std::to_string(n++) + ".fls");
        host.QueueFile(fls);
        CreateToEnd(p, p.cmdCreateWMC);
        EXPECT_EQ(TempDir::Read(fls), c.text) << c.url;
        EXPECT_EQ(Text(p.lblStatusWMC), "FLS filesize " + std::to_string(c.text.size()) + " bytes.");
        EXPECT_EQ(Text(p.lblScannedWMC), "2/2");
        // The labels keep the last row, img/logo.gif.
        EXPECT_EQ(Text(p.lblSubFolderWMC), "img/");
        EXPECT_EQ(Text(p.lblFnameWMC), "logo.gif");
        EXPECT_EQ(Text(p.lblFsizeWMC), "3");
        EXPECT_EQ(Text(p.findChild<QLabel*>("lblPercNumWMC")), "100%");
        EXPECT_EQ(p.findChild<QWidget*>("shpPercentsWMC")->width(), 100);
    }
    EXPECT_EQ(host.Texts("file-save").back(), "Save the FLS file that will contain URLs to scan");

    Click(p.cmdOutWMC);
    // Only the last list made, web1.fls, is viewed.
    EXPECT_EQ(host.Texts("view"), std::vector<std::string>{dir.File("web1.fls")});
    EXPECT_TRUE(p.cmdOutWMC->Enabled());
}

TEST_F(LocalPanelsTest, MainAndOtherActionsAreRefusedWhileACreationRuns) {
    LocalCreationPanel& p = *form.fraLMC;
    dir.Write("site/a.txt", "abc");
    SparseFile(dir.File("site/b.bin"));
    BrowseLocal(dir.File("site"));
    const std::string fls = dir.File("local.fls");
    host.QueueFile(fls);

    // Main and the web creation panel are tried only once Stop is enabled and a digest is under
    // way, and the creation is stopped afterwards.
    WhenReady meanwhile([&] { return p.cmdStopLMC->Enabled() && CreationDigestUnderWay(p); },
                        [&] {
                            form.MenuBarItemClicked(1);  // Main
                            form.ShowActionPanel(3);     // Action menu, web creation
                            Click(p.cmdStopLMC);
                        });
    CreateToEnd(p, p.cmdCreateLMC);

    ASSERT_TRUE(meanwhile.Done());
    // Each refused command shows the busy message once: two refusals, two messages.
    EXPECT_EQ(host.Texts("message"), std::vector<std::string>(2, kBusyMessage));
    // Main stays hidden, and the local creation panel stays shown as panel 4.
    EXPECT_TRUE(form.fraSMS->isHidden());
    EXPECT_FALSE(p.isHidden());
    EXPECT_EQ(form.ShownPanel(), 4);
    EXPECT_EQ(Text(p.lblStatusLMC), "Stopped.");
    EXPECT_FALSE(std::filesystem::exists(fls));

    // With the creation stopped, Main opens and no further message is shown.
    form.MenuBarItemClicked(1);  // nothing runs any more
    EXPECT_FALSE(form.fraSMS->isHidden());
    EXPECT_EQ(host.Count("message"), 2);
}

TEST_F(LocalPanelsTest, ViewButtonsGoOffWhenAnotherPanelIsShown) {
    dir.Write("site/a.txt", "abc");
    BrowseLocal(dir.File("site"));
    host.QueueFile(dir.File("a.fls"));
    CreateToEnd(*form.fraLMC, form.fraLMC->cmdCreateLMC);
    ASSERT_TRUE(form.fraLMC->cmdOutLMC->Enabled());
    // Showing another panel turns off View output on the local creation panel.
    form.ShowActionPanel(3);
    EXPECT_FALSE(form.fraLMC->cmdOutLMC->Enabled());

    host.QueueFolder(dir.File("site"));
    Click(form.fraWMC->cmdBrowseWMC);
    host.QueueFile(dir.File("w.fls"));
    CreateToEnd(*form.fraWMC, form.fraWMC->cmdCreateWMC);
    ASSERT_TRUE(form.fraWMC->cmdOutWMC->Enabled());
    form.MenuBarItemClicked(1);  // Main
    EXPECT_FALSE(form.fraWMC->cmdOutWMC->Enabled());

    // Scanning the list just made turns the scan panel's View buttons on; showing the creation
    // panel turns them off again.
    ASSERT_EQ(Scan(dir.File("a.fls")).outcome, ScanOutcome::Done);
    ASSERT_TRUE(form.fraLMS->cmdLogLMS->Enabled() && form.fraLMS->cmdOutLMS->Enabled());
    form.ShowActionPanel(4);
    EXPECT_FALSE(form.fraLMS->cmdLogLMS->Enabled());
    EXPECT_FALSE(form.fraLMS->cmdOutLMS->Enabled());
}

TEST_F(LocalPanelsTest, ScanCommandOfMainRunsTheLocalScanAndRefreshesMain) {
    MainPanel& main = *form.fraSMS;
    const std::string changed = dir.Write("data/changed.txt", "abd");
    struct Case {
        int type;
        std::string item;
        std::string baseFolder;  // asked for type 3
    };
    // The type-2 case holds a whole path and asks for no folder. The type-3 case holds a relative
    // path and is given the temporary folder, under which "data/changed.txt" is found.
    const Case cases[] = {{2, changed, ""}, {3, "data/changed.txt", dir.Path()}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string fls = dir.Write("list" + std::to_string(n++) + ".fls",
                                          Header(c.type) + Q({c.item, "3", "3", kAbc, kAbc}));
        form.MenuBarItemClicked(1);  // Main
        host.QueueFile(fls);
        Click(main.cmdBrowseSMS);
        // Main loads the list in the background; WaitForMainLoad waits for the labels to be
        // filled.
        ASSERT_TRUE(WaitForMainLoad(main));
        ASSERT_EQ(Text(main.lblFintegritySMS), "seems OK");
        ASSERT_EQ(Text(main.lblDiffsSMS), "0");
        if (!c.baseFolder.empty())
            host.QueueFolder(c.baseFolder);

        main.ddlbSMS->setCurrentIndex(0);  // "Scan"
        // The lambda returns true to say the scan was started by the click.
        ASSERT_TRUE(LocalScanEndsAfter(*form.fraLMS, [&] {
            Click(main.cmdRunSMS);
            return true;
        }));

        ASSERT_TRUE(WaitForMainLoad(main));
        EXPECT_FALSE(form.fraLMS->isHidden());
        // The scan command leaves the scan panel shown and Main hidden.
        EXPECT_TRUE(main.isHidden());
        EXPECT_EQ(Text(form.fraLMS->lblStatusLMS), "Done.") << c.type;
        EXPECT_EQ(Text(form.fraLMS->lblDiffsLMS), " 1/1");
        EXPECT_TRUE(Display().ends_with("\nOutput file " + fls + " has been changed!\nchanged: " + changed +
                                        " (content, same size 3)\n" + kBaselineText))
            << Display();
        // Refreshed after the scan: Main shows the rewritten file's counts.
        EXPECT_EQ(Text(main.lblDiffsSMS), "1") << c.type;
        EXPECT_EQ(Text(main.lblFintegritySMS), "seems OK");
        EXPECT_TRUE(main.cmdRunSMS->isEnabled() && main.ddlbSMS->isEnabled() &&
                    main.cmdBrowseSMS->isEnabled());
        EXPECT_FALSE(main.Core().ScanFromMain());
        EXPECT_EQ(form.State().running, RunningOperation::None);
    }
    // The folder question was asked once, for the type-3 case only.
    EXPECT_EQ(host.Texts("folder"), std::vector<std::string>{"Select drive or folder to compare to"});
}

// After Create the panel names the list's whole path, and Main loads it as Browse would, unless
// the option (on at first, kept as a setting) says not to.
TEST_F(LocalPanelsTest, CreateSaysWhereTheListWentAndLoadsItIntoMain) {
    // CleanSettings scopes the settings used here; the stored value is read back below through its
    // Store.
    CleanSettings settings;
    LocalCreationPanel& p = *form.fraLMC;
    MainPanel& main = *form.fraSMS;
    QCheckBox* option = form.fraOptions->chkLoadCreated;
    // A window made fresh shows the option ticked.
    FormMain fresh{&host};
    EXPECT_TRUE(fresh.fraOptions->chkLoadCreated->isChecked());
    EXPECT_EQ(option->parentWidget()->objectName().toStdString(), "fraLMO");
    dir.Write("site/a.txt", "abc");
    dir.Write("site/b.txt", "abd");
    BrowseLocal(dir.File("site"));
    // The frame's own line is kept, to compare with after another folder is browsed.
    const std::string intro = Text(p.lblZero1LMC);

    const std::string fls = dir.File("lists/made.fls");
    // The lists folder is made first, since the list is saved inside it.
    std::filesystem::create_directories(dir.File("lists"));
    host.QueueFile(fls);
    CreateToEnd(p, p.cmdCreateLMC);
    EXPECT_EQ(Text(p.lblZero1LMC), "Saved to " + fls + ", and loaded into Main.");
    // The tooltip repeats the line, so a line cut short can still be read whole.
    EXPECT_EQ(p.lblZero1LMC->toolTip().toStdString(), Text(p.lblZero1LMC));
    EXPECT_FALSE(p.isHidden());  // Main loads the list where it stands
    EXPECT_EQ(Text(main.lblFolderSMS), dir.File("lists/"));
    EXPECT_EQ(Text(main.lblFnameSMS), "made.fls");
    EXPECT_EQ(Text(main.lblFrowsSMS), "2");
    EXPECT_EQ(Text(main.lblFintegritySMS), "seems OK");
    EXPECT_EQ(form.State().CheckedFlsPath, fls);
    EXPECT_TRUE(main.cmdRunSMS->isEnabled());
    EXPECT_EQ(host.Texts("file").size(), 0u);  // no dialog: the path is the one just saved

    // Unticked (and kept so): the path is said, Main keeps the list it had.
    form.ShowOptionsPanel();
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));  // on its indicator
    // Unticking stores "0" under Settings/chkLDC.
    EXPECT_EQ(CleanSettings::Store().value("Settings/chkLDC").toString(), "0");
    // A window made after the change reads the setting back unticked.
    FormMain reopened{&host};
    EXPECT_FALSE(reopened.fraOptions->chkLoadCreated->isChecked());
    form.ShowActionPanel(4);
    const std::string other = dir.File("other.fls");
    host.QueueFile(other);
    CreateToEnd(p, p.cmdCreateLMC);
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(Text(p.lblZero1LMC), "Saved to " + other + ".");
    EXPECT_EQ(Text(main.lblFnameSMS), "made.fls");
    // Main's checked path is still the first list.
    EXPECT_EQ(form.State().CheckedFlsPath, fls);

    // Another folder starts from the frame's own line.
    dir.Write("site2/c.txt", "abc");
    BrowseLocal(dir.File("site2"));
    EXPECT_EQ(Text(p.lblZero1LMC), intro);
    EXPECT_TRUE(p.lblZero1LMC->toolTip().isEmpty());
}

TEST_F(LocalPanelsTest, HiddenChoiceAndRulesAreKeptByTheListAndShownOnMain) {
    LocalCreationPanel& p = *form.fraLMC;
    dir.Write("site/a.txt", "abc");
    dir.Write("site/.env", "abc");
    dir.Write("site/x.log", "abc");
    dir.Write("site/sub/cache/c.txt", "abc");
    BrowseLocal(dir.File("site"));
    EXPECT_FALSE(p.chkHiddenLMC->isChecked());
    // Ticking Hidden makes .env part of the list.
    QTest::mouseClick(p.chkHiddenLMC, Qt::LeftButton);
    // Rules are split at spaces, and the spaces at either end are dropped.
    p.txtExcludeLMC->setText(" *.log   cache/ ");
    const std::string fls = dir.File("out.fls");
    host.QueueFile(fls);
    CreateToEnd(p, p.cmdCreateLMC);

    const std::string folder = dir.File("site/");
    const std::string written = TempDir::Read(fls);
    // The list opens with rows whose other columns hold "#": the hidden choice, the root folder,
    // then each rule in the order typed.
    const std::string head = Header(2) + Q({"#dovrex:hidden=yes", "#", "#", "#", "#"}) +
                             Q({"#dovrex:root=" + folder, "#", "#", "#", "#"}) +
                             Q({"#dovrex:exclude=*.log", "#", "#", "#", "#"}) +
                             Q({"#dovrex:exclude=cache/", "#", "#", "#", "#"});
    ASSERT_EQ(written.substr(0, head.size()), head);
    std::vector<std::string> rows;
    for (const std::string name : {"a.txt", ".env"})
        rows.push_back(Q({folder + name, "3", "3", kAbc, kAbc}));
    const std::string body = written.substr(head.size());
    // The two files may come in either order. x.log and sub/cache/c.txt are left out by the rules.
    EXPECT_TRUE(body == rows[0] + rows[1] || body == rows[1] + rows[0]) << body;

    // Main shows the rules as one of its facts, and only for a list that has them.
    MainPanel& main = *form.fraSMS;
    form.ShowMainPanel();
    host.QueueFile(fls);
    Click(main.cmdBrowseSMS);
    ASSERT_TRUE(WaitForMainLoad(main));
    EXPECT_EQ(Text(main.lblFrowsSMS), "2");
    EXPECT_TRUE(main.lblRulesSMS->isVisible());
    // The rules are joined by two spaces, followed by the hidden note.
    EXPECT_EQ(Text(main.lblRulesSMS), "*.log  cache/  (hidden files included)");
    const std::string plain = dir.Write("plain.fls", Header(2) + Q({folder + "a.txt", "3", "3", kAbc, kAbc}));
    host.QueueFile(plain);
    Click(main.cmdBrowseSMS);
    ASSERT_TRUE(WaitForMainLoad(main));
    // A list without rule rows hides the rules label.
    EXPECT_FALSE(main.lblRulesSMS->isVisible());

    // A rule the list could not keep is refused before anything is asked.
    form.ShowActionPanel(4);
    p.txtExcludeLMC->setText("a\"b");
    CreateToEnd(p, p.cmdCreateLMC);
    EXPECT_NE(host.Texts("message").back().find("cannot be kept"), std::string::npos);
    EXPECT_EQ(Text(p.lblStatusLMC), "Error!");
}

TEST_F(LocalPanelsTest, AcceptAllChangesAcceptsWhatACheckReportsAndListsIt) {
    LocalScanPanel& p = *form.fraLMS;
    MainPanel& main = *form.fraSMS;
    const std::string tree = dir.File("tree/");
    // c.txt is listed with a size and digest, but no such file exists under the tree.
    const std::string kOther = "0123456789ABCDEF0123456789ABCDEF";
    dir.Write("tree/a.txt", "abc");
    dir.Write("tree/b.txt", "abd");      // changed, same size
    dir.Write("tree/sub/d.txt", "abc");  // d.txt moved here
    dir.Write("tree/e.txt", "abcde");    // new
    // The root row tells Accept all where to look for new files below the tree.
    const std::string text =
        Header(2) + Q({"#dovrex:root=" + tree, "#", "#", "#", "#"}) +
        Q({tree + "a.txt", "3", "3", kAbc, kAbc}) + Q({tree + "b.txt", "3", "3", kAbc, kAbc}) +
        Q({tree + "c.txt", "7", "7", kOther, kOther}) + Q({tree + "d.txt", "3", "3", kAbc, kAbc});
    const std::string fls = dir.Write("list.fls", text);
    form.ShowMainPanel();
    host.QueueFile(fls);
    Click(main.cmdBrowseSMS);
    ASSERT_TRUE(WaitForMainLoad(main));
    main.ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::AcceptAll));

    // No, the answer a stray Enter gives, leaves everything as it was.
    host.QueueAnswer(false);
    Click(main.cmdRunSMS);
    EXPECT_EQ(host.QuestionDefaults().back(), DefaultAnswer::No);
    EXPECT_EQ(Text(main.lblStatusSMS), "Canceled.");
    // No scan starts after No.
    EXPECT_FALSE(p.ScanRunning());
    EXPECT_EQ(TempDir::Read(fls), text);

    host.QueueAnswer(true);
    ASSERT_TRUE(LocalScanEndsAfter(p, [&] {
        Click(main.cmdRunSMS);
        return true;
    }));
    ASSERT_TRUE(WaitForMainLoad(main));
    // The expected order is changed, removed, new, moved, then the summary and the
    // accepted-baseline text.
    const std::vector<std::string> accepted = {
        "changed: " + tree + "b.txt (content, same size 3)",
        "removed: " + tree + "c.txt",
        "new: " + tree + "e.txt",
        "moved: " + tree + "d.txt -> " + tree + "sub/d.txt",
        "1 changed, 1 new, 1 moved, 1 removed.",
        kAcceptedBaselineText,
    };
    const std::string shown = Display();
    std::size_t at = 0;
    for (const std::string& line : accepted) {
        // Each search starts where the last line was found, so the lines must appear in this
        // order.
        at = shown.find("\n" + line, at);
        EXPECT_NE(at, std::string::npos) << line << " in order in:" << shown;
    }
    EXPECT_EQ(Text(p.lblStatusLMS), "Done.");
    const std::string list = TempDir::Read(fls);
    // The rewritten list drops c.txt, lists d.txt at its new place, and adds e.txt with size 5.
    EXPECT_EQ(list.find("c.txt"), std::string::npos) << list;
    EXPECT_NE(list.find(Q({tree + "sub/d.txt", "3", "3", kAbc, kAbc})), std::string::npos) << list;
    EXPECT_NE(list.find("\"" + tree + "e.txt\",\"5\",\"5\""), std::string::npos) << list;
    // Main shows the list as accepted, and hands its controls back.
    EXPECT_EQ(Text(main.lblFrowsSMS), "4");
    EXPECT_TRUE(main.cmdRunSMS->isEnabled());
    // The update made the list's journal, and Main names the scan it kept.
    EXPECT_TRUE(main.lblIntroSMS->text().startsWith("Last scans in the list's journal: "))
        << main.lblIntroSMS->text().toStdString();

    // Check only now finds nothing, and writes nothing.
    form.ShowMainPanel();
    main.ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::CheckOnly));
    ASSERT_TRUE(LocalScanEndsAfter(p, [&] {
        Click(main.cmdRunSMS);
        return true;
    }));
    // After Accept all, a check finds nothing, leaves the list as it is and ends with the
    // kept-list message.
    EXPECT_EQ(Text(p.lblDiffsLMS), " 0/4");
    EXPECT_EQ(Text(p.lblErrorsLMS), " 0/4");
    EXPECT_EQ(TempDir::Read(fls), list);
    EXPECT_TRUE(Display().ends_with(kKeptFlsMessage)) << Display();
}

// The window's scan keeps the journal of a list that has one in step, its findings in the
// history, and names the attributes that changed; a list without one is scanned as before, and
// gets none.
TEST_F(LocalPanelsTest, AScanFromTheWindowKeepsTheListsJournal) {
    const std::string changed = dir.Write("data/changed.txt", "abd");
    const std::string text = Header(2) + Q({changed, "3", "3", kAbc, kAbc});
    const std::string kept = dir.Write("kept.fls", text);
    const std::string plain = dir.Write("plain.fls", text);
    // Only kept.fls is given a journal; plain.fls has none.
    ASSERT_TRUE(ListJournal::Open(ListJournal::PathFor(kept), JournalAccess::Create));
    for (const std::string& fls : {kept, plain}) {
        EXPECT_EQ(Scan(fls).outcome, ScanOutcome::Done);
        // Both lists are rewritten by the scan, journal or not.
        EXPECT_NE(TempDir::Read(fls), text);
    }
    auto journal = ListJournal::Open(ListJournal::PathFor(kept), JournalAccess::Read);
    ASSERT_TRUE(journal);
    // The journal holds a single history entry: changed.txt, with cause "content".
    const auto history = (*journal)->History("", 0);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front().item, changed);
    EXPECT_EQ(history->front().cause, "content");
    // The journal also holds the file's attributes, which the next scan compares against.
    const auto attributes = (*journal)->Attributes(changed);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->has_value());
    EXPECT_FALSE(std::filesystem::exists(ListJournal::PathFor(plain)));

    // The next scan names an attribute changed since, as the command line's scan does.
    std::filesystem::permissions(changed, std::filesystem::perms::set_uid,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(Scan(kept).outcome, ScanOutcome::Done);
    EXPECT_NE(Display().find("\nchanged: " + changed + " (mode 0644 -> 4644)"), std::string::npos)
        << Display();
}

TEST_F(LocalPanelsTest, CheckOnlyLeavesTheListAndAScanSaysItIsTheNewBaseline) {
    LocalScanPanel& p = *form.fraLMS;
    MainPanel& main = *form.fraSMS;
    const std::string changed = dir.Write("data/changed.txt", "abd");
    const std::string text = Header(2) + Q({changed, "3", "3", kAbc, kAbc});
    const std::string fls = dir.Write("list.fls", text);
    form.ShowMainPanel();
    host.QueueFile(fls);
    Click(main.cmdBrowseSMS);
    ASSERT_TRUE(WaitForMainLoad(main));

    main.ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::CheckOnly));
    ASSERT_TRUE(LocalScanEndsAfter(p, [&] {
        Click(main.cmdRunSMS);
        return true;
    }));
    // Check only counts the change but leaves the list as it is and shows no baseline text.
    EXPECT_EQ(Text(p.lblDiffsLMS), " 1/1");
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_EQ(Display().find(kBaselineText), std::string::npos) << Display();

    form.ShowMainPanel();
    main.ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::Scan));
    ASSERT_TRUE(LocalScanEndsAfter(p, [&] {
        Click(main.cmdRunSMS);
        return true;
    }));
    // The Scan command rewrites the list and ends with the baseline text.
    EXPECT_NE(TempDir::Read(fls), text);
    EXPECT_TRUE(Display().ends_with(" has been changed!\nchanged: " + changed + " (content, same size 3)\n" +
                                    kBaselineText))
        << Display();
}

TEST_F(LocalPanelsTest, AcceptAllOnARelativeListAsksForItsFolderAndSaysWhenItKeepsNone) {
    LocalScanPanel& p = *form.fraLMS;
    MainPanel& main = *form.fraSMS;
    const std::string tree = dir.File("tree/");
    dir.Write("tree/b.txt", "abd");
    dir.Write("tree/new.txt", "x");  // no folder kept: never looked for
    // A type-3 list holds a relative item, so Accept all needs a base folder.
    const std::string fls = dir.Write("rel.fls", Header(3) + Q({"b.txt", "3", "3", kAbc, kAbc}));
    form.ShowMainPanel();
    host.QueueFile(fls);
    Click(main.cmdBrowseSMS);
    ASSERT_TRUE(WaitForMainLoad(main));
    main.ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::AcceptAll));

    // The folder picker cancelled: nothing runs, nothing is written.
    const std::string text = TempDir::Read(fls);
    // Yes to the question, then a cancelled folder picker.
    host.QueueAnswer(true);
    host.QueueFolder("");
    Click(main.cmdRunSMS);
    // Nothing runs: the status is Canceled, Run is usable again and the list is unchanged.
    EXPECT_FALSE(p.ScanRunning());
    EXPECT_EQ(Text(p.lblStatusLMS), "Canceled.");
    EXPECT_TRUE(main.cmdRunSMS->isEnabled());
    EXPECT_EQ(TempDir::Read(fls), text);

    form.ShowMainPanel();
    host.QueueAnswer(true);
    // tree/ is given as the base, so "b.txt" is found as tree/b.txt.
    host.QueueFolder(tree);
    ASSERT_TRUE(LocalScanEndsAfter(p, [&] {
        Click(main.cmdRunSMS);
        return true;
    }));
    ASSERT_TRUE(WaitForMainLoad(main));
    EXPECT_EQ(host.Texts("folder").back(), "Select drive or folder to compare to");
    const std::string shown = Display();
    EXPECT_NE(shown.find("\nchanged: " + tree +
                         "b.txt (content, same size 3)\n1 changed.\nThe list keeps no folder it "
                         "was made from, so no new files were looked for or added.\n" +
                         kAcceptedBaselineText),
              std::string::npos)
        << shown;
    // new.txt is not named, since the list keeps no folder to look for new files in.
    EXPECT_EQ(shown.find("new.txt"), std::string::npos);
    EXPECT_NE(TempDir::Read(fls), text);

    // Accepted: a check below the same folder finds nothing.
    form.ShowMainPanel();
    main.ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::CheckOnly));
    // The check asks for the folder again, so one is queued.
    host.QueueFolder(tree);
    ASSERT_TRUE(LocalScanEndsAfter(p, [&] {
        Click(main.cmdRunSMS);
        return true;
    }));
    // The accepted list matches the tree: nothing differs and nothing errs.
    EXPECT_EQ(Text(p.lblDiffsLMS), " 0/1");
    EXPECT_EQ(Text(p.lblErrorsLMS), " 0/1");
}
