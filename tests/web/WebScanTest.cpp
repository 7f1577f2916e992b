/*
 * Tests the web scan engine without the window: the label helpers that turn row progress into the
 * panel's strings, and whole WebScan runs over FLS lists served by a scripted local HTTP server, a
 * local TLS server and a closed port. The WebScanTest fixture points the state at the list and
 * sets the requests in flight and a 2 s time-out before each run; helpers build URLs whose HEAD
 * answer carries a chosen length. Each test checks what a run leaves behind: the rewritten list,
 * the log, the observer's messages, statuses, labels and progress numbers, and the result's
 * outcome and error. One test wraps the real probe to record the order rows finish in, and
 * compares runs with one and eight requests in flight.
 */
#include <sys/stat.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "base/Gcc12Restrict.h"
#include "fls/FlsFile.h"
#include "fls/ScanEnding.h"
#include "support/ForeignListLock.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WebScanRun.h"
#include "web/WebLabels.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows of a test list against the scripted server and a closed port.
struct WebScanTest : WebScanEngineTest {
    // Both list paths point at the list, as they do after Main has loaded and checked it; the 2 s
    // time-out bounds rows whose servers never answer.
    WebScanResult Run(const std::string& fls, int jobs = 8) {
        state.FlsPath = fls;
        state.CheckedFlsPath = fls;
        WebProbeSettings settings;
        settings.jobs = jobs;
        settings.timeoutMs = 2000;
        scan.SetProbeSettings(settings);
        return RunWebScan(scan, {fls});
    }
    std::string Log() const { return TempDir::Read(state.LastScanLogPath()); }
    // Nothing listens on ClosedPort(), so a row with this URL fails to connect and is recorded as
    // ERROR.
    std::string Dead(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(ClosedPort()) + path;
    }
    // The trailing CRLF matches the blank line that follows these messages in the panel's display.
    std::string Loaded(const std::string& fls) const { return "File " + fls + " has been loaded.\r\n"; }
    std::string Created(int records) const {
        return "Created log file: " + state.LastScanLogPath() + " with " + std::to_string(records) +
               " records.\r\n";
    }
    // The server answers HEAD /name with a Content-Length of size bytes, after delayMs.
    std::string Sized(const std::string& name, int size, const std::string& type = "application/zip",
                      int delayMs = 0) {
        // A body of size bytes makes the scripted server report that many bytes as the length;
        // delayMs holds the answer back.
        HttpReply reply = HttpReply::Ok(type, std::string(static_cast<std::size_t>(size), 'x'));
        reply.delay = std::chrono::milliseconds(delayMs);
        server.Script("/" + name, reply);
        return server.Url("/" + name);
    }
};

// The folder label runs up to and including the last slash, the file label is the rest; port 0 is
// left out, a bare "/" leaves the file label as a lone space, and a type 1 item with no slash has
// no folder at all.
TEST(WebLabelsTest, UrlLabelsSplitAtTheLastSlash) {
    struct Case {
        UrlLabels got;
        std::string folder, file;
    };
    const Case cases[] = {
        {Type4UrlLabels("https://", "www.example.org", 0, "/dir/sub/a.zip"),
         " https:// www.example.org/dir/sub/", " a.zip"},
        {Type4UrlLabels("http://", "h", 8080, "/a.zip"), " http:// h:8080/", " a.zip"},
        {Type4UrlLabels("http://", "h", 0, "/"), " http:// h/", " "},
        {Type1UrlLabels("host/dir/page.htm"), " host/dir/", " page.htm"},
        {Type1UrlLabels("host"), "", " host"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.folder, c.folder);
        EXPECT_EQ(c.got.file, c.file);
    }
}

