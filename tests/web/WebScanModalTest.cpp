#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "gui/kit/frmXPbox.h"
#include "gui/window/WindowHost.h"
#include "support/WebScanRun.h"

// The web scan under the window's own message boxes: a box's loop must not hold the scan up, and
// the scan's own question waits for the box the user is looking at.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Looks at the modal box on top every few milliseconds and lets the test decide what to do with
// it; it also counts how many of the program's boxes are open at that moment.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void(frmXPbox*, int openBoxes)> look) : m_look(std::move(look)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<frmXPbox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            int open = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                open += qobject_cast<frmXPbox*>(w) != nullptr && w->isVisible() ? 1 : 0;
            m_look(box, open);
        });
        m_timer.start(5);
    }

private:
    std::function<void(frmXPbox*, int)> m_look;
    QTimer m_timer;
};

std::string Prompt(const frmXPbox* box) {
    return box->findChild<QLabel*>("lbl_Prompt")->text().simplified().toStdString();
}

// Closes a box as a user would, with Enter on its focused button.
void PressEnter(frmXPbox* box) {
    QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Return);
}

// Opens a box as a user would, from the event loop once the scan has handed out its first rows
// (never from inside the scan's own calls).
struct BoxOpener : WebScanRecorder {
    std::function<void()> open;
    void OnStatus(const std::string& status) override {
        WebScanRecorder::OnStatus(status);
        if (status == "Scanning..." && open)
            QTimer::singleShot(0, open);
    }
};

struct WebScanModalTest : ::testing::Test {
    void SetUp() override {
        ClearProxyEnvironment();
        state.WorkFolder = dir.File("work/");
    }
    void TearDown() override { EXPECT_EQ(state.running, RunningOperation::None); }

    std::string Start(const std::string& text, int jobs) {
        const std::string fls = dir.Write("list.fls", text);
        state.FlsPath = state.CheckedFlsPath = fls;
        WebProbeSettings settings;
        settings.jobs = jobs;
        settings.timeoutMs = 2000;
        scan.SetProbeSettings(settings);
        return fls;
    }

    TempDir dir;
    AppState state;
    QWidget owner;
    WindowHost host{&owner};
    BoxOpener observer;
    ScriptedHttpServer server;
    WebScan scan{state, host, observer};
};

TEST_F(WebScanModalTest, TheServerKeepsGettingRequestsWhileAMessageBoxIsOpen) {
    // Rows slow enough that the scan outlasts the box: two at a time, 60 ms each.
    HttpReply slow = HttpReply::Ok("application/zip", "12345");
    slow.delay = 60ms;
    std::string text = Header(4);
    constexpr int kRows = 40;
    for (int i = 0; i < kRows; ++i) {
        server.Script("/r" + std::to_string(i), slow);
        text += WebRow(server.Url("/r" + std::to_string(i)), "5", "5");
    }
    const std::string fls = Start(text, 2);

    // The box opens once the scan has started and stays until it has seen ten more requests
    // reach the server, or three seconds have passed.
    constexpr std::size_t kWanted = 10;
    bool boxShown = false;
    std::size_t requestsAtOpen = 0;
    std::size_t requestsWhileOpen = 0;
    std::string scannedAtOpen;
    std::string scannedAtClose;
    Clock::time_point openedAt;
    BoxWatcher watcher([&](frmXPbox* box, int) {
        if (!boxShown) {
            boxShown = true;
            openedAt = Clock::now();
            requestsAtOpen = server.Requests().size();
            scannedAtOpen = observer.labels.back().scanned;
        }
        requestsWhileOpen = server.Requests().size() - requestsAtOpen;
        if (requestsWhileOpen >= kWanted || Clock::now() - openedAt > 3s) {
            scannedAtClose = observer.labels.back().scanned;
            PressEnter(box);
        }
    });
    observer.open = [&] { host.ShowMessage("You have to stop the previous action before that."); };

    const WebScanResult result = RunWebScan(scan, {fls}, 30s);

    ASSERT_TRUE(boxShown);
    EXPECT_GE(requestsWhileOpen, kWanted);
    EXPECT_NE(scannedAtOpen, scannedAtClose);  // rows were recorded under the box too
    EXPECT_EQ(result.outcome, ScanOutcome::Done);
    EXPECT_EQ(observer.labels.back().scanned, " 40/40");
    EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(kRows));
}

TEST_F(WebScanModalTest, TheManyErrorsQuestionWaitsForTheOpenBoxToClose) {
    // Every row fails at once: the scan's rows are over while the box is still open.
    std::string text = Header(4);
    for (int i = 0; i < 4; ++i)
        text +=
            WebRow("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/d" + std::to_string(i), "1", "1");
    const std::string fls = Start(text, 8);

    struct Seen {
        std::string prompt;
        int openBoxes = 0;
        std::string scanned;            // the counter when the box was closed
        RunningOperation running = {};  // the busy mark when the box was closed
        frmXPbox::Button startedOn = frmXPbox::Button::Ok;
    };
    std::vector<Seen> seen;
    const Clock::time_point start = Clock::now();
    BoxWatcher watcher([&](frmXPbox* box, int openBoxes) {
        const std::string prompt = Prompt(box);
        const bool rowsOver = observer.labels.back().scanned == " 4/4";
        // The first box waits for the scan's rows (at most five seconds), the question does not.
        if (seen.empty() && !rowsOver && Clock::now() - start < 5s)
            return;
        seen.push_back(
            {prompt, openBoxes, observer.labels.back().scanned, state.running, box->FocusedButton()});
        // The question starts on No; Yes is one Tab away.
        if (seen.size() == 2)
            QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
        PressEnter(box);
    });
    observer.open = [&] { host.ShowMessage("You have to stop the previous action before that."); };

    const WebScanResult result = RunWebScan(scan, {fls}, 20s);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].prompt, "You have to stop the previous action before that.");
    EXPECT_EQ(seen[0].scanned, " 4/4");
    EXPECT_EQ(seen[0].running, RunningOperation::WebScan);  // the scan waits, still busy
    EXPECT_EQ(seen[1].prompt, QString::fromStdString(ManyLinkErrorsQuestion(100)).simplified().toStdString());
    EXPECT_EQ(seen[1].openBoxes, 1);                     // asked alone, not over the first box
    EXPECT_EQ(seen[1].startedOn, frmXPbox::Button::No);  // saving a scan that mostly failed is no default
    EXPECT_EQ(result.outcome, ScanOutcome::Done);
    EXPECT_EQ(host.OpenDialogs(), 0);
}

}  // namespace
