// Times the Main panel's core on a 1,000,000-row type 2 FLS: Browse (read, analysis, labels),
// Remove the duplicates with 10 % duplicates, and Swap. For scale, the same file is also run
// through awk doing a comparable job (dedup by first field, column swap) in the same run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "base/AppState.h"
#include "cli/BatchHost.h"
#include "fls/MainCommands.h"
#include "fls/MainPanelCore.h"
#include "fls/MainPanelModel.h"
#include "fls/MainWindowLink.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kRepeats = 3;

// It reports the Main panel as always visible and ignores requests to show an action panel or
// disable the scan view buttons, so the core runs without a window.
class BenchWindow : public MainWindowLink {
public:
    bool MainPanelVisible() const override { return true; }
    void ShowActionPanel(int) override {}
    void DisableScanViewButtons() override {}
};

class NoOpObserver : public MainPanelObserver {};

// Every tenth row repeats the item of the row before it.
std::string MakeFls() {
    // The header row is followed by data rows. Each row i with i % 10 == 9 reuses row i-1's item,
    // giving 100,000 duplicate rows; row 9 repeats row 8. The new and old sizes are equal, and the
    // digest is one hex digit, picked by i % 16, repeated 32 times.
    std::string text = "\"Type\",2\r\n";
    std::string last;
    for (int i = 0; i < kRows; ++i) {
        const std::string item = i % 10 == 9 ? last
                                             : "/home/user/data/folder" + std::to_string(i % 97) + "/file" +
                                                   std::to_string(i) + ".dat";
        const std::string size = std::to_string(1000 + i);
        const std::string digest(32, "0123456789ABCDEF"[i % 16]);
        text +=
            "\"" + item + "\",\"" + size + "\",\"" + size + "\",\"" + digest + "\",\"" + digest + "\"\r\n";
        last = item;
    }
    return text;
}

void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode writes the \r\n endings exactly as built.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The ratio is the core's time over awk's. It is printed as 0 when awk's time is not positive, so
// the division is never by zero.
void Report(const char* name, double ms, double targetMs, double reference, const char* referenceName) {
    std::printf("%-28s %8.1f ms  (target < %.0f ms: %s)   %s %.1f ms, ratio %.2f\n", name, ms, targetMs,
                ms < targetMs ? "met" : "MISSED", referenceName, reference,
                reference > 0 ? ms / reference : 0.0);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    const std::string path = base + "bench.fls";
    const std::string original = MakeFls();
    WriteFile(path, original);

    AppState state;
    state.WorkFolder = base + "work/";
    BatchHost host(path, true);
    BenchWindow window;
    NoOpObserver observer;
    MainPanelModel model;
    model.SetObserver(&observer);
    // The core shares state, host, model and window. The commands act only through the core, so
    // edits see whatever Browse loaded.
    MainPanelCore core(state, host, model, window);
    MainCommands commands(core);

    // Each repeat starts from the original bytes, whatever an earlier step left in the file.
    const auto restore = [&] { WriteFile(path, original); };
    const auto restoreAndLoad = [&] {
        restore();
        core.Browse();
    };

    // The rewrite runs untimed before each Browse, and only Browse is timed.
    const double browse = MedianMs(kRepeats, restore, [&] { core.Browse(); });
    std::printf("rows %s, integrity %s, duplicates label \"%s\"\n", model.Fact(MainFact::Rows).c_str(),
                IntegrityText(model.IntegrityState()), model.Fact(MainFact::Duplicates).c_str());
    // The untimed preparation rewrites and loads the file, so only the edit itself is timed.
    const double dedup = MedianMs(kRepeats, restoreAndLoad, [&] { commands.Edits().RemoveDuplicates(); });
    std::printf("after removing: rows %s, duplicates \"%s\", status \"%s\"\n",
                model.Fact(MainFact::Rows).c_str(), model.Fact(MainFact::Duplicates).c_str(),
                model.Status().c_str());
    const double swap = MedianMs(kRepeats, restoreAndLoad, [&] { commands.Edits().Swap(); });
    std::printf("after swapping: status \"%s\"\n", model.Status().c_str());

    // awk reads the unedited file the last Swap run may have changed.
    restore();
    const std::string out = base + "awk.out";
    const double awkRead = AwkMedianMs(kRepeats, "{n++} END {print n}", path, out);
    // With fields split at ",", the header line has no separator, so its $1 is the whole line.
    // Only the first row of each item (plus its leading quote) is printed.
    const double awkDedup = AwkMedianMs(kRepeats, "!seen[$1]++", path, out);
    const double awkSwap = AwkMedianMs(
        kRepeats, "{print $1 \"\\\",\\\"\" $3 \"\\\",\\\"\" $2 \"\\\",\\\"\" $5 \"\\\",\\\"\" $4}", path,
        out);

    std::printf("\n%d-row type 2 FLS, median of %d runs\n", kRows, kRepeats);
    // The targets are in milliseconds and are compared with the median.
    Report("Browse (read, analysis)", browse, 3000, awkRead, "awk count");
    // The two editing commands: the 50,000-row targets scaled by the rows.
    Report("Remove the duplicates (10%)", dedup, 10000, awkDedup, "awk dedup");
    Report("Swap", swap, 6000, awkSwap, "awk swap");
    return 0;
}
