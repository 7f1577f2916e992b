// ReadFls and WriteFls of a 1,000,000-row type 2 FLS (about 160 MB), each with the event pump
// as in production (10 ms throttle) and in effect off (a throttle no pass reaches).
// Target: under 1.5 s each with the pump on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fls/FlsFile.h"
#include "kit/EventPump.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kPumpOff = 1000000;

std::string g_folder;

FlsTable MakeTable() {
    FlsTable table;
    table.FlsType = 2;
    table.EnsureRows(kRows);
    for (int i = 0; i < kRows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        table.Item.Set(r, "/home/user/Documents/Projects/archive-" + std::to_string(i / 500) +
                              "/reports/file_" + std::to_string(i) + ".dat");
        table.NewSize.Set(r, std::to_string(1000000 + i * 37));
        table.OldSize.Set(r, std::to_string(1000000 + i * 41));
        table.NewDvxn.Set(r, "0123456789ABCDEF0123456789ABCDEF");
        table.OldDvxn.Set(r, "FEDCBA9876543210FEDCBA9876543210");
    }
    return table;
}

void BM_WriteFls(benchmark::State& state) {
    EventPump turns;
    turns.SetThrottleMs(static_cast<int>(state.range(0)));
    const RunContext context{&turns, nullptr, nullptr};
    const FlsTable table = MakeTable();
    const std::string path = g_folder + "/write.fls";
    for (auto _ : state) {
        if (!WriteFls(table, kRows, path, true, context))
            state.SkipWithError("WriteFls failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadFls(benchmark::State& state) {
    EventPump turns;
    turns.SetThrottleMs(static_cast<int>(state.range(0)));
    const RunContext context{&turns, nullptr, nullptr};
    const std::string path = g_folder + "/read.fls";
    if (!WriteFls(MakeTable(), kRows, path, false))
        state.SkipWithError("fixture not written");
    FlsTable table;
    for (auto _ : state) {
        if (const FlsResult read = ReadFls(table, path, 0, kTypedFile, TableColumns::All, context);
            !read || *read != kRows)
            state.SkipWithError("ReadFls failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void PumpSettings(benchmark::internal::Benchmark* b) {
    b->ArgName("throttle_ms")->Arg(10)->Arg(kPumpOff)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_ReadFls)->Apply(PumpSettings);
BENCHMARK(BM_WriteFls)->Apply(PumpSettings);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A live timer, so a pump always has something to look at, as in the window.
    QTimer ticker;
    ticker.start(5);

    char folder[] = "/tmp/fls-bench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::remove((g_folder + "/read.fls").c_str());
    std::remove((g_folder + "/write.fls").c_str());
    rmdir(folder);
    return 0;
}
