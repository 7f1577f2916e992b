// How quickly the window answers a click while a scan runs: the real main window (offscreen unless
// a display is given) loads an FLS through the Main panel's Browse button and starts the scan with
// Run, as a user does; while the scan runs, the scan panel's message display gets a click on its
// scroll bar's arrows every interval, and each click is timed until the bar's next paint.
//   click_repaint_bench [local|web|both] [--files N] [--small] [--tree DIR] [--urls N] [--delay-ms D]
//                       [--interval-ms I]
// local: a type 2 FLS of N generated files of 64-192 KB (default 20,000), or of 0-4 KB with --small
// (for lists of many rows: 300,000 such files take about 600 MB). One unmeasured scan
//   first puts the true digests in, so that the measured scan finds no change. With --tree the
//   files and that FLS are kept in DIR and reused by later runs, which then skip the first scan.
// web: a type 4 FLS of N URLs (default 1,600) on a server on 127.0.0.1 that answers every request
//   after D ms (default 25).
// One line per scan on standard output:
//   local samples=... median_ms=... p95_ms=... p99_ms=... max_ms=... unanswered=... scan_ms=...
// The window is driven only through its widgets (found by object name), so the program measures
// any build whose window looks the same, whatever runs the scans inside.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ClickProbe.h"
#include "cli/BatchHost.h"
#include "gui/window/FormMain.h"
#include "gui/window/ProgramFont.h"
#include "support/ScriptedHttpServer.h"

namespace {
// Far more than any scan here takes; the program ends by itself even if a scan never does.
constexpr int kScanLimitMs = 600000;
// A Run click that has not turned the Main controls off by then started nothing.
constexpr int kStartLimitMs = 10000;
// The folder of the FLS is this deep, so that the display's "File ... has been loaded." message
// wraps over more lines than the display shows: only a display that can scroll lets its bar take
// clicks.
constexpr int kFolderLevels = 5;
constexpr std::size_t kFolderNameLength = 180;
const std::string kNoDigest(32, '0');

struct Options {
    bool local = true;
    bool web = true;
    int files = 20000;
    bool small = false;
    std::string tree;  // empty: a new tree in a temporary folder
    int urls = 1600;
    int delayMs = 25;
    int intervalMs = 50;
};

struct Figures {
    std::vector<double> samples;
    int unanswered = 0;
    qint64 scanMs = 0;
    std::string status;
    bool ended = false;
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "click_repaint_bench: %s\n", why.c_str());
    std::exit(1);
}

template <typename Widget>
Widget* Child(QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(name);
    if (widget == nullptr)
        Fail(std::string("the window has no widget ") + name);
    return widget;
}

std::string Quoted(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "\"" : ",\"") + field + "\"";
    return line + "\r\n";
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        Fail("cannot write " + path);
}

std::string DeepFolder(const std::string& root) {
    std::string folder = root;
    for (int level = 0; level < kFolderLevels; ++level)
        folder += "/" + std::string(kFolderNameLength, static_cast<char>('a' + level));
    std::filesystem::create_directories(folder);
    return folder + "/";
}

// Files of 64 to 192 KB (small: 0 to 4 KB) in 100 folders below `tree`, made unless a stamp says they are
// there. Returns their type 2 FLS, with the sizes and a digest no file has.
std::string LocalFlsText(const std::string& tree, int files, bool small) {
    const std::string stamp = tree + "/tree-" + std::to_string(files) + (small ? "-small" : "") + ".ready";
    const bool make = !std::filesystem::exists(stamp);
    std::string fls = "\"Type\",2\r\n";
    std::string bytes;
    for (int i = 0; i < files; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i % 100);
        const std::size_t size = small ? static_cast<std::size_t>(i) * 7919 % 4097
                                       : 65536 + static_cast<std::size_t>(i) * 7919 % 131072;
        const std::string path = folder + "/f" + std::to_string(i) + ".bin";
        if (make) {
            if (i < 100)
                std::filesystem::create_directories(folder);
            bytes.assign(size, static_cast<char>('a' + i % 26));
            WriteFile(path, bytes);
        }
        fls += Quoted({path, std::to_string(size), std::to_string(size), kNoDigest, kNoDigest});
    }
    if (make)
        WriteFile(stamp, "ready\n");
    return fls;
}