// Worked counts {1, 8, 1, 2, 3, 4, 5, 6}: 1 row finished of 8; 1 error, 2 different, 3 unknown, 4
// applications and 5 forced errors, each shown over the 1 finished row; 6 repeated tries shown
// alone.
TEST(WebLabelsTest, CountersPercentAndBar) {
    const WebScanLabels idle = IdleWebLabels();
    EXPECT_EQ(idle.url.folder, "<URL - Folder>");
    EXPECT_EQ(idle.url.file, "<URL - File>");
    EXPECT_EQ(idle.scanned, " n/a");
    EXPECT_EQ(idle.repeated, " n/a");
    EXPECT_EQ(idle.percent, "0%");
    EXPECT_EQ(idle.barTwips, 0);

    WebRowProgress progress;
    progress.counts = {1, 8, 1, 2, 3, 4, 5, 6};
    progress.percent = 12;
    progress.url = {" a/", " b"};
    // Type 4: no Applications, no Forced errors, whatever the options.
    progress.flsType = 4;
    progress.forcedErrors = true;
    WebScanLabels type4 = FinishedRowLabels(progress);
    EXPECT_EQ(type4.scanned, " 1/8");
    EXPECT_EQ(type4.errors, " 1/1");
    EXPECT_EQ(type4.diffs, " 2/1");
    EXPECT_EQ(type4.unknown, " 3/1");
    EXPECT_EQ(type4.apps, " n/a");
    EXPECT_EQ(type4.forced, " n/a");
    EXPECT_EQ(type4.repeated, " 6");
    EXPECT_EQ(type4.percent, "12%");
    // The bar is 15 twips per percent plus 15: 12% gives 195.
    EXPECT_EQ(type4.barTwips, 15 * 12 + 15);
    EXPECT_EQ(type4.url.folder, " a/");

    progress.counts.finishedRows = 3;
    progress.percent = 38;
    // Type 1 shows Applications over the 3 finished rows; Forced errors only when the option is
    // on.
    progress.flsType = 1;
    progress.forcedErrors = false;
    WebScanLabels type1 = FinishedRowLabels(progress);
    EXPECT_EQ(type1.percent, "38%");
    EXPECT_EQ(type1.barTwips, 15 * 38 + 15);
    EXPECT_EQ(type1.apps, " 4/3");
    EXPECT_EQ(type1.forced, " n/a");
    progress.forcedErrors = true;
    EXPECT_EQ(FinishedRowLabels(progress).forced, " 5/3");
    // A clipboard scan shows forced errors and no different sizes.
    progress.forcedErrors = false;
    // The clipboard flag alone brings Forced errors back and hides Different filesizes.
    progress.clipboardScan = true;
    WebScanLabels clipboard = FinishedRowLabels(progress);
    EXPECT_EQ(clipboard.forced, " 5/3");
    EXPECT_EQ(clipboard.diffs, " n/a");
}

