// Memory of the type 1 probe on large ".htm" bodies without a Content-Length: a type 1 scan of
// the FLS given (ten such pages, asked at once with HEAD and then GET) in this process, with
// erTimer's times set long enough for the transfers. Prints each row's size, the time and how
// much the resident memory grew; exits 1 when a size is not EXPECTED or memory grew > 32 MB.
//
//   bench_type1_body FILE.fls WORK-FOLDER EXPECTED
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/AppState.h"
#include "cli/BatchHost.h"
#include "web/WebScan.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr long kLimitKb = 32 * 1024;
constexpr int kHour = 3600 * 1000;

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1);
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_type1_body FILE.fls WORK-FOLDER EXPECTED\n");
        return 2;
    }
    AppState state;
    state.FlsPath = state.CheckedFlsPath = argv[1];
    state.WorkFolder = std::string(argv[2]) + "/";
    const std::string expected = argv[3];
    BatchHost host(std::string(), true);
    WebScanObserver quiet;
    WebScan scan(state, host, quiet);
    WebProbeSettings settings;
    settings.type1TimerMs = kHour;
    settings.type1AbandonMs = kHour;
    scan.SetProbeSettings(settings);

    // Let VmHWM start again from the resident size now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    const auto start = Clock::now();
    WebScanResult result;
    QEventLoop loop;
    bool ended = false;
    scan.StartWebScan({state.FlsPath}, [&](const WebScanResult& end) {
        result = end;
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long grown = StatusKb("VmHWM:") - before;

    bool exact = result.outcome == ScanOutcome::Done && result.rows > 0;
    for (int row = 0; row < result.rows; ++row) {
        const std::string size(state.table.OldSize[static_cast<std::size_t>(row)]);
        std::printf("row %d: %s\n", row, size.c_str());
        exact = exact && size == expected;
    }
    std::printf("%d pages in %.1f s; resident memory grew by %ld kB (limit %ld kB); sizes %s\n", result.rows,
                seconds, grown, kLimitKb, exact ? "exact" : "WRONG");
    return exact && grown <= kLimitKb ? 0 : 1;
}
