/*
 * Checks that a local scan and an FLS creation, run with several threads and with every MD5 path
 * this machine supports, give the same reports, FLS text and log as one thread on the OpenSSL
 * path. Tree holds files of many sizes and kinds. ReadFaults makes one file's reads fail, cuts
 * another during its first read and, with more than one thread, holds one file's digest until a
 * later file has been read. Scan and Create run an engine with an EventLog observer that turns
 * each callback into a line, so whole runs compare as string vectors. finishedReads shows the
 * order in which reads actually ended.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Md5Paths.h"
#include "ReadFaults.h"
#include "local/FlsCreation.h"
#include "local/LocalScan.h"
#include "support/FlsText.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {

// Every report of a scan or a creation, in order, as one line each.
struct EventLog : LocalScanObserver, CreationObserver {
    // One line per callback, in the order the engine made them.
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }

    void OnReset() override { Add("reset"); }
    void OnMessage(const std::string& text) override { Add("message " + text); }
    void OnStatus(const std::string& status) override { Add("status " + status); }
    void OnRunning(bool running) override { Add(running ? "running" : "not running"); }
    // Scan rows and creation rows use the same "row n/m folder|name" form, so the two engines'
    // logs read alike.
    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override {
        Add("row " + std::to_string(row) + "/" + std::to_string(rows) + " " + folder + "|" + name);
    }
    void OnFileSize(const std::string& size) override { Add("size " + size); }
    void OnFileError(const std::string& path, const FileFault& fault) override {
        Add("file error " + path + ": " + FileFaultText(fault));
    }
    void OnRowDone(const ScanRowProgress& p) override {
        Add("done " + std::to_string(p.rowsDone) + " " + std::to_string(p.percent) + "% " +
            std::to_string(p.diffCount) + " " + std::to_string(p.errorCount));
    }
    void OnFinished(const LocalScanResult& r) override {
        Add("finished " + std::to_string(static_cast<int>(r.outcome)) + " " + std::to_string(r.loggedRows));
    }
    void OnDigestProgress(int percent) override { Add("digest " + std::to_string(percent)); }
    void OnResetLabels() override { Add("reset labels"); }
    void OnRow(int row, int rows, const std::string& sub, const std::string& name) override {
        Add("row " + std::to_string(row) + "/" + std::to_string(rows) + " " + sub + "|" + name);
        // Creation rows in walk order, relative to the chosen folder.
        // CreationWritesRowsAsOneFileAtATimeDoes picks its held and later files from these.
        paths.push_back(sub + name);
    }
    void OnPercent(int percent) override { Add("percent " + std::to_string(percent)); }
    std::vector<std::string> paths;  // creation rows, below the folder
};

// Counts the rows begun and presses Stop at a digest percent.
struct ScanRecorderForStop : LocalScanObserver {
    // Each scan row that begins adds one, so a stop shows how far the scan got.
    int rows = 0;
    // Called on every digest percent with no check, so it must be set before the scan runs.
    std::function<void(int percent)> stopAt;
    void OnRowStarted(int, int, const std::string&, const std::string&) override { ++rows; }
    void OnDigestProgress(int percent) override { stopAt(percent); }
};

// Create leaves log empty. finishedReads is the order the fault layer saw reads finish.
struct Outputs {
    std::vector<std::string> events;
    std::string fls;
    std::string log;
    std::vector<std::string> finishedReads;
};

// Repeats seed, but sets every 4099th byte to seed plus that byte's block number, so the blocks of
// a file differ. For 70000 bytes, offsets 0, 4099, ..., 69683 get 'b', 'b'+1, ..., 'b'+17.
std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, seed);
    for (std::size_t i = 0; i < size; i += 4099)
        bytes[i] = static_cast<char>(seed + i / 4099);
    return bytes;
}

// An item that is absent gives list.size(), so in the order comparisons it counts as after
// everything present.
std::size_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), item) - list.begin());
}

// A tree with every kind of row: small files, one held back so it finishes after a later one,
// a large file, an empty and a missing one, a FIFO, a file whose reads fail and one that shrinks
// while it is read.
struct Tree {
    TempDir dir;
    std::string held, later, failing, shrinking, big;
    std::vector<std::string> items;

    // Sizes range from three bytes to just over five million, so both small and large files are
    // covered.
    Tree() {
        held = dir.Write("tree/a.txt", "abc");
        dir.Write("tree/b.txt", Pattern(70000, 'b'));
        later = dir.Write("tree/c.txt", Pattern(999999, 'c'));
        failing = dir.Write("tree/failing.bin", Pattern(2000000, 'f'));
        dir.Write("tree/empty.txt", "");
        big = dir.Write("tree/sub/big.bin", Pattern(5000001, 'g'));
        dir.Write("tree/sub/d.txt", Pattern(1000000, 'd'));
        mkfifo(dir.File("tree/sub/pipe").c_str(), 0600);
        RestoreShrinking();
    }
    // The previous run's fault cut this file, so every run rewrites it at its full 2,500,000 bytes
    // first.
    void RestoreShrinking() { shrinking = dir.Write("tree/sub/shrinking.bin", Pattern(2500000, 's')); }
    // Reads of the failing file fail at byte 1,000,000. The shrinking file is cut at 1,200,000
    // during its first read. With holdBack, held's read waits until later's is done. The finished
    // list is cleared so each run records only its own order.
    void Arm(ReadFaults& faults, bool holdBack) {
        faults.FailAt(failing, 1000000);
        faults.ShrinkOnFirstRead(shrinking, 1200000);
        if (holdBack)
            faults.HoldUntilRead(held, later);
        faults.ClearFinished();
    }
};

// Uses a fresh list, state and run for each call. The old log is removed first, so the text read
// back is this run's log.
Outputs Scan(Tree& tree, ReadFaults& faults, int threads, const std::string& flsText) {
    tree.RestoreShrinking();
    tree.Arm(faults, threads > 1);
    TestRun run(threads);
    AppState state;
    state.WorkFolder = tree.dir.File("work/");
    state.FlsPath = tree.dir.Write("list.fls", flsText);
    state.CheckedFlsPath = state.FlsPath;
    std::filesystem::remove(state.LastScanLogPath());
    ScriptedHost host;
    EventLog log;
    LocalScan scan(state, host, log, run.Context());
    EXPECT_EQ(scan.Run(false).outcome, ScanOutcome::Done);
    return {log.lines, TempDir::Read(state.FlsPath), TempDir::Read(state.LastScanLogPath()),
            faults.Finished()};
}

Outputs Create(Tree& tree, ReadFaults& faults, int threads, std::vector<std::string>* paths = nullptr) {
    tree.RestoreShrinking();
    tree.Arm(faults, threads > 1);
    TestRun run(threads);
    AppState state;
    ScriptedHost host;
    EventLog log;
    FlsCreation creation(state, host, log, run.Context());
    CreationSettings settings;
    settings.folder = tree.dir.File("tree");
    static int made = 0;  // a new file each time: creation refuses to overwrite
    const std::string target = tree.dir.File("new-" + std::to_string(++made) + ".fls");
    EXPECT_EQ(creation.RunTo(settings, target).outcome, CreationOutcome::Done);
    if (paths != nullptr)
        *paths = log.paths;
    return {log.lines, TempDir::Read(target), std::string(), faults.Finished()};
}

}  // namespace

// Every row carries sizes 1 and 2 and digests X and Y that do not match, so each readable file has
// its row rewritten. The comment row and the missing, failing, empty, FIFO and shrinking rows
// cover every kind of outcome.
TEST(OrderedRows, ScanRecordsRowsAsOneFileAtATimeDoes) {
    ReadFaults faults;
    Tree tree;
    const std::string t = tree.dir.File("tree/");
    std::string text = Header(2);
    for (const std::string name :
         {"a.txt", "#comment", "b.txt", "missing.txt", "c.txt", "failing.bin", "empty.txt", "sub/big.bin",
          "sub/d.txt", "sub/pipe", "sub/shrinking.bin"}) {
        const std::string item = name[0] == '#' ? name : t + name;
        text += Q({item, "1", "2", "X", "Y"});
    }
    // The reference runs on OpenSSL with one thread. The lambda limits UsingMd5Path to that call,
    // so the previous path comes back afterward.
    const Outputs one = [&] {
        const UsingMd5Path openssl(Md5Path::OpenSsl);
        return Scan(tree, faults, 1, text);
    }();
    // The held file is read first and alone with one thread.
    ASSERT_LT(IndexOf(one.finishedReads, tree.held), IndexOf(one.finishedReads, tree.later));
    // Every MD5 path, the lanes' batches of small files included, records the same.
    for (const Md5Path md5 : SupportedMd5Paths()) {
        const UsingMd5Path using_(md5);
        for (const int threads : {1, 2, 3}) {
            const Outputs many = Scan(tree, faults, threads, text);
            EXPECT_EQ(many.events, one.events) << threads << " threads, " << Md5PathName(md5);
            EXPECT_EQ(many.fls, one.fls) << threads << " threads, " << Md5PathName(md5);
            EXPECT_EQ(many.log, one.log) << threads << " threads, " << Md5PathName(md5);
            // With the hold, the digests finish out of order, yet the events and the FLS come out
            // in row order.
            if (threads > 1) {
                EXPECT_GT(IndexOf(many.finishedReads, tree.held), IndexOf(many.finishedReads, tree.later))
                    << "the held file was not digested after the later one";
            }
        }
    }
    // The rows the faults touched: the failing file is an error, the shrunk one hashed as cut.
    EXPECT_NE(one.fls.find(Q({t + "failing.bin", "ERROR", "1", "ERROR", "X"})), std::string::npos);
    // The shrunk file's row starts with its full size of 2500000.
    EXPECT_NE(one.fls.find("\"" + t + "sub/shrinking.bin\",\"2500000\",\"1\",\""), std::string::npos);
    // The empty file is measured; the others are errors, each with its cause.
    EXPECT_NE(one.log.find("#File errors:3 from 11"), std::string::npos) << one.log;
    // An empty file is read like any other and gets its measured size of 0.
    EXPECT_NE(one.fls.find(Q({t + "empty.txt", "0", "1", kEmptyFileDvxn, "X"})), std::string::npos);
    const auto errorLines = [](const std::vector<std::string>& events) {
        std::vector<std::string> lines;
        std::copy_if(events.begin(), events.end(), std::back_inserter(lines),
                     [](const std::string& e) { return e.rfind("file error ", 0) == 0; });
        return lines;
    };
    EXPECT_EQ(errorLines(one.events),
              (std::vector<std::string>{"file error " + t + "missing.txt: no such file",
                                        "file error " + t +
                                            "failing.bin: read error (input/output error (a "
                                            "failing disk?))",
                                        "file error " + t + "sub/pipe: not a regular file"}));
}

// A list that records links: each link, dangling or not, and the FIFO is measured by its own
// attributes (never opened or followed) in the same look that gives the other rows' sizes, and
// every thread count records the same as one.
TEST(OrderedRows, ARecordingListMeasuresLinksAndSpecialFilesByThemselvesOnEveryThread) {
    ReadFaults faults;
    Tree tree;
    const std::string t = tree.dir.File("tree/");
    ASSERT_EQ(symlink("a.txt", (t + "link").c_str()), 0);
    ASSERT_EQ(symlink("gone.txt", (t + "dangling").c_str()), 0);
    // The settings row asks the scan to record links themselves rather than the files they point
    // to.
    std::string text = Header(2) + Q({"#dovrex:links=record", "#", "#", "#", "#"});
    for (const std::string name : {"a.txt", "link", "b.txt", "dangling", "sub/pipe", "c.txt", "missing.txt"})
        text += Q({t + name, "1", "2", "X", "Y"});
    const Outputs one = Scan(tree, faults, 1, text);
    for (const int threads : {2, 3}) {
        const Outputs many = Scan(tree, faults, threads, text);
        EXPECT_EQ(many.events, one.events) << threads << " threads";
        EXPECT_EQ(many.fls, one.fls) << threads << " threads";
    }
    // A link's size and digest are those of its target text; the FIFO is a row of no bytes.
    EXPECT_NE(one.fls.find(Q({t + "link", "5", "1", Md5Hex("a.txt", 5), "X"})), std::string::npos) << one.fls;
    EXPECT_NE(one.fls.find(Q({t + "dangling", "8", "1", Md5Hex("gone.txt", 8), "X"})), std::string::npos);
    EXPECT_NE(one.fls.find(Q({t + "sub/pipe", "0", "1", kEmptyFileDvxn, "X"})), std::string::npos);
    // Only missing.txt fails, out of the seven rows.
    EXPECT_NE(one.log.find("#File errors:1 from 7"), std::string::npos) << one.log;
    // The link was not followed: its target is read once, for its own row.
    EXPECT_EQ(std::count(one.finishedReads.begin(), one.finishedReads.end(), tree.held), 1);
}

TEST(OrderedRows, CreationWritesRowsAsOneFileAtATimeDoes) {
    ReadFaults faults;
    Tree tree;
    std::vector<std::string> order;
    // The reference creation on OpenSSL with one thread also records the walk order used to choose
    // the held file.
    const Outputs one = [&] {
        const UsingMd5Path openssl(Md5Path::OpenSsl);
        return Create(tree, faults, 1, &order);
    }();
    // Hold back the first small file in the walk's order until the last one has been read.
    std::vector<std::string> small;
    // Keeps only ordinary files with content, leaving out the large, faulty, shrinking, empty and
    // FIFO ones, so the hold involves two files that otherwise read normally.
    for (const std::string& rel : order)
        if (rel.find("big") == std::string::npos && rel.find("failing") == std::string::npos &&
            rel.find("shrinking") == std::string::npos && rel.find("empty") == std::string::npos &&
            rel.find("pipe") == std::string::npos)
            small.push_back(tree.dir.File("tree/") + rel);
    ASSERT_GE(small.size(), 3u);
    tree.held = small.front();
    tree.later = small.back();
    for (const Md5Path md5 : SupportedMd5Paths()) {
        const UsingMd5Path using_(md5);
        for (const int threads : {1, 2, 3}) {
            const Outputs many = Create(tree, faults, threads);
            EXPECT_EQ(many.events, one.events) << threads << " threads, " << Md5PathName(md5);
            EXPECT_EQ(many.fls, one.fls) << threads << " threads, " << Md5PathName(md5);
            if (threads > 1) {
                EXPECT_GT(IndexOf(many.finishedReads, tree.held), IndexOf(many.finishedReads, tree.later));
            }
        }
    }
    // A creation gives the failing file's real size in both size columns and ERROR in both digest
    // columns.
    EXPECT_NE(one.fls.find(Q({tree.failing, "2000000", "2000000", "ERROR", "ERROR"})), std::string::npos);
    EXPECT_NE(std::find(one.events.begin(), one.events.end(),
                        "file error " + tree.failing + ": read error (input/output error (a failing disk?))"),
              one.events.end());
}

TEST(OrderedRows, StopDuringALargeFileEndsTheScanWithTheFilesAhead) {
    ReadFaults faults;
    Tree tree;
    const std::string t = tree.dir.File("tree/");
    // A large file first, then 40 rows of the same small file, so a stop during the first row
    // leaves many rows unstarted.
    std::string text = Header(2) + Q({t + "sub/big.bin", "1", "1", "X", "X"});
    for (int i = 0; i < 40; ++i)
        text += Q({t + "b.txt", "1", "1", "X", "X"});
    for (const int threads : {1, 3}) {
        TestRun run(threads);
        AppState state;
        state.WorkFolder = tree.dir.File("work/");
        state.FlsPath = tree.dir.Write("stop.fls", text);
        state.CheckedFlsPath = state.FlsPath;
        ScriptedHost host;
        ScanRecorderForStop log;
        LocalScan scan(state, host, log, run.Context());
        // The stop comes at 40% of the large file's digest, while its row is the only one begun.
        log.stopAt = [&scan](int percent) {
            if (percent == 40)
                scan.Stop();
        };
        EXPECT_EQ(scan.Run(false).outcome, ScanOutcome::Stopped) << threads;
        // With three threads too, no later row was reported as begun.
        EXPECT_EQ(log.rows, 1) << threads;
        // A stopped scan leaves the list as it was and writes no log.
        EXPECT_EQ(TempDir::Read(state.FlsPath), text);
        EXPECT_FALSE(std::filesystem::exists(state.LastScanLogPath()));
    }
}