// Rows cover each case: an unchanged size, a grown size, an answer without a length, a closed
// port, and two comment rows.
TEST_F(WebScanTest, Type4ScanRecordsLogsAndRewritesWithCommentRowsInPlace) {
    const std::string same = Sized("same.zip", 100);
    const std::string grown = Sized("grown.zip", 200);
    // An answer without a length: size 0, an unknown size.
    server.Script("/gone.zip", HttpReply::Make(200, {"Content-Type: application/zip"}));
    const std::string gone = server.Url("/gone.zip");
    const std::string dead = Dead("/dead.zip");
    const std::string fls =
        dir.Write("list.fls", Header(4) + WebRow("#first", "c1", "c2") + WebRow(same, "100", "90") +
                                  WebRow(grown, "150", "150") + WebRow("#middle", "m1", "m2") +
                                  WebRow(gone, "30", "30") + WebRow(dead, "40", "40"));

    const WebScanResult result = Run(fls);

    EXPECT_EQ(result.outcome, ScanOutcome::Done);
    // For each data row, the old column takes the row's previous new value and the new column the
    // fresh size; comment rows are written back unchanged.
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow("#first", "c1", "c2") + WebRow(same, "100", "100") +
                                      WebRow(grown, "200", "150") + WebRow("#middle", "m1", "m2") +
                                      WebRow(gone, "0", "30") + WebRow(dead, "ERROR", "40"));
    // Log rows in row order; the error row once; comment rows never.
    EXPECT_EQ(Log(), WebLogHead(1, 3, 1, 6) + WebRow(grown, "200", "150") + WebRow(gone, "0", "30") +
                         WebRow(dead, "ERROR", "40"));
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{kLinkErrorHints[0], kLinkErrorHints[1],
                                        std::string(kLinkErrorHints[2]) + "\r\n", Loaded(fls), Created(3),
                                        "Output file " + fls + " has been changed!"}));
    EXPECT_EQ(observer.statuses, (std::vector<std::string>{"Scanning...", "Done."}));
    EXPECT_EQ(observer.running, (std::vector<bool>{true, false}));

    // Seven labels: the idle set, then one for each of the six rows, comment rows included.
    ASSERT_EQ(observer.labels.size(), 7u);  // idle, then one per row
    EXPECT_EQ(observer.Scanned(),
              (std::vector<std::string>{" n/a", " 1/6", " 2/6", " 3/6", " 4/6", " 5/6", " 6/6"}));
    // The comment row in the middle shows the URL of the row before it.
    EXPECT_EQ(observer.labels[4].url.folder, observer.labels[3].url.folder);
    EXPECT_EQ(observer.labels[4].url.file, " grown.zip");
    const WebScanLabels& last = observer.labels.back();
    EXPECT_EQ(last.url.folder, " http:// 127.0.0.1:" + dead.substr(17, dead.find('/', 17) - 17) + "/");
    EXPECT_EQ(last.url.file, " dead.zip");
    EXPECT_EQ(last.errors, " 1/6");
    EXPECT_EQ(last.diffs, " 3/6");
    EXPECT_EQ(last.unknown, " 1/6");
    EXPECT_EQ(last.apps, " n/a");
    EXPECT_EQ(last.forced, " n/a");
    EXPECT_EQ(last.repeated, " 0");
    EXPECT_EQ(last.percent, "100%");
    EXPECT_EQ(last.barTwips, 1515);
    EXPECT_EQ(observer.labels[2].percent, "33%");
    // The engine hands out numbers; the labels above are made from them.
    std::vector<int> percents;
    for (const WebRowProgress& p : observer.progress)
        percents.push_back(p.percent);
    // Each percent is finished rows over six, rounded: 1/6 is 16.7 and shows 17.
    EXPECT_EQ(percents, (std::vector<int>{17, 33, 50, 67, 83, 100}));
    EXPECT_EQ(observer.progress.back().counts.errorCount, 1);
    EXPECT_EQ(observer.progress.back().counts.rows, 6);
}

// Another process writing the list: nothing is asked of the servers, nothing written, and the
// box names the process; a check, which writes no list, goes on; once it is free the scan saves
// and lets the list go.
TEST_F(WebScanTest, AListAnotherProcessHoldsIsNotScannedToBeRewritten) {
    const std::string grown = Sized("grown.zip", 200);
    const std::string fls = dir.Write("list.fls", Header(4) + WebRow(grown, "150", "150"));
    // A previous log, to prove the refused scan leaves it alone.
    const std::string log = dir.Write("work/Dovrex_lastscan.log", "previous log");
    ForeignListLock holder(fls);
    ASSERT_GT(holder.Pid(), 0);
    const std::string inUse = fls + " is in use by process " + std::to_string(holder.Pid());

    WebScanResult result = Run(fls);
    EXPECT_EQ(result.outcome, ScanOutcome::Error);
    EXPECT_EQ(result.error, ScanError::ListInUse);
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{
                  inUse + ": another scan or command is writing it. Try again when it has finished."});
    // The observer gets the in-use text and Error!; the host's box adds what the user should do.
    EXPECT_EQ(observer.messages, (std::vector<std::string>{inUse, "Error!"}));
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(grown, "150", "150"));
    EXPECT_EQ(TempDir::Read(log), "previous log");

    // A keepFls run writes no list, so the lock does not stop it.
    WebScanRequest check;
    check.path = fls;
    check.keepFls = true;
    EXPECT_EQ(RunWebScan(scan, check).outcome, ScanOutcome::Done);
    holder.Kill();
    result = Run(fls);
    EXPECT_EQ(result.outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(grown, "200", "150"));
    // After a successful save no lock file is left next to the list.
    EXPECT_FALSE(std::filesystem::exists(fls + ".lock"));
}

