#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/OptionsPanel.h"
#include "support/CleanSettings.h"
#include "support/FlsText.h"
#include "support/LocalScanToEnd.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
// The local scan panel with a tracked folder whose FLS lists a.txt and sub/b.txt.
class NewFilesPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<FormMain>(&host);
        form->State().WorkFolder = dir.File("work/");
        form->show();
        site = dir.File("site/");
        flsText = Header(2) + Q({dir.Write("site/a.txt", "abc"), "3", "3", kAbc, kAbc}) +
                  Q({dir.Write("site/sub/b.txt", "abc"), "3", "3", kAbc, kAbc});
        fls = dir.Write("list.fls", flsText);
    }
    void TearDown() override { EXPECT_TRUE(host.Drained()); }

    LocalScanResult Scan() {
        form->State().FlsPath = fls;
        form->State().CheckedFlsPath = fls;
        form->ShowActionPanel(1);
        return LocalScanToEnd(*form->fraLMS);
    }
    std::string Display() const { return form->fraLMS->txtDisplayLMS->toPlainText().toStdString(); }
    std::string Status() const { return form->fraLMS->lblStatusLMS->text().toStdString(); }
    // The display of the scan alone: the load, the log, and no change to the FLS.
    std::string ScanDisplay() const {
        return "\nFile " + fls + " has been loaded.\n\nCreated log file: " + form->State().LastScanLogPath() +
               " with 0 records.\n\nThere haven't been the changes. No need for output file to be "
               "overwritten!";
    }

    TempDir dir;
    CleanSettings settings;
    ScriptedHost host;
    std::unique_ptr<FormMain> form;
    std::string site;
    std::string fls;
    std::string flsText;
};
}  // namespace

TEST_F(NewFilesPanelTest, OptionIsOffByDefaultAndKeptBetweenRuns) {
    QCheckBox* box = form->fraOptions->chkNewFilesLMS;
    EXPECT_EQ(box->text().toStdString(), "also report new files");
    EXPECT_EQ(box->parentWidget()->objectName().toStdString(), "fraLMO");
    EXPECT_FALSE(box->isChecked());

    dir.Write("site/new.txt", "n");
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_EQ(Display(), ScanDisplay());  // unticked: the scan's display as it always was

    form->ShowOptionsPanel();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on its indicator
    EXPECT_EQ(CleanSettings::Store().value("Settings/chkNEW").toString(), "1");
    form = std::make_unique<FormMain>(&host);
    EXPECT_TRUE(form->fraOptions->chkNewFilesLMS->isChecked());
}

TEST_F(NewFilesPanelTest, DisplayEndsWithTheCountBelowTheRowsFolderAndTheFirstTenListed) {
    form->fraOptions->chkNewFilesLMS->setChecked(true);
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_EQ(Display(), ScanDisplay() + "\nNo new files found below " + site + ".");

    dir.Write("site/sub/one.txt", "1");
    dir.Write("site/.hidden", "h");
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_EQ(Display(),
              ScanDisplay() + "\nnew: " + site + "sub/one.txt\n1 new file found below " + site + ".");

    for (int i = 0; i < 11; ++i)
        dir.Write("site/more/m" + std::to_string(i), "m");
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    const std::string display = Display();
    EXPECT_TRUE(display.ends_with("\n12 new files found below " + site + ", the first 10 listed above."))
        << display;
    const std::string listed = display.substr(ScanDisplay().size());
    int lines = 0;
    for (std::size_t at = 0; (at = listed.find("\nnew: ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 10);
    EXPECT_EQ(Status(), "Done.");
    EXPECT_EQ(TempDir::Read(fls), flsText);
    EXPECT_EQ(form->State().running, RunningOperation::None);
}

// A name no row can hold is a new file in the panel too, not a file the walk keeps quiet about.
TEST_F(NewFilesPanelTest, AFileNoRowCanNameIsListedAmongTheNewOnes) {
    form->fraOptions->chkNewFilesLMS->setChecked(true);
    dir.Write("site/sub/quo\"te", "q");
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_EQ(Display(),
              ScanDisplay() + "\nnew: " + site + "sub/quo\"te\n1 new file found below " + site + ".");
}

TEST_F(NewFilesPanelTest, Type3RowsAreBelowTheChosenFolder) {
    form->fraOptions->chkNewFilesLMS->setChecked(true);
    fls = dir.Write("relative.fls", Header(3) + Q({"sub/b.txt", "3", "3", kAbc, kAbc}));
    dir.Write("site/sub/new.txt", "n");
    host.QueueFolder(site);
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_TRUE(
        Display().ends_with("\nnew: " + site + "sub/new.txt\n1 new file found below " + site + "sub/."))
        << Display();
}

TEST_F(NewFilesPanelTest, StopEndsTheWalkWithTheScansFilesWritten) {
    form->fraOptions->chkNewFilesLMS->setChecked(true);
    for (int i = 0; i < 20; ++i)
        dir.Write("site/new/n" + std::to_string(i), "n");
    // A missing row of 4 GB and a new sparse file of that size: telling whether it moved reads
    // the whole file, so the walk is still under way whenever the click on Stop comes.
    constexpr std::uintmax_t kBig = 4'000'000'000;
    const std::string big = dir.Write("site/new/big.bin", "");
    std::filesystem::resize_file(big, kBig);
    fls = dir.Write("list.fls",
                    flsText + Q({site + "gone.bin", std::to_string(kBig), std::to_string(kBig), kAbc, kAbc}));
    LocalScanPanel& p = *form->fraLMS;
    bool stopped = false;
    bool busyWhileWalking = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stopped || Status() != "Processing...")
            return;
        stopped = true;
        busyWhileWalking = form->State().running == RunningOperation::LocalScan && p.cmdStopLMS->Enabled();
        QTest::mousePress(p.cmdStopLMS, Qt::LeftButton);
        QTest::mouseRelease(p.cmdStopLMS, Qt::LeftButton);
    });
    poll.start(0);

    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(busyWhileWalking);
    EXPECT_TRUE(Display().ends_with("has been changed!\nerror: " + site + "gone.bin (no such file)\n" +
                                    std::string(kBaselineText) + "\nStopped."))
        << Display();
    EXPECT_EQ(Status(), "Stopped.");
    EXPECT_FALSE(p.cmdStopLMS->Enabled());
    EXPECT_TRUE(p.cmdLogLMS->Enabled());  // the log is written, and so is the FLS
    EXPECT_TRUE(std::filesystem::exists(form->State().LastScanLogPath()));
    EXPECT_EQ(form->State().running, RunningOperation::None);
}

