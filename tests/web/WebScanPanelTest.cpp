/*
 * Runs the web scan panel inside the real main window: each test loads an FLS list through the
 * Main panel, starts it with Main's Scan command, and checks the panel's labels, buttons and
 * display text, the lock on the Options panel and Main, and the files left on disk. ScanFromMain
 * is the shared path: it queues the list as the host's next browsed file, waits for Main to load
 * it, starts a 5 ms timer that calls the test's hook once after Stop lights up, then runs the
 * event loop until the state's busy mark is back to None. Rows are served by a scripted local HTTP
 * server and, in some tests, a local TLS server.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "fls/MainCommands.h"
#include "gui/kit/ElidedLabel.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/main/MainPanel.h"
#include "gui/web/WebScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/OptionsPanel.h"
#include "support/EventLoopRun.h"
#include "support/MainLoadWait.h"
#include "support/NginxServer.h"
#include "support/PanelInput.h"
#include "support/ScriptedHttpServer.h"

namespace {
// The web scan panel in the real window, started by the Main panel's Scan command.
class WebScanPanelTest : public ::testing::Test {
protected:
    // The work folder lies inside the temporary directory, so the scan's log (LastScanLogPath) is
    // written there and tests can check whether it exists.
    void SetUp() override {
        ClearProxyEnvironment();
        form.State().WorkFolder = dir.File("work/");
        form.show();
    }
    // Each test must leave the scripted host with nothing outstanding and the state with no
    // operation marked as running.
    void TearDown() override {
        EXPECT_TRUE(host.Drained());
        EXPECT_EQ(form.State().running, RunningOperation::None);
    }

    // Browse to the file on Main, then Run with "Scan"; while the scan runs, during() is called
    // once from the event loop after the Stop button came on. Returns when the scan has ended.
    void ScanFromMain(const std::string& fls, const std::function<void()>& during = {}) {
        // The file is queued before Browse is clicked, because the browse takes its path from the
        // scripted host.
        host.QueueFile(fls);
        Click(form.fraSMS->cmdBrowseSMS);
        ASSERT_TRUE(WaitForMainLoad(*form.fraSMS));
        ASSERT_EQ(Text(form.fraSMS->lblFintegritySMS), "seems OK");
        // With no hook, ran starts true: the timer then never calls anything and the final
        // EXPECT_TRUE(ran) holds.
        bool ran = !during;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // The enabled Stop button is the sign that the scan has started; ran keeps the hook to
            // a single call even though the timer keeps firing.
            if (ran || !p.cmdStopWMS->Enabled())
                return;
            ran = true;
            during();
        });
        probe.start(5);
        // The combo's index is taken straight from the MainCommand value, so the combo's order
        // must match the enum.
        form.fraSMS->ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::Scan));
        Click(form.fraSMS->cmdRunSMS);
        // EXPECT rather than ASSERT, so that a timed-out scan still reports whether the hook ran.
        EXPECT_TRUE(RunEventsUntil([&] { return form.State().running == RunningOperation::None; }));
        EXPECT_TRUE(ran);
    }
    bool MainControlsEnabled() const {
        return form.fraSMS->cmdRunSMS->isEnabled() && form.fraSMS->cmdBrowseSMS->isEnabled();
    }
    std::string Display() const { return p.txtDisplayWMS->toPlainText().toStdString(); }
    // More slow rows than requests in flight, so that rows are left when the scan is cut short.
    std::string SlowList() {
        // Each of the 12 rows answers after 300 ms, so a Stop or close issued as soon as Stop
        // lights up finds rows not yet recorded.
        HttpReply slow = HttpReply::Ok("application/zip", "12345");
        slow.delay = std::chrono::milliseconds(300);
        std::string text = Header(4);
        for (int i = 0; i < 12; ++i) {
            server.Script("/s" + std::to_string(i), slow);
            text += WebRow(server.Url("/s" + std::to_string(i)), "1", "1");
        }
        return text;
    }

    // Order matters: host must exist before form takes its address, and p binds to form's panel
    // only after form is built; members are destroyed in reverse.
    TempDir dir;
    ScriptedHost host;
    FormMain form{&host};
    WebScanPanel& p = *form.fraWMS;
    ScriptedHttpServer server;
};
}  // namespace

// Every label caption and button caption as the panel shows them before any scan, with all three
// buttons disabled.
TEST_F(WebScanPanelTest, ControlsAndCaptionsAtStart) {
    EXPECT_EQ(p.title().toStdString(), "Scan the web site(s) - web mode, FLS types 1 and 4");
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"lblZero1WMS", " Scanned links:"},
        {"lblZero2WMS", " Link errors:"},
        {"lblZero3WMS", " Different filesizes:"},
        {"lblZero4WMS", " Unknown filesizes:"},
        {"lblZero5WMS", " Applications:"},
        {"lblZero6WMS", " Forced errors:"},
        {"lblZero7WMS", " Repeated tries:"},
        {"lblURLWMS", "<URL - Folder>"},
        {"lblFnameWMS", "<URL - File>"},
        {"lblPercNumWMS", "0%"},
        {"lblScannedWMS", " n/a"},
        {"lblRepeatedWMS", " n/a"},
        {"lblStatusWMS", ""},
    };
    for (const auto& [name, caption] : captions) {
        auto* label = p.findChild<QLabel*>(name);
        // ASSERT stops at the first missing label, since the text check below would dereference a
        // null pointer.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(Text(label), caption) << name;
    }
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"cmdStopWMS", "Stop"}, {"cmdOutWMS", "View output"}, {"cmdLogWMS", "View log"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = p.findChild<ctrl_SkinableButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->Caption().toStdString(), caption);
        EXPECT_FALSE(button->Enabled());
    }
    EXPECT_NE(p.findChild<QWidget*>("shpPercentsWMS"), nullptr);
    EXPECT_NE(p.findChild<QWidget*>("lblZeroPercentsWMS"), nullptr);
    EXPECT_TRUE(p.txtDisplayWMS->isReadOnly());
}

// The option is set through the Options panel's checkbox rather than on the state, so the scan
// only measures the TLS row if the checkbox reaches WebOptions.
TEST_F(WebScanPanelTest, AcceptAnyCertificateBoxLetsTheWindowMeasureASelfSignedServer) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("site/a.zip", std::string(300, 'a'));
    const std::string tls = nginx.TlsUrl("/site/a.zip");
    const std::string fls = dir.Write("tls.fls", Header(4) + WebRow(tls, "1", "1"));
    // Unticked at first: the scans check certificates (the engine's tests show the "ERROR").
    EXPECT_FALSE(form.State().WebOptions.AcceptAnyCertificate);
    form.fraOptions->chkCertWMS->click();
    ScanFromMain(fls);
    // The new column takes the 300 bytes served over TLS; the old column takes the file's previous
    // new value, 1.
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(tls, "300", "1"));
}

// A URL longer than the label keeps its start and its end, with "…" in the middle, as Main
// shows long paths; the label's text stays whole.
TEST_F(WebScanPanelTest, ALongUrlIsShortenedInTheMiddle) {
    // Twelve repeats make the text far wider than either label, so both must elide.
    const QString url = " https://downloads.example.org/" + QString("very-long-folder-name/").repeated(12);
    for (QLabel* label : {p.lblURLWMS, p.lblFnameWMS}) {
        auto* elided = dynamic_cast<ElidedLabel*>(label);
        ASSERT_NE(elided, nullptr) << label->objectName().toStdString();
        label->setText(url);
        const QString shown = elided->ShownText();
        // Only the painted text is shortened; text() still returns the whole URL.
        EXPECT_EQ(label->text(), url);
        EXPECT_LT(shown.size(), url.size());
        EXPECT_TRUE(shown.startsWith(" https://downloads.example.org/")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("folder-name/")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        label->setText("short/");
        EXPECT_EQ(elided->ShownText(), "short/");
    }
}

// The slow row keeps the scan alive for 300 ms, long enough for the hook to see the running state;
// the comment row and the local server's 300-byte file (listed as 200) give one different size out
// of three rows.
TEST_F(WebScanPanelTest, ScanFromMainFillsThePanelLocksTheOptionsAndRefreshesMain) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("site/a.zip", std::string(300, 'a'));
    HttpReply slow = HttpReply::Ok("application/zip", std::string(70, 's'));
    slow.delay = std::chrono::milliseconds(300);
    server.Script("/slow.zip", slow);
    const std::string fls =
        dir.Write("site.fls", Header(4) + WebRow(server.Url("/slow.zip"), "70", "70") +
                                  WebRow("#note", "1", "2") + WebRow(nginx.Url("/site/a.zip"), "200", "200"));
    const std::string log = form.State().LastScanLogPath();
    OptionsPanel& options = *form.fraOptions;

    std::vector<bool> during;
    ScanFromMain(fls, [&] {
        // Six flags read while the scan runs: the HTML and forced-errors options, the WSZ option,
        // Main's Run and Browse, Main's ScanFromMain flag, and the busy mark.
        during = {options.chkHTML->isEnabled(),       options.chkForcedErrorsWMS->isEnabled(),
                  options.chkWSZ->isEnabled(),        MainControlsEnabled(),
                  form.fraSMS->Core().ScanFromMain(), form.State().running == RunningOperation::WebScan};
        // Another operation is refused while the scan runs.
        form.ShowActionPanel(4);
    });

    // Only WSZ stays usable during the scan; everything else on Options and Main is locked.
    EXPECT_EQ(during, (std::vector<bool>{false, false, true, false, true, true}));
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"You have to stop the previous action before that."});
    EXPECT_FALSE(p.isHidden());
    EXPECT_EQ(Text(p.lblStatusWMS), "Done.");
    // The comment row counts as a scanned row, hence 3/3 and the other counters over 3.
    EXPECT_EQ(Text(p.lblScannedWMS), " 3/3");
    EXPECT_EQ(Text(p.lblErrorsWMS), " 0/3");
    EXPECT_EQ(Text(p.lblDiffsWMS), " 1/3");
    EXPECT_EQ(Text(p.lblUnknownWMS), " 0/3");
    EXPECT_EQ(Text(p.lblAppsWMS), " n/a");
    EXPECT_EQ(Text(p.lblForcedErrorsWMS), " n/a");
    EXPECT_EQ(Text(p.lblRepeatedWMS), " 0");
    // The URL labels show the last row handed out, the local server's file.
    EXPECT_EQ(Text(p.lblURLWMS), " http:// 127.0.0.1:" + std::to_string(nginx.Port()) + "/site/");
    EXPECT_EQ(Text(p.lblFnameWMS), " a.zip");
    EXPECT_EQ(Text(p.percentsWMS.number), "100%");
    // 1515 is 15 twips per percent plus 15: 15 × 100 + 15.
    EXPECT_EQ(p.percentsWMS.BarTwips(), 1515);
    // The log holds 1 record, the one row whose size changed; the hints, the load, the log and the
    // change messages are separated by blank lines.
    EXPECT_EQ(Display(), std::string(kLinkErrorHints[0]) + "\n" + kLinkErrorHints[1] + "\n" +
                             kLinkErrorHints[2] + "\n\nFile " + fls +
                             " has been loaded.\n\nCreated log file: " + log +
                             " with 1 records.\n\nOutput file " + fls + " has been changed!\n");
    EXPECT_TRUE(options.chkHTML->isEnabled());
    EXPECT_TRUE(options.chkForcedErrorsWMS->isEnabled());
    EXPECT_FALSE(p.cmdStopWMS->Enabled());
    EXPECT_TRUE(MainControlsEnabled());
    EXPECT_FALSE(form.fraSMS->Core().ScanFromMain());
    // Main was refreshed: it describes the rewritten file (one row differs now).
    EXPECT_EQ(Text(form.fraSMS->lblDiffsSMS), "1");

    // Log then output: the host records the viewed paths in click order, and each button goes off
    // once used.
    Click(p.cmdLogWMS);
    Click(p.cmdOutWMS);
    EXPECT_EQ(host.Texts("view"), (std::vector<std::string>{log, fls}));
    EXPECT_FALSE(p.cmdLogWMS->Enabled());
    EXPECT_FALSE(p.cmdOutWMS->Enabled());
    EXPECT_EQ(Text(p.lblStatusWMS), "Done.");

    // A viewer that fails says so in the status too, and the button stays for another try.
    host.FailViewer();
    p.cmdLogWMS->SetEnabled(true);
    Click(p.cmdLogWMS);
    EXPECT_EQ(Text(p.lblStatusWMS), "Error!");
    EXPECT_TRUE(p.cmdLogWMS->Enabled());
}

// Stop mid-scan must leave the list byte for byte as it was and create no log.
TEST_F(WebScanPanelTest, StopEndsTheScanWithoutWritingAndHandsMainBack) {
    const std::string text = SlowList();
    const std::string fls = dir.Write("slow.fls", text);
    // Enabled beforehand so the later check that the scan turned it off means something.
    p.cmdLogWMS->SetEnabled(true);

    ScanFromMain(fls, [&] { Click(p.cmdStopWMS); });

    EXPECT_EQ(Text(p.lblStatusWMS), "Stopped.");
    EXPECT_TRUE(Display().ends_with("Stopped.\n"));
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_FALSE(std::filesystem::exists(form.State().LastScanLogPath()));
}

// Every row is out at once (three rows, eight requests in flight), and one server never answers:
// Stop still ends the scan at once and nothing is saved or asked.
TEST_F(WebScanPanelTest, StopDuringTheLastRowsEndsTheScanToo) {
    // The silent reply holds the middle row open; the two other rows answer at once.
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    server.Script("/silent", silent);
    server.Script("/a.zip", HttpReply::Ok("application/zip", "12345"));
    const std::string text = Header(4) + WebRow(server.Url("/a.zip"), "1", "1") +
                             WebRow(server.Url("/silent"), "1", "1") + WebRow(server.Url("/a.zip"), "1", "1");
    const std::string fls = dir.Write("last.fls", text);
    p.cmdLogWMS->SetEnabled(true);

    const auto start = std::chrono::steady_clock::now();
    ScanFromMain(fls, [&] {
        // Stop is pressed only once all three requests have reached the server, so every row is
        // already in flight.
        RunEventsUntil([&] { return server.RequestLines().size() == 3; }, std::chrono::seconds(5));
        Click(p.cmdStopWMS);
    });
    // Not the 30 s the silent server would take to time out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Still three: Stop sent no further request.
    EXPECT_EQ(server.RequestLines().size(), 3u);
    EXPECT_TRUE(Display().ends_with("Stopped.\n"));
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_FALSE(std::filesystem::exists(form.State().LastScanLogPath()));
    EXPECT_FALSE(p.cmdStopWMS->Enabled());
    EXPECT_FALSE(p.cmdLogWMS->Enabled());
    EXPECT_FALSE(p.cmdOutWMS->Enabled());
    EXPECT_TRUE(form.fraOptions->chkHTML->isEnabled());
    EXPECT_TRUE(MainControlsEnabled());
    EXPECT_FALSE(form.fraSMS->Core().ScanFromMain());
}

// Closing the main window acts as Stop: the status reads Stopped., the list is untouched and no
// log is written.
TEST_F(WebScanPanelTest, ClosingTheWindowDuringAScanWritesNothing) {
    const std::string text = SlowList();
    const std::string fls = dir.Write("slow.fls", text);

    ScanFromMain(fls, [&] { form.close(); });

    EXPECT_EQ(Text(p.lblStatusWMS), "Stopped.");
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_FALSE(std::filesystem::exists(form.State().LastScanLogPath()));
}