TEST_F(WebScanTest, SizesCompareAsTextForCountingAndAsNumbersForTheLog) {
    // 3 GB: beyond 32 bits.
    server.Script("/disk.img",
                  HttpReply::Make(200, {"Content-Length: 3221225472", "Content-Type: application/x-raw"}));
    const std::string url = server.Url("/disk.img");
    // The listed new sizes: equal as text, equal as a number but not as text, and one byte
    // smaller.
    const std::string fls =
        dir.Write("big.fls", Header(4) + WebRow(url, "3221225472", "1") + WebRow(url, "03221225472", "1") +
                                 WebRow(url, "3221225471", "1"));
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    // "03221225472" differs as text, so it counts, but it is the same size: only the last row is logged.
    EXPECT_EQ(Log(), WebLogHead(0, 2, 0, 3) + WebRow(url, "3221225472", "3221225471"));
}

TEST_F(WebScanTest, SaveDecisionAndItsMessages) {
    const std::string url = Sized("a.zip", 100);
    struct Case {
        std::string rows;        // new, old as in the file
        std::string message;     // the last message
        std::string afterwards;  // the file after the scan
        std::string logged;      // the log's rows
    };
    // Each case is rows as new, old; the message may carry %s, replaced below by the list's path.
    const Case cases[] = {
        // Nothing changed: the file stays as it was, byte for byte.
        {WebRow(url, "100", "100"), kNoChangesMessage, WebRow(url, "100", "100"), ""},
        // The fresh size equals the new one but not the old one read from the file: rewritten.
        {WebRow(url, "100", "90"), "Output file %s has been changed!", WebRow(url, "100", "100"), ""},
        {WebRow(url, "99", "100"), "Output file %s has been changed!", WebRow(url, "100", "99"),
         WebRow(url, "100", "99")},
    };
    for (const Case& c : cases) {
        const std::string fls = dir.Write("save.fls", Header(4) + c.rows);
        struct stat before {};
        // The inode before and after tells a replaced file from an untouched one: a rewrite must
        // give a new inode, a no-change run the same one.
        stat(fls.c_str(), &before);
        observer.messages.clear();
        ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
        std::string expected = c.message;
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, fls);
        EXPECT_EQ(observer.messages.back(), expected);
        EXPECT_EQ(TempDir::Read(fls), Header(4) + c.afterwards);
        struct stat after {};
        stat(fls.c_str(), &after);
        EXPECT_EQ(before.st_ino == after.st_ino, c.message == kNoChangesMessage);
        EXPECT_EQ(Log(), WebLogHead(0, c.logged.empty() ? 0 : 1, 0, 1) + c.logged);
    }
}

// The log itself is used as the list: its row gets the fresh 120 and old 100, its head keeps one
// differing row, and the message is the one for a scanned log.
TEST_F(WebScanTest, ScanningTheLogItselfRewritesOnlyTheLog) {
    const std::string url = Sized("a.zip", 120);
    const std::string log =
        dir.Write("work/Dovrex_lastscan.log", WebLogHead(0, 1, 0, 1) + WebRow(url, "100", "90"));

    ASSERT_EQ(Run(log).outcome, ScanOutcome::Done);
    EXPECT_EQ(observer.messages.back(), kScannedLogMessage);
    EXPECT_EQ(Log(), WebLogHead(0, 1, 0, 1) + WebRow(url, "120", "100"));
}