// Every URL answers HEAD with the size listed, after the delay.
std::string MakeWebFls(const std::string& root, ScriptedHttpServer& server, int urls, int delayMs) {
    std::string fls = "\"Type\",4\r\n";
    for (int i = 0; i < urls; ++i) {
        const std::string target = "/files/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin";
        const std::size_t size = 100 + static_cast<std::size_t>(i % 900);
        HttpReply reply = HttpReply::Ok("application/octet-stream", std::string(size, 'y'));
        reply.delay = std::chrono::milliseconds(delayMs);
        server.Script(target, reply);
        fls += Quoted({server.Url(target), std::to_string(size), std::to_string(size)});
    }
    std::string flsPath = DeepFolder(root) + "web.fls";
    WriteFile(flsPath, fls);
    return flsPath;
}

// Runs the loop until `done` holds, or gives up after `limitMs`.
bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// The centre of the up arrow of a scroll bar for even clicks, of the down arrow for odd ones, as
// its style lays them out now.
QPoint ArrowCentre(const QScrollBar& bar, std::size_t click) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    const QStyle::SubControl arrow =
        click % 2 == 0 ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).center();
}

// The Main panel's Scan command on the loaded FLS, to its end; with `probe`, the display of the
// scan panel is clicked meanwhile. `prefix` names the panel's widgets ("LMS", "WMS").
Figures RunScan(FormMain& form, const std::string& prefix, bool probe, int intervalMs) {
    auto* commands = Child<QComboBox>(form, "ddlbSMS");
    auto* run = Child<QWidget>(form, "cmdRunSMS");
    auto* stop = Child<QWidget>(form, ("cmdStop" + prefix).c_str());
    auto* display = Child<QPlainTextEdit>(form, ("txtDisplay" + prefix).c_str());
    auto* status = Child<QLabel>(form, ("lblStatus" + prefix).c_str());
    QScrollBar& bar = *display->verticalScrollBar();

    // Back to Main through the menu bar's first item, as after any earlier scan.
    QTest::mouseClick(Child<QWidget>(form, "lbl_Item1"), Qt::LeftButton);
    const int scan = commands->findText("Scan");
    if (scan < 0)
        Fail("the Main panel has no Scan command");
    commands->setCurrentIndex(scan);

    // The scan may run inside the click or after it; either way the Main controls are off while
    // it runs. This timer also fires in loops nested in the click.
    bool sawBusy = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        sawBusy = sawBusy || !run->isEnabled();
        if (sawBusy)
            watch.stop();
    });
    watch.start(5);

    // Clicks count while the scan's rows run (Stop is on) and the display can scroll.
    ClickProbe clicks(
        &bar, [&](std::size_t click) { return ArrowCentre(bar, click); },
        [&] { return stop->isEnabled() && bar.isVisible() && bar.maximum() > bar.minimum(); },
        std::chrono::milliseconds(intervalMs));
    if (probe)
        clicks.Start();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(run, Qt::LeftButton);
    sawBusy = sawBusy || !run->isEnabled();
    Figures figures;
    figures.ended = WaitUntil([&] { return sawBusy; }, kStartLimitMs) &&
                    WaitUntil([&] { return run->isEnabled() && !stop->isEnabled(); }, kScanLimitMs);
    figures.scanMs = clock.elapsed();
    clicks.Stop();
    // The last labels reach the screen.
    QApplication::processEvents();
    figures.samples = clicks.Samples();
    figures.unanswered = clicks.Unanswered();
    figures.status = status->text().toStdString();
    return figures;
}