// A moved file is shown as a move, on every scan, since its row keeps the values that tell it,
// and never as the error of its missing file; a file that is gone stays an error. A quick check
// reads no contents and shows the new file.
TEST_F(NewFilesPanelTest, AMovedFileIsShownAsAMoveOnEveryScan) {
    form->fraOptions->chkNewFilesLMS->setChecked(true);
    // Two of four rows fail: not the many that the scan would ask about.
    fls = dir.Write("list.fls", flsText + Q({dir.Write("site/c.txt", "abc"), "3", "3", kAbc, kAbc}) +
                                    Q({site + "gone.txt", "5", "5", kAbc, kAbc}));
    std::filesystem::rename(site + "a.txt", site + "sub/moved.txt");
    const std::string kept = Q({site + "a.txt", "ERROR", "3", "ERROR", kAbc});
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
        EXPECT_TRUE(Display().ends_with("\nerror: " + site + "gone.txt (no such file)\n" +
                                        std::string(kBaselineText) + "\nmoved: " + site + "a.txt -> " + site +
                                        "sub/moved.txt\nNo new files found below " + site + "."))
            << Display();
        EXPECT_EQ(Display().find("error: " + site + "a.txt"), std::string::npos) << Display();
        EXPECT_NE(TempDir::Read(fls).find(kept), std::string::npos) << TempDir::Read(fls);
        EXPECT_EQ(Status(), "Done.");
    }
    form->fraOptions->checkFileSizeOnly->setChecked(true);
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_TRUE(Display().ends_with("\nnew: " + site + "sub/moved.txt\n1 new file found below " + site + "."))
        << Display();
}

// The list's own choices hold for the panel's report as for the command line's.
TEST_F(NewFilesPanelTest, TheListsHiddenChoiceAndRulesAreApplied) {
    form->fraOptions->chkNewFilesLMS->setChecked(true);
    const std::string settings = Q({"#dovrex:hidden=yes", "#", "#", "#", "#"}) +
                                 Q({"#dovrex:exclude=*.log", "#", "#", "#", "#"}) +
                                 Q({"#dovrex:exclude=tmp/", "#", "#", "#", "#"});
    flsText = flsText.substr(0, Header(2).size()) + settings + flsText.substr(Header(2).size());
    fls = dir.Write("ruled.fls", flsText);
    dir.Write("site/.bashrc", "h");
    dir.Write("site/sub/x.log", "l");
    dir.Write("site/tmp/t.txt", "t");
    EXPECT_EQ(Scan().outcome, ScanOutcome::Done);
    EXPECT_TRUE(Display().ends_with("\nnew: " + site + ".bashrc\n1 new file found below " + site + "."))
        << Display();
    EXPECT_EQ(TempDir::Read(fls), flsText);
}