// The question itself is the scan ending's; here: the link errors counted, and the request
// deciding whether it is asked.
TEST_F(WebScanTest, ManyLinkErrorsAskBeforeSavingWhenTheRequestSaysSo) {
    // Three dead rows out of four: 75% link errors, the figure the question carries.
    const std::string live = Sized("live.zip", 5);
    std::string text = Header(4);
    for (int i = 0; i < 4; ++i)
        text += WebRow(i < 3 ? Dead("/d" + std::to_string(i)) : live, "5", "5");
    const std::string fls = dir.Write("errors.fls", text);
    const std::string previousLog = dir.Write("work/Dovrex_lastscan.log", "previous log");
    state.FlsPath = state.CheckedFlsPath = fls;

    // The queued No cancels the save: list and previous log stay as they were.
    host.QueueAnswer(false);
    EXPECT_EQ(RunWebScan(scan, {fls}).outcome, ScanOutcome::Canceled);
    EXPECT_EQ(host.Texts("question"), std::vector<std::string>{ManyLinkErrorsQuestion(75)});
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_EQ(TempDir::Read(previousLog), "previous log");

    // Pasted links are saved however many fail, and keep their own rules (no different sizes).
    observer = WebScanRecorder();
    // The second request field marks pasted links: no question is asked (the count stays 1) and
    // the log still opens with 3 errors from 4.
    EXPECT_EQ(RunWebScan(scan, {fls, true, false}).outcome, ScanOutcome::Done);
    EXPECT_EQ(host.Count("question"), 1);
    EXPECT_TRUE(Log().starts_with(Header(4) + Q({"#Link errors:3 from 4", "#", "#"})));
    EXPECT_EQ(observer.labels.back().diffs, " n/a");
}

TEST_F(WebScanTest, StopEndsTheScanAtOnceWithItsRowsInFlight) {
    struct Case {
        int jobs;
        std::vector<int> heldRows;  // their servers never answer (within the scan's time-outs)
        std::string pressAfter;     // Stop is pressed 100 ms after these labels ("" at the start)
    };
    // Each case: requests in flight, rows whose servers never answer, and the labels after which
    // Stop is pressed.
    const Case cases[] = {
        {1, {0}, ""},      // rows left to hand out
        {1, {2}, " 2/3"},  // during the last row
        {2, {0, 1}, ""},   // row 2 not handed out yet
        {8, {1}, ""},      // every row handed out, rows 0 and 2 finished: row 1 is not waited for
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        std::string text = Header(4);
        for (int i = 0; i < 3; ++i) {
            const bool held = std::find(c.heldRows.begin(), c.heldRows.end(), i) != c.heldRows.end();
            // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
            DOVREX_GCC12_RESTRICT_OFF
            const std::string name = "/r" + std::to_string(i) + ".zip";
            DOVREX_GCC12_RESTRICT_ON
            HttpReply reply =
                HttpReply::Ok("application/zip", std::string(static_cast<std::size_t>(10 + i), 'x'));
            if (held)
                reply.mode = HttpReply::Mode::NeverAnswer;
            server.Script(name, reply);
            text += WebRow(server.Url(name), "1", "1");
        }
        const std::string fls = dir.Write("stop.fls", text);
        const std::string previousLog = dir.Write("work/Dovrex_lastscan.log", "previous log");
        observer = WebScanRecorder();
        // Set when the timer calls Stop, so the time from the press to the end of the run can be
        // measured.
        Clock::time_point pressed = Clock::time_point::max();
        auto press = [this, &pressed] {
            // Stop comes 100 ms after its trigger, from the event loop, not from inside the
            // observer's call.
            QTimer::singleShot(100, [this, &pressed] {
                pressed = Clock::now();
                scan.Stop();
            });
        };
        // With no trigger labels, the timer is armed before the run and fires once the run's loop
        // turns.
        if (c.pressAfter.empty())
            press();
        observer.onLabels = [&](const WebScanLabels& l) {
            if (l.scanned == c.pressAfter)
                press();
        };

        EXPECT_EQ(Run(fls, c.jobs).outcome, ScanOutcome::Stopped);
        // Not the 2 s receive time-out of the held rows.
        EXPECT_LT(Clock::now() - pressed, std::chrono::milliseconds(1500));
        // A stopped run writes neither the list nor the log.
        EXPECT_EQ(TempDir::Read(fls), text);
        EXPECT_EQ(TempDir::Read(previousLog), "previous log");
        EXPECT_EQ(observer.statuses, (std::vector<std::string>{"Scanning...", "Stopped."}));
        EXPECT_EQ(observer.messages.back(), "Stopped.");
        EXPECT_EQ(state.table.OldSize[2], "undefined");
    }
    // The held requests were dropped, not left to their servers.
    RunEventsUntil([this] { return server.ClientsGone() >= 5; }, std::chrono::seconds(2));
    EXPECT_EQ(server.ClientsGone(), 5);
}