// Shows a fresh window (its host answers every file dialog with the FLS), clears the options that
// change a scan's work and loads the FLS, of type `flsType`, through Browse.
void OpenWindow(FormMain& form, const std::string& workFolder, int flsType) {
    form.show();
    QApplication::processEvents();
    form.State().WorkFolder = workFolder;
    for (const char* box : {"chkForcedErrorsWMS", "chkHTML", "chkWSZ", "checkFileSizeOnly", "chkNewFilesLMS"})
        Child<QAbstractButton>(form, box)->setChecked(false);
    QTest::mouseClick(Child<QWidget>(form, "cmdBrowseSMS"), Qt::LeftButton);
    // Loaded once Main names the type and has its controls back.
    const QString type = QString("type %1,").arg(flsType);
    auto* typeLabel = Child<QLabel>(form, "lblFtypeSMS");
    auto* run = Child<QWidget>(form, "cmdRunSMS");
    if (!WaitUntil([&] { return typeLabel->text().contains(type) && run->isEnabled(); }, kStartLimitMs))
        Fail("the FLS did not load: the Main panel shows type \"" + typeLabel->text().toStdString() + "\"");
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    if (fraction == 0.5 && values.size() % 2 == 0)
        return (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// The figures of one scan on standard output; false when the scan did not end well or was
// never clicked.
bool Report(const char* name, const Figures& f, const std::string& expectedStatus) {
    const double max = f.samples.empty() ? 0 : *std::max_element(f.samples.begin(), f.samples.end());
    std::printf(
        "%s samples=%zu median_ms=%.2f p95_ms=%.2f p99_ms=%.2f max_ms=%.2f unanswered=%d scan_ms=%lld\n",
        name, f.samples.size(), Percentile(f.samples, 0.5), Percentile(f.samples, 0.95),
        Percentile(f.samples, 0.99), max, f.unanswered, static_cast<long long>(f.scanMs));
    std::fflush(stdout);
    bool good = true;
    if (!f.ended) {
        std::fprintf(stderr, "click_repaint_bench: the %s scan did not start, or did not end within %d s\n",
                     name, kScanLimitMs / 1000);
        good = false;
    }
    if (f.status != expectedStatus) {
        std::fprintf(stderr, "click_repaint_bench: the %s scan ended with status \"%s\"\n", name,
                     f.status.c_str());
        good = false;
    }
    if (f.samples.empty()) {
        std::fprintf(stderr, "click_repaint_bench: no click of the %s scan was answered\n", name);
        good = false;
    }
    return good;
}

bool LocalScan(const Options& options) {
    QTemporaryDir root;
    const std::string rootPath = root.path().toStdString();
    const std::string tree = options.tree.empty() ? rootPath + "/tree" : options.tree;
    // The FLS with the true digests, kept beside a reused tree after the first run.
    const std::string known =
        tree + "/tree-" + std::to_string(options.files) + (options.small ? "-small" : "") + ".fls";
    const std::string fls = DeepFolder(rootPath) + "local.fls";
    const bool warmUp = options.tree.empty() || !std::filesystem::exists(known);
    if (warmUp)
        WriteFile(fls, LocalFlsText(tree, options.files, options.small));
    else
        std::filesystem::copy_file(known, fls);

    BatchHost host(fls, true);
    host.SetMessagePrefix("dovrex: ");
    FormMain form(&host);
    OpenWindow(form, rootPath + "/", 2);
    if (warmUp) {
        // Puts the true digests in the FLS, so that the measured scan finds no change, and the
        // files in the page cache.
        const Figures first = RunScan(form, "LMS", false, options.intervalMs);
        if (!first.ended || first.status != "Done.")
            Fail("the first local scan ended with status \"" + first.status + "\"");
        if (!options.tree.empty())
            std::filesystem::copy_file(fls, known);
    }
    return Report("local", RunScan(form, "LMS", true, options.intervalMs), "Done.");
}

bool WebScan(const Options& options) {
    ClearProxyEnvironment();
    QTemporaryDir root;
    const std::string rootPath = root.path().toStdString();
    ScriptedHttpServer server;
    const std::string fls = MakeWebFls(rootPath, server, options.urls, options.delayMs);
    BatchHost host(fls, true);
    host.SetMessagePrefix("dovrex: ");
    FormMain form(&host);
    OpenWindow(form, rootPath + "/", 4);
    return Report("web", RunScan(form, "WMS", true, options.intervalMs), "Done.");
}

int Number(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0 || value > 1000000)
        Fail("not a count: " + text);
    return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "local" || arg == "web" || arg == "both") {
            options.local = arg != "web";
            options.web = arg != "local";
        } else if (arg == "--files" && hasValue) {
            options.files = Number(argv[++i]);
        } else if (arg == "--small") {
            options.small = true;
        } else if (arg == "--tree" && hasValue) {
            options.tree = argv[++i];
        } else if (arg == "--urls" && hasValue) {
            options.urls = Number(argv[++i]);
        } else if (arg == "--delay-ms" && hasValue) {
            options.delayMs = Number(argv[++i]);
        } else if (arg == "--interval-ms" && hasValue) {
            options.intervalMs = Number(argv[++i]);
        } else {
            Fail(
                "usage: click_repaint_bench [local|web|both] [--files N] [--small] [--tree DIR] [--urls N] "
                "[--delay-ms D] [--interval-ms I]");
        }
    }
    return options;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Leaves the user's own settings alone.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const Options options = ParseOptions(argc, argv);
    ApplyProgramFont();
    bool good = true;
    if (options.local)
        good = LocalScan(options) && good;
    if (options.web)
        good = WebScan(options) && good;
    return good ? 0 : 1;
}
