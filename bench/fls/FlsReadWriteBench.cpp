// ReadFls and WriteFls of a 1,000,000-row type 2 FLS (about 160 MB), as a worker runs them.
// Target: under 1.5 s each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fls/FlsFile.h"

namespace {

// One million rows, used both to build the table and to check how many rows ReadFls reports.
constexpr int kRows = 1000000;

std::string g_folder;

// Rows are made in memory: items fall 500 to a folder, so row 1234 is
// archive-2/reports/file_1234.dat. The largest sizes, 1000000 + 999999 * 41 = 40999959, still fit
// in an int.
FlsTable MakeTable() {
    FlsTable table;
    table.FlsType = 2;
    // The rows are reserved before any Set on row r.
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
    const FlsTable table = MakeTable();
    const std::string path = g_folder + "/write.fls";
    for (auto _ : state) {
        if (!WriteFls(table, kRows, path, true))
            state.SkipWithError("WriteFls failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadFls(benchmark::State& state) {
    const std::string path = g_folder + "/read.fls";
    // The fixture is written once, outside the timed loop, so the iterations time only the
    // reading.
    if (!WriteFls(MakeTable(), kRows, path, false))
        state.SkipWithError("fixture not written");
    FlsTable table;
    for (auto _ : state) {
        // A read counts as good only when the result is set and equals kRows. The same table is
        // read into on each iteration.
        if (const FlsResult read = ReadFls(table, path, 0, kTypedFile, TableColumns::All);
            !read || *read != kRows)
            state.SkipWithError("ReadFls failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ReadFls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteFls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
    // literal.
    char folder[] = "/tmp/fls-bench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Both files go first, because rmdir only removes an empty folder.
    std::remove((g_folder + "/read.fls").c_str());
    std::remove((g_folder + "/write.fls").c_str());
    rmdir(folder);
    return 0;
}