// Records the order in which the real probe finishes rows.
std::vector<int> g_finishOrder;
// Wraps a real row probe, forwarding every call unchanged except the row-finished event, which
// also records the row's number.
class OrderRecordingProbe : public WebRowProbe {
public:
    explicit OrderRecordingProbe(std::unique_ptr<WebRowProbe> inner) : m_inner(std::move(inner)) {}
    void SetEvents(WebProbeEvents events) override {
        auto rowFinished = std::move(events.rowFinished);
        events.rowFinished = [rowFinished](WebRowOutcome outcome) {
            // Recorded before forwarding, so the list shows the order the probe finishes rows in,
            // not the order the scan records them.
            g_finishOrder.push_back(outcome.row);
            rowFinished(std::move(outcome));
        };
        m_inner->SetEvents(std::move(events));
    }
    bool CanStart() const override { return m_inner->CanStart(); }
    void Start(const WebRowRequest& request) override { m_inner->Start(request); }
    int InFlight() const override { return m_inner->InFlight(); }
    void AbandonAll() override { m_inner->AbandonAll(); }
    bool RecordsInRowOrder() const override { return m_inner->RecordsInRowOrder(); }

private:
    std::unique_ptr<WebRowProbe> m_inner;
};

TEST_F(WebScanTest, EightInFlightGiveTheOutputsOfOneAtATime) {
    WebScan recorded(state, host, observer, [](int type, const WebProbeSettings& settings) {
        return std::make_unique<OrderRecordingProbe>(MakeWebRowProbe(type, settings));
    });
    std::string text = Header(4);
    for (int i = 0; i < 16; ++i) {
        // Slow rows early in the list, so that later rows finish first.
        const int delay = i % 5 == 0 ? 250 : 0;
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        const std::string url = i % 7 == 3 ? Dead("/x" + std::to_string(i))
                                           : Sized("f" + std::to_string(i), i * 11, "text/plain", delay);
        DOVREX_GCC12_RESTRICT_ON
        text += i == 9 ? WebRow("#note", "n", "o") : WebRow(url, std::to_string(i * 10), "7");
    }
    const std::string fls = dir.Write("order.fls", text);

    struct Run {
        std::string fls, log;
        std::vector<std::string> messages, scanned, urls;
        std::vector<int> finishOrder;
    };
    // Each run starts from the same list text and a fresh observer and order record, so the two
    // runs can be compared field by field.
    auto runWith = [&](int jobs) {
        dir.Write("order.fls", text);
        observer = WebScanRecorder();
        g_finishOrder.clear();
        state.FlsPath = state.CheckedFlsPath = fls;
        WebProbeSettings settings;
        settings.jobs = jobs;
        recorded.SetProbeSettings(settings);
        EXPECT_EQ(RunWebScan(recorded, {fls}).outcome, ScanOutcome::Done);
        Run r{TempDir::Read(fls), Log(), observer.messages, observer.Scanned(), {}, g_finishOrder};
        for (const WebScanLabels& l : observer.labels)
            r.urls.push_back(l.url.folder + l.url.file + l.errors + l.diffs + l.unknown);
        return r;
    };
    const Run one = runWith(1);
    const Run eight = runWith(8);

    // One in flight finishes rows in order; eight finish out of order, yet the list, log, messages
    // and labels must be identical.
    EXPECT_TRUE(std::is_sorted(one.finishOrder.begin(), one.finishOrder.end()));
    EXPECT_FALSE(std::is_sorted(eight.finishOrder.begin(), eight.finishOrder.end()));
    EXPECT_EQ(eight.fls, one.fls);
    EXPECT_EQ(eight.log, one.log);
    EXPECT_EQ(eight.messages, one.messages);
    EXPECT_EQ(eight.scanned, one.scanned);
    EXPECT_EQ(eight.urls, one.urls);
    // Proves the runs did rewrite the list, so the equal outputs are not two untouched files.
    EXPECT_NE(one.fls, text);
}

