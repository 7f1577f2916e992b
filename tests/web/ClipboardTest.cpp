/*
 * Tests turning pasted link text into a list file, and the clipboard panel of the main window that
 * uses it. ClipboardFlsText builds the file text: a type 4 header with links as given, or no
 * header with the scheme prefixes removed for type 1. PrepareClipboardScan writes that text into
 * the working folder and records the file's path and type in the state. The panel fixture shows
 * the form on panel 2, with a scripted host that queues clipboard text and records beeps and
 * messages. The scan tests then wait until no operation is running and read back the file the scan
 * rewrote.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/web/ClipboardPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "support/EventLoopRun.h"
#include "support/PanelInput.h"
#include "support/ScriptedHttpServer.h"
#include "web/ClipboardFls.h"

namespace {

TEST(ClipboardFlsTest, OneRowPerLinkWithTheRulesOfEachType) {
    struct Case {
        std::string links;
        bool type1;
        std::string fls;
    };
    const Case cases[] = {
        // Blanks trimmed, empty lines skipped, comment lines kept, prefixes kept for type 4.
        {"  http://a.example/x.zip  \r\nb.example/y\r\n\r\n   \r\n#note\r\nhttps://c.example/z\r\n", false,
         Header(4) + WebRow("http://a.example/x.zip", "0", "0") + WebRow("b.example/y", "0", "0") +
             WebRow("#note", "0", "0") + WebRow("https://c.example/z", "0", "0")},
        // Type 1: no header; "http://", then "https://", removed in any letter case.
        {"HTTP://a.example/x\r\nhttps://b.example/y\r\nHttpS://c.example\r\nhttp://https://d/e\r\nftp://f/g",
         true,
         WebRow("a.example/x", "0", "0") + WebRow("b.example/y", "0", "0") + WebRow("c.example", "0", "0") +
             WebRow("d/e", "0", "0") + WebRow("ftp://f/g", "0", "0")},
        // Bare LF line ends, as text copied on Linux has them: no link loses its last character.
        {"a.example/x.zip\nb.example/y.zip\n", true,
         WebRow("a.example/x.zip", "0", "0") + WebRow("b.example/y.zip", "0", "0")},
        // A quote would end the field early: it is left out.
        {"a.example/\"q\".zip", true, WebRow("a.example/q.zip", "0", "0")},
        {"\r\n  \n", false, Header(4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardFlsText(c.links, c.type1), c.fls) << c.links;
}

TEST(ClipboardFlsTest, PreparedScanWritesTheFileAtomicallyInTheWorkingFolder) {
    TempDir dir;
    AppState state;
    // The work folder does not exist yet, so the prepare step has to create it.
    state.WorkFolder = dir.File("work/");
    ASSERT_TRUE(PrepareClipboardScan(state, "a.example/x", true));
    EXPECT_EQ(state.FlsPath, dir.File("work/Dovrex_clipboard.txt"));
    EXPECT_EQ(state.table.FlsType, 1);
    EXPECT_EQ(TempDir::Read(state.FlsPath), WebRow("a.example/x", "0", "0"));
    // Only the target file stands in the folder: no temporary file is left beside it.
    EXPECT_EQ(EntriesIn(dir.File("work")), std::vector<std::string>{"Dovrex_clipboard.txt"});

    // A target that cannot be replaced: false, and what stands there is left alone.
    std::filesystem::remove(state.FlsPath);
    // A non-empty folder at the target path cannot be replaced by a file, which forces the
    // failure.
    std::filesystem::create_directories(state.FlsPath + "/inside");
    EXPECT_FALSE(PrepareClipboardScan(state, "b.example/y", false));
    EXPECT_TRUE(std::filesystem::is_directory(state.FlsPath + "/inside"));
    EXPECT_EQ(EntriesIn(dir.File("work")), std::vector<std::string>{"Dovrex_clipboard.txt"});

    // Without a working folder the prepare step returns false.
    state.WorkFolder.clear();
    EXPECT_FALSE(PrepareClipboardScan(state, "a.example/x", true));
}

// The clipboard panel in the window, against the scripted server on 127.0.0.1.
class ClipboardPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Proxy settings from the environment are cleared before any request is made to the local
        // server.
        ClearProxyEnvironment();
        form.State().WorkFolder = dir.File("work/");
        form.show();
        form.ShowActionPanel(2);
    }
    // The scripted host must report itself drained at the end, so a test that leaves queued input
    // behind fails here.
    void TearDown() override { EXPECT_TRUE(host.Drained()); }
    ClipboardPanel& Panel() { return *form.findChild<ClipboardPanel*>("fraWMP"); }
    std::string ClipboardFile() const { return dir.File("work/Dovrex_clipboard.txt"); }

    TempDir dir;
    ScriptedHost host;
    // Members are built in declaration order, so host exists before the form that is given its
    // address.
    FormMain form{&host};
    ScriptedHttpServer server;
};

TEST_F(ClipboardPanelTest, PasteReplacesTheTextAndLeavesItReadOnly) {
    ClipboardPanel& p = Panel();
    // Checking "can edit" makes the box writable, so the typed text is what the paste must
    // replace.
    QTest::mouseClick(p.chkEditWMP, Qt::LeftButton);
    ASSERT_FALSE(p.txtDisplayNEditWMP->isReadOnly());
    p.txtDisplayNEditWMP->setPlainText("typed before");
    host.QueueClipboard("a.example/x.zip\nb.example/y.zip");
    // Pasting replaces the box's text, unchecks "can edit" and makes the box read-only again.
    Click(p.cmdPasteWMP);
    EXPECT_EQ(p.txtDisplayNEditWMP->toPlainText(), "a.example/x.zip\nb.example/y.zip");
    EXPECT_TRUE(p.txtDisplayNEditWMP->isReadOnly());
    EXPECT_FALSE(p.chkEditWMP->isChecked());

    // A clipboard without text changes nothing.
    host.QueueClipboard("");
    Click(p.cmdPasteWMP);
    EXPECT_EQ(p.txtDisplayNEditWMP->toPlainText(), "a.example/x.zip\nb.example/y.zip");
    // Label texts are compared exactly, including the double blank in "web  links".
    EXPECT_EQ(
        p.lblZeroWMP->text(),
        "Prepare the web  links, copy and paste them from clipboard. These links can be with or without "
        "prefix http:// or https://. Scanning for old FLS type 1 uses force-error mode.");
    EXPECT_EQ(p.chkFLStype1->text(), "old FLS type 1, less powerful");
    EXPECT_EQ(p.chkEditWMP->text(), "can edit");
}

TEST_F(ClipboardPanelTest, AnEmptyBoxBeepsAndWritesNothing) {
    // With nothing pasted, the scan beeps once, does not even create the work folder, and stays on
    // panel 2.
    Click(Panel().cmdScanWMP);
    EXPECT_EQ(host.Count("beep"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("work")));
    EXPECT_TRUE(form.fraWMP->isVisible());
    EXPECT_EQ(form.ShownPanel(), 2);
}

// Blank lines are no links: the panel says so and stays, with nothing written or scanned.
TEST_F(ClipboardPanelTest, OnlyBlankLinesStayOnThePanelWithItsMessage) {
    host.QueueClipboard("\n  \n\t\r\n");
    // The pasted text holds only blanks and line ends, so nothing is left after trimming.
    Click(Panel().cmdPasteWMP);
    Click(Panel().cmdScanWMP);
    EXPECT_EQ(Panel().lblStatusWMP->text(), "No links!");
    EXPECT_EQ(host.Count("beep"), 1);
    EXPECT_TRUE(form.fraWMP->isVisible());
    EXPECT_FALSE(form.fraWMS->isVisible());
    EXPECT_EQ(form.fraWMS->lblStatusWMS->text(), "");
    EXPECT_FALSE(std::filesystem::exists(ClipboardFile()));
    EXPECT_EQ(form.ShownPanel(), 2);
}

TEST_F(ClipboardPanelTest, AFileThatCannotBeWrittenShowsErrorAndStartsNoScan) {
    // A folder at the clipboard file's path makes the write fail, as in the prepare test above.
    std::filesystem::create_directories(ClipboardFile() + "/inside");
    host.QueueClipboard("a.example/x.zip");
    Click(Panel().cmdPasteWMP);
    Click(Panel().cmdScanWMP);
    EXPECT_EQ(Panel().lblStatusWMP->text(), "Error!");
    EXPECT_TRUE(form.fraWMP->isVisible());
    EXPECT_FALSE(form.fraWMS->isVisible());
    // The web scan panel is neither shown nor given a status.
    EXPECT_EQ(form.fraWMS->lblStatusWMS->text(), "");
}

TEST_F(ClipboardPanelTest, ScanTheLinksOfType1OnTheWebScanPanel) {
    server.Script("/a.zip", HttpReply::Ok("application/zip", std::string(2048, 'z')));
    server.Script("/p.html", HttpReply::Ok("text/html", "<p>hello</p>"));
    // HostPath gives the address without a scheme, so the queued text can add its own prefixes in
    // mixed letter case.
    const std::string zip = server.HostPath("/a.zip");
    const std::string page = server.HostPath("/p.html");
    host.QueueClipboard("  HTTP://" + zip + "  \n\n#mine\nhttps://" + page + "\n");
    ClipboardPanel& p = Panel();
    Click(p.cmdPasteWMP);
    // Checking type 1 selects the headerless format and force-error mode.
    QTest::mouseClick(p.chkFLStype1, Qt::LeftButton);

    Click(p.cmdScanWMP);
    // The scan runs through the event loop, so events are pumped until no operation is marked
    // running.
    ASSERT_TRUE(RunEventsUntil([&] { return form.State().running == RunningOperation::None; }));

    EXPECT_FALSE(form.fraWMP->isVisible());
    EXPECT_TRUE(form.fraWMS->isVisible());
    EXPECT_EQ(form.fraWMS->lblStatusWMS->text(), "Done.");
    EXPECT_EQ(form.State().FlsPath, ClipboardFile());
    // Force-error mode for type 1; the announced size copied into the "new" column as well.
    EXPECT_EQ(TempDir::Read(ClipboardFile()),
              WebRow(zip, "2048", "2048") + WebRow("#mine", "0", "0") + WebRow(page, "FORCED-ERROR", "0"));
    EXPECT_EQ(form.fraWMS->lblDiffsWMS->text(), " n/a");
    // Both counts are out of three rows, with the comment line counted among them.
    EXPECT_EQ(form.fraWMS->lblForcedErrorsWMS->text(), " 1/3");
    EXPECT_EQ(form.fraWMS->lblAppsWMS->text(), " 1/3");
    // ShownPanel reports 0 after the scan, where it reported 2 before it.
    EXPECT_EQ(form.ShownPanel(), 0);
    // The box keeps the line end the scan added after the last link.
    EXPECT_EQ(p.txtDisplayNEditWMP->toPlainText().toStdString(),
              "  HTTP://" + zip + "  \n\n#mine\nhttps://" + page + "\n\n");
    EXPECT_TRUE(form.fraWMS->cmdLogWMS->isEnabled());
}

// Type 4: a deleted download is a link error, as type 1 reports it, never the size of the
// server's error page.
TEST_F(ClipboardPanelTest, ABrokenLinkOfType4ShowsAsError) {
    server.Script("/a.zip", HttpReply::Ok("application/zip", std::string(2048, 'z')));
    // The 404 carries an HTML type and an announced length, so a size could wrongly be taken from
    // the error page.
    server.Script("/gone.zip", HttpReply::Make(404, {"Content-Type: text/html", "Content-Length: 153"}));
    // Url gives the full address with its scheme, which type 4 keeps in the file.
    const std::string zip = server.Url("/a.zip");
    const std::string gone = server.Url("/gone.zip");
    host.QueueClipboard(zip + "\n" + gone + "\n");
    Click(Panel().cmdPasteWMP);

    Click(Panel().cmdScanWMP);
    ASSERT_TRUE(RunEventsUntil([&] { return form.State().running == RunningOperation::None; }));

    EXPECT_EQ(form.fraWMS->lblStatusWMS->text(), "Done.");
    EXPECT_EQ(TempDir::Read(ClipboardFile()),
              Header(4) + WebRow(zip, "2048", "2048") + WebRow(gone, "ERROR", "ERROR"));
    EXPECT_EQ(form.fraWMS->lblErrorsWMS->text(), " 1/2");
}

TEST_F(ClipboardPanelTest, AnotherOperationRunningRefusesTheScan) {
    host.QueueClipboard("a.example/x.zip");
    Click(Panel().cmdPasteWMP);
    // The running flag is set by hand to another operation and reset right after the click, so the
    // click sees only the refusal.
    form.State().running = RunningOperation::LocalScan;
    Click(Panel().cmdScanWMP);
    form.State().running = RunningOperation::None;
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"You have to stop the previous action before that."});
    EXPECT_FALSE(std::filesystem::exists(ClipboardFile()));
}

}  // namespace
