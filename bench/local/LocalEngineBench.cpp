// Drives the creation and the local scan engines without a window, for run-local-bench.sh.
//   local_engine_bench mktree DIR FILES BIG_MB     files of 1-64 KB in nested folders, plus DIR/big/big.bin
//   local_engine_bench create FOLDER OUT.fls       local creation, absolute paths
//   local_engine_bench scan FLS WORKFOLDER [--quick]
//   local_engine_bench stop FILE WORKFOLDER DELAY_MS...   Stop latency while FILE is digested
// --threads N before the command sets the digest threads (default: one per processor).
#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/AtomicFile.h"
#include "cli/BatchHost.h"
#include "fls/FlsFile.h"
#include "local/DigestPool.h"
#include "local/FlsCreation.h"
#include "local/LocalScan.h"

namespace {
using Clock = std::chrono::steady_clock;

// Counts what a front end would be told, as a panel's label updates would.
struct CountingObserver : CreationObserver, LocalScanObserver {
    std::int64_t calls = 0;
    void OnStatus(const std::string&) override { ++calls; }
    void OnRow(int, int, const std::string&, const std::string&) override { ++calls; }
    void OnFileSize(const std::string&) override { ++calls; }
    void OnPercent(int) override { ++calls; }
    void OnMessage(const std::string&) override { ++calls; }
    void OnRowStarted(int, int, const std::string&, const std::string&) override { ++calls; }
    void OnRowDone(const ScanRowProgress&) override { ++calls; }
    void OnDigestProgress(int) override { ++calls; }
};

std::uint64_t g_seed = 88172645463325252ull;
std::uint64_t Next() {
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 7;
    g_seed ^= g_seed << 17;
    return g_seed;
}

void Fill(std::string& buffer) {
    for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
        const std::uint64_t v = Next();
        std::memcpy(&buffer[i], &v, 8);
    }
}

int MakeTree(const std::string& root, int files, int bigMb) {
    std::string buffer(1 << 20, '\0');
    for (int i = 0; i < files; ++i) {
        const std::string folder =
            root + "/d" + std::to_string(i / 1000) + "/e" + std::to_string(i / 100 % 10);
        if (i % 100 == 0)
            std::filesystem::create_directories(folder);
        Fill(buffer);
        const std::size_t size = 1024 + Next() % (64 * 1024 - 1024 + 1);
        std::ofstream(folder + "/file" + std::to_string(i) + ".dat", std::ios::binary)
            .write(buffer.data(), static_cast<std::streamsize>(size));
    }
    std::filesystem::create_directories(root + "/big");
    std::ofstream big(root + "/big/big.bin", std::ios::binary);
    for (int mb = 0; mb < bigMb; ++mb) {
        Fill(buffer);
        big.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    }
    return big ? 0 : 1;
}

int Create(const std::string& folder, const std::string& out, const RunContext& context) {
    AppState state;
    BatchHost host(std::string(), true);
    CountingObserver observer;
    FlsCreation creation(state, host, observer, context);
    CreationSettings settings;
    settings.folder = folder;
    const CreationResult r = creation.RunTo(settings, out);
    std::fprintf(stderr, "create: %s, %d rows, %lld observer calls\n", r.status.c_str(), r.rows,
                 static_cast<long long>(observer.calls));
    return r.outcome == CreationOutcome::Done ? 0 : 1;
}

// The state a scan started from the Main panel would find.
AppState ScanState(const std::string& fls, const std::string& work) {
    AppState state;
    state.FlsPath = fls;
    state.CheckedFlsPath = fls;
    state.WorkFolder = work + "/";
    return state;
}

int Scan(const std::string& fls, const std::string& work, bool quick, const RunContext& context) {
    AppState state = ScanState(fls, work);
    BatchHost host(std::string(), true);
    CountingObserver observer;
    LocalScan scan(state, host, observer, context);
    const LocalScanResult r = scan.Run(quick);
    std::fprintf(stderr, "scan%s: %d rows, %d different, %d errors, %lld observer calls\n",
                 quick ? " (quick)" : "", r.rows, r.diffCount, r.errorCount,
                 static_cast<long long>(observer.calls));
    return r.outcome == ScanOutcome::Done ? 0 : 1;
}

// Prints, for each delay, the milliseconds from Stop to the scan's return and from the
// moment Stop was due to the return. Stop comes from another thread, as the window's does.
int StopLatency(const std::string& file, const std::string& work, const std::vector<int>& delays,
                const RunContext& context) {
    const std::string fls = work + "/stop.fls";
    std::filesystem::create_directories(work);
    if (!WriteFileAtomically(fls, "\"Type\",2\r\n" + FormatFields({file, "1", "1", "D", "D"}) + "\r\n"))
        return 1;
    for (const int delay : delays) {
        AppState state = ScanState(fls, work);
        BatchHost host(std::string(), true);
        CountingObserver observer;
        LocalScan scan(state, host, observer, context);
        Clock::time_point stoppedAt{};
        const auto due = Clock::now() + std::chrono::milliseconds(delay);
        std::thread stopper([&] {
            std::this_thread::sleep_until(due);
            stoppedAt = Clock::now();
            scan.Stop();
        });
        const LocalScanResult r = scan.Run(false);
        const auto returned = Clock::now();
        stopper.join();
        if (r.outcome != ScanOutcome::Stopped) {
            std::fprintf(stderr, "stop: the scan ended before the stop (delay %d ms)\n", delay);
            return 1;
        }
        // From the flag to the return, and from the moment the timer was due (what a user feels).
        const double fromFlag = std::chrono::duration<double, std::milli>(returned - stoppedAt).count();
        const double fromDue = std::chrono::duration<double, std::milli>(returned - due).count();
        std::printf("%.2f %.2f\n", fromFlag, fromDue);
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    int threads = CoreCount();
    if (args.size() >= 2 && args[0] == "--threads") {
        threads = std::stoi(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    // As in the window: one pool serves the run.
    StopToken stop;
    const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
    const RunContext context{&stop, pool.get()};
    if (args.size() == 4 && args[0] == "mktree")
        return MakeTree(args[1], std::stoi(args[2]), std::stoi(args[3]));
    if (args.size() == 3 && args[0] == "create")
        return Create(args[1], args[2], context);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "scan")
        return Scan(args[1], args[2], args.size() == 4 && args[3] == "--quick", context);
    if (args.size() >= 4 && args[0] == "stop") {
        std::vector<int> delays;
        for (std::size_t i = 3; i < args.size(); ++i)
            delays.push_back(std::stoi(args[i]));
        return StopLatency(args[1], args[2], delays, context);
    }
    std::fprintf(stderr, "usage: see the comment at the top of LocalEngineBench.cpp\n");
    return 2;
}