TEST_F(WebScanTest, TextSizeOptionIsReadAfreshForEveryRow) {
    const std::string first = Sized("a.htm", 10, "text/html");
    const std::string second = Sized("b.htm", 12, "text/html");
    const std::string fls =
        dir.Write("text.fls", Header(4) + WebRow(first, "1", "1") + WebRow(second, "1", "1"));
    // HideTextSizes is turned on after the first row, so only the second text/html row is recorded
    // as 0.
    observer.onLabels = [this](const WebScanLabels& l) {
        if (l.scanned == " 1/2")
            state.WebOptions.HideTextSizes = true;
    };
    ASSERT_EQ(Run(fls, 1).outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(first, "10", "1") + WebRow(second, "0", "1"));
}

TEST_F(WebScanTest, ASchemeInCapitalsIsSpokenAndShownAsItsSchemeAndUnreadableRowsNameTheirCause) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("site/a.zip", std::string(1234, 'a'));
    state.WebOptions.AcceptAnyCertificate = true;
    // Plain HTTP to the TLS port would get nginx's 400: the size says TLS was spoken.
    const std::string item = "HTTPS://carol:Top#Sec@" + nginx.TlsHostPath("/site/a.zip#part");
    // A port beyond 65535 makes the URL unreadable, so its row is ERROR with that cause.
    const std::string unreadable = "Http://dave:Pw@127.0.0.1:99999/a.zip";
    const std::string good = Sized("a.zip", 7);
    const std::string text = Header(4) + WebRow(item, "1", "1") + WebRow(unreadable, "5", "5") +
                             WebRow(good, "7", "7") + WebRow(good, "7", "7");
    const std::string fls = dir.Write("caps.fls", text);

    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(item, "1234", "1") + WebRow(unreadable, "ERROR", "5") +
                                      WebRow(good, "7", "7") + WebRow(good, "7", "7"));
    ASSERT_EQ(observer.linkErrors.size(), 1u);
    EXPECT_EQ(LinkFaultText(observer.linkErrors[0].second), "URL cannot be read");
    // The window's labels: the scheme as the parser read it, the password masked.
    EXPECT_EQ(observer.progress.at(0).url.folder + observer.progress.at(0).url.file,
              " https:// carol:***@127.0.0.1:" + std::to_string(nginx.TlsPort()) + "/site/ a.zip");
    for (const WebRowProgress& p : observer.progress)
        EXPECT_EQ((p.url.folder + p.url.file).find("Pw"), std::string::npos);
}

// First with certificates checked: the self-signed TLS row and the 404 are both link errors; then
// with any certificate accepted only the 404 remains.
TEST_F(WebScanTest, UntrustedCertificatesAreLinkErrorsUnlessTheOptionAcceptsAny) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("site/a.zip", std::string(1234, 'a'));
    // A user part goes to a checked server only; the labels never show its password.
    const std::string item = "https://user:secret@" + nginx.TlsHostPath("/site/a.zip");
    const std::string missing = server.Url("/none");  // a 404
    const std::string good = Sized("a.zip", 7);       // enough rows measured that the save asks nothing
    const std::string text = Header(4) + WebRow(item, "1234", "1234") + WebRow(missing, "5", "5") +
                             WebRow(good, "7", "7") + WebRow(good, "7", "7");
    const std::string fls = dir.Write("tls.fls", text);

    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    const std::string goodRows = WebRow(good, "7", "7") + WebRow(good, "7", "7");
    EXPECT_EQ(TempDir::Read(fls),
              Header(4) + WebRow(item, "ERROR", "1234") + WebRow(missing, "ERROR", "5") + goodRows);
    ASSERT_EQ(observer.linkErrors.size(), 2u);
    EXPECT_EQ(observer.linkErrors[0].first, item);
    EXPECT_EQ(LinkFaultText(observer.linkErrors[0].second), "certificate not trusted");
    EXPECT_EQ(LinkFaultText(observer.linkErrors[1].second), "HTTP status 404");
    const UrlLabels& shown = observer.progress.at(0).url;
    EXPECT_EQ(shown.folder + shown.file,
              " https:// user:***@127.0.0.1:" + std::to_string(nginx.TlsPort()) + "/site/ a.zip");

    state.WebOptions.AcceptAnyCertificate = true;  // the Options panel's "accept any certificate"
    observer.linkErrors.clear();
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    // On the second run the old column takes the first run's new values, ERROR included.
    EXPECT_EQ(TempDir::Read(fls),
              Header(4) + WebRow(item, "1234", "ERROR") + WebRow(missing, "ERROR", "ERROR") + goodRows);
    ASSERT_EQ(observer.linkErrors.size(), 1u);
    EXPECT_EQ(observer.linkErrors[0].first, missing);
}

