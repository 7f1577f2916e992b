// Times Browse of a 50,000-row type 2 FLS through the real Main panel of a shown window
// (read, analysis, every label), with the event pump throttled as in production. For scale,
// awk counting the rows of the same file runs in the same process.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchTiming.h"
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

    const double browse = MedianMs(
        kRepeats, [] {},
        [&] {
            emit panel.cmdBrowseSMS->Click();
            QApplication::processEvents();
        });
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
    return 0;
}
