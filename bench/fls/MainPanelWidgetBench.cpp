// Times Browse of a 1,000,000-row type 2 FLS through the real Main panel of a shown window
// (read and analysis on a worker, every label), and how responsive the window stays meanwhile:
// the longest gap between two ticks of a 10 ms timer.
// For scale, awk counting the rows of the same file runs in the same process.
#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchTiming.h"
#include "cli/BatchHost.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/main/MainPanel.h"
#include "gui/window/FormMain.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kRepeats = 3;
constexpr double kTargetMs = 3000;
constexpr double kGapTargetMs = 100;

std::string MakeFls() {
    std::string text = "\"Type\",2\r\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string item =
            "/home/user/data/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".dat";
        const std::string size = std::to_string(1000 + i);
        const std::string old = i % 50 == 0 ? std::to_string(999 + i) : size;
        const std::string digest(32, "0123456789ABCDEF"[i % 16]);
        text += "\"" + item + "\",\"" + size + "\",\"" + old + "\",\"" + digest + "\",\"" + digest + "\"\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bench.fls";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << MakeFls();

    BatchHost host(path, true);
    FormMain form(&host);
    form.State().WorkFolder = dir.path().toStdString() + "/work/";
    form.show();
    QApplication::processEvents();
    MainPanel& panel = *form.fraSMS;

    // The event loop's longest wait during the Browse runs, seen by a timer that ticks every 10 ms.
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastTick = Clock::now();
    double longestGapMs = 0;
    bool measuring = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (measuring)
            longestGapMs =
                std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });
    ticker.start(10);
    const double browse = MedianMs(
        kRepeats,
        [&] {
            lastTick = Clock::now();
            measuring = true;
        },
        [&] {
            emit panel.cmdBrowseSMS->Click();
            // The load runs on a worker; the window's loop runs until it has been shown.
            while (panel.LoadRunning())
                QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QApplication::processEvents();
            measuring = false;
        });
    ticker.stop();
    std::printf("labels: rows %s, differences %s, duplicates \"%s\", integrity %s\n",
                panel.lblFrowsSMS->text().toStdString().c_str(),
                panel.lblDiffsSMS->text().toStdString().c_str(),
                panel.lblFduplicateRowsSMS->text().toStdString().c_str(),
                panel.lblFintegritySMS->text().toStdString().c_str());

    const double awk =
        AwkMedianMs(kRepeats, "{n++} END {print n}", path, QProcess::nullDevice().toStdString());

    std::printf("%d-row type 2 FLS, median of %d runs\n", kRows, kRepeats);
    std::printf(
        "Browse through the shown Main panel %8.1f ms  (target < %.0f ms: %s)   awk count %.1f ms, ratio "
        "%.2f\n",
        browse, kTargetMs, browse < kTargetMs ? "met" : "MISSED", awk, awk > 0 ? browse / awk : 0.0);
    std::printf("Longest wait of the event loop during Browse %.1f ms  (target < %.0f ms: %s)\n",
                longestGapMs, kGapTargetMs, longestGapMs < kGapTargetMs ? "met" : "MISSED");
    return 0;
}