TEST_F(WebScanTest, FilesItCannotScanEndWithAMessageAndTheirCause) {
    struct Case {
        std::string name, text, message;
        ScanError error;
        std::string cause;  // shown on the line before the message
    };
    // An empty path, a missing file, a header with no rows, a type 2 list and a row with too few
    // fields; a cause, when there is one, comes as its own message before the final one.
    const Case cases[] = {
        {"", "", "Error!", ScanError::NoFile, ""},
        {"missing.fls", "", "Error!", ScanError::Unreadable, "no such file or folder"},
        {"empty.fls", Header(4), "No data in file!", ScanError::NoData, ""},
        {"local.fls", Header(2) + Q({"/a", "1", "1", "X", "X"}), "Wrong type!", ScanError::WrongType, ""},
        {"malformed.fls", Header(4) + WebRow("http://h/a", "1", "1") + Q({"http://h/b", "1"}), "Error!",
         ScanError::Unreadable, "not an FLS file: line 3 has 2 fields, type 4 rows have 3"},
    };
    for (const Case& c : cases) {
        // A case with no text gets a path to a file that is never created.
        const std::string path =
            c.name.empty() ? std::string() : (c.text.empty() ? dir.File(c.name) : dir.Write(c.name, c.text));
        observer = WebScanRecorder();
        const WebScanResult result = Run(path);
        EXPECT_EQ(result.outcome, ScanOutcome::Error) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        std::vector<std::string> messages{c.message};
        if (!c.cause.empty())
            messages.insert(messages.begin(), "File " + path + ": " + c.cause);
        EXPECT_EQ(observer.messages, messages) << c.name;
        EXPECT_EQ(observer.statuses, std::vector<std::string>{"Error!"}) << c.name;
        // No failure here may leave a log behind.
        EXPECT_FALSE(std::filesystem::exists(state.LastScanLogPath()));
        if (!c.text.empty()) {
            EXPECT_EQ(TempDir::Read(path), c.text);
        }
    }
}

TEST_F(WebScanTest, ALogThatCannotBeWrittenNamesTheSystemsReason) {
    const std::string text = Header(4) + WebRow(Sized("a.zip", 7), "1", "1");
    const std::string fls = dir.Write("list.fls", text);
    // A folder where the log would go.
    std::filesystem::create_directories(state.LastScanLogPath() + "/inside");
    const WebScanResult result = Run(fls);
    EXPECT_EQ(result.error, ScanError::LogNotWritten);
    ASSERT_GE(observer.messages.size(), 2u);
    EXPECT_FALSE(result.problem.empty());
    EXPECT_EQ(observer.messages[observer.messages.size() - 2],
              "Cannot write the log " + state.LastScanLogPath() + ": " + result.problem);
    EXPECT_EQ(observer.messages.back(), "Error!");
    EXPECT_EQ(TempDir::Read(fls), text);
}

TEST_F(WebScanTest, AnotherOperationRunningRefusesTheScan) {
    const std::string fls = dir.Write("list.fls", Header(4) + WebRow(Sized("a", 1), "1", "1"));
    state.running = RunningOperation::LocalScan;
    // Busy refuses at once, before any message is sent.
    EXPECT_EQ(Run(fls).outcome, ScanOutcome::Busy);
    EXPECT_TRUE(observer.messages.empty());
    // Put back to None so the state is left idle for the rest of the test.
    state.running = RunningOperation::None;
}

}  // namespace
