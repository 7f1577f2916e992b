// Times Browse of a 50,000-row type 2 FLS through the real Main panel of a shown window
// (read, analysis, every label), with the event pump throttled as in production. For scale,
// awk counting the rows of the same file runs in the same process.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fls/MainPanel.h"
#include "kit/ctrl_SkinableButton.h"
#include "shell/BatchHost.h"
#include "shell/FormMain.h"

namespace {
constexpr int kRows = 50000;
constexpr int kRepeats = 7;
constexpr double kTargetMs = 300;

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

double MedianMs(const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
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

    const double browse = MedianMs([&] {
        emit panel.cmdBrowseSMS->Click();
        QApplication::processEvents();
    });
    std::printf("labels: rows %s, differences %s, duplicates \"%s\", integrity %s\n",
                panel.lblFrowsSMS->text().toStdString().c_str(),
                panel.lblDiffsSMS->text().toStdString().c_str(),
                panel.lblFduplicateRowsSMS->text().toStdString().c_str(),
                panel.lblFintegritySMS->text().toStdString().c_str());

    const double awk = MedianMs([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start("awk", {"-F", "\",\"", "{n++} END {print n}", QString::fromStdString(path)});
        process.waitForFinished(-1);
    });

    std::printf("%d-row type 2 FLS, median of %d runs\n", kRows, kRepeats);
    std::printf(
        "Browse through the shown Main panel %8.1f ms  (target < %.0f ms: %s)   awk count %.1f ms, ratio "
        "%.2f\n",
        browse, kTargetMs, browse < kTargetMs ? "met" : "MISSED", awk, awk > 0 ? browse / awk : 0.0);
    return 0;
}
