/*
 * Drives the local scan engine end to end against real files in a temporary folder and checks what
 * it leaves behind: the rewritten FLS list, the last-scan log in the work folder, and the
 * messages, statuses, progress and file errors that a recording observer collects. ScanFixture
 * ties one AppState, a scripted host, the recorder and a run context to a single LocalScan. The
 * host answers questions and folder prompts from a queue, so answers must be queued before Run,
 * which asks during the scan. Each test writes rows with Q and Header, calls Run and compares the
 * outcome. A few tests also cover the percent helpers, FLS creation followed by a scan, and
 * ChangedSinceLoad on its own.
 */
#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingObservers.h"
#include "base/Gcc12Restrict.h"
#include "fls/FlsFile.h"
#include "local/ChangedSinceLoad.h"
#include "local/Digest.h"
#include "local/FlsCreation.h"
#include "local/LocalScan.h"
#include "local/ProgressText.h"
#include "support/FlsText.h"
#include "support/ForeignListLock.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {

// Gives the inode number of a path, so a test can tell whether the list was replaced by a new file
// under the same name; the stat result is not checked, and the zeroed struct makes a failed call
// give 0.
ino_t Inode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_ino;
}

// Members are built in declaration order, so the run context and everything scan refers to exist
// before scan itself; each case makes its own fixture to keep state, queued answers and recordings
// apart.
struct ScanFixture {
    TempDir dir;
    AppState state;
    ScriptedHost host;
    ScanRecorder observer;
    TestRun run;
    // Built on the fixture's own state, host, observer and run context, so a stop through either
    // scan or run's token reaches this scan.
    LocalScan scan{state, host, observer, run.Context()};

    // The thread count goes to TestRun; the work folder keeps its trailing slash because
    // LogMessage joins it directly to the log's name.
    explicit ScanFixture(int threads = 1) : run(threads) { state.WorkFolder = dir.File("work/"); }

    // Fresh digest of a file as a scan would make it now, with its current size passed as text;
    // used to predict the new digest column.
    std::string Dvxn(const std::string& path) { return ComputeDvxn(path, std::to_string(FileSize64(path))); }
    // Both paths are set to the same list, as if it had just been chosen and checked; quick
    // selects the size-only mode.
    LocalScanResult Run(const std::string& fls, bool quick = false) {
        state.FlsPath = fls;
        state.CheckedFlsPath = fls;
        return scan.Run(quick);
    }
    std::string Log() const { return TempDir::Read(state.LastScanLogPath()); }
    bool LogExists() const { return std::filesystem::exists(state.LastScanLogPath()); }
    std::string LoadedMessage(const std::string& fls) const {
        return "File " + fls + " has been loaded.\r\n";
    }
    // Expected report of the log; records counts only the rows written to the log, not the rows
    // scanned.
    std::string LogMessage(int records) const {
        return "Created log file: " + state.WorkFolder + "Dovrex_lastscan.log with " +
               std::to_string(records) + " records.\r\n";
    }
};
}  // namespace

// Three rows: report.doc changed in content only, missing.txt gone, same.txt untouched, so the log
// gets two rows, one of them an error, while the list is rewritten with all three.
TEST(LocalScan, LogAndMessagesOfTheExampleScan) {
    ScanFixture f;
    // The new content has the listed size of three bytes, so only the digest can reveal the
    // change.
    const std::string report = f.dir.Write("data/report.doc", "abd");  // same size, new content
    // Never written, so the row names a file that does not exist.
    const std::string missing = f.dir.File("data/missing.txt");
    const std::string same = f.dir.Write("data/same.txt", "abc");
    const std::string fls = f.dir.Write("list.fls", Header(2) + Q({report, "3", "3", kAbc, kAbc}) +
                                                        Q({missing, "120", "120", "3D07", "3D07"}) +
                                                        Q({same, "3", "3", kAbc, kAbc}));
    const LocalScanResult r = f.Run(fls);
    const std::string abd = f.Dvxn(report);

    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    // LogHead(2, 2, 1, 3) means type 2, two differing rows, one error, three rows scanned; the
    // unchanged row stays out of the log, and the missing row keeps its earlier values in the old
    // columns while its new columns read ERROR.
    EXPECT_EQ(f.Log(), LogHead(2, 2, 1, 3) + Q({report, "3", "3", abd, kAbc}) +
                           Q({missing, "ERROR", "120", "ERROR", "3D07"}));
    // Loaded, log created, list changed, in that order.
    EXPECT_EQ(f.observer.messages, (std::vector<std::string>{f.LoadedMessage(fls), f.LogMessage(2),
                                                             "Output file " + fls + " has been changed!"}));
    EXPECT_EQ(f.observer.statuses, (std::vector<std::string>{"Scanning...", "Done."}));
    // Running is reported true as the scan starts and false when it ends.
    EXPECT_EQ(f.observer.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(TempDir::Read(fls), Header(2) + Q({report, "3", "3", abd, kAbc}) +
                                      Q({missing, "ERROR", "120", "ERROR", "3D07"}) +
                                      Q({same, "3", "3", kAbc, kAbc}));
    // Whether Main is refreshed is the window's matter: the engine knows nothing of Main.
    EXPECT_TRUE(r.logWritten && r.flsRewritten);
    // A file is reported as its folder and name joined by a bar; the first report is the first
    // row's file.
    EXPECT_EQ(f.observer.files[0], f.dir.File("data/") + "|report.doc");
    EXPECT_EQ(f.state.running, RunningOperation::None);
}

// Another process writing the list: the scan neither reads past its change nor writes over it,
// says so in the box and on its panel, and a quick check (which writes no list) goes on.
TEST(LocalScan, AListAnotherProcessHoldsIsNotScannedToBeRewritten) {
    ScanFixture f;
    const std::string grown = f.dir.Write("data/grown", "abcd");
    const std::string fls = f.dir.Write("list.fls", Header(2) + Q({grown, "3", "3", kAbc, kAbc}));
    const std::string log = f.dir.Write("work/Dovrex_lastscan.log", "previous log");
    // A second process holds the list; the refusal must name that process's pid.
    ForeignListLock holder(fls);
    ASSERT_GT(holder.Pid(), 0);
    const std::string inUse = fls + " is in use by process " + std::to_string(holder.Pid());

    // The full scan refuses before writing anything: outcome Error with ListInUse and the holder's
    // pid, one message box through the host, and the same text on the panel followed by "Error!".
    LocalScanResult r = f.Run(fls);
    EXPECT_EQ(r.outcome, ScanOutcome::Error);
    EXPECT_EQ(r.error, ScanError::ListInUse);
    EXPECT_EQ(r.listHolder, holder.Pid());
    EXPECT_EQ(f.host.Texts("message"),
              std::vector<std::string>{
                  inUse + ": another scan or command is writing it. Try again when it has finished."});
    EXPECT_EQ(f.observer.messages, (std::vector<std::string>{inUse, "Error!"}));
    // Neither the list nor the previous log is touched by the refused scan.
    EXPECT_EQ(TempDir::Read(fls), Header(2) + Q({grown, "3", "3", kAbc, kAbc}));
    EXPECT_EQ(TempDir::Read(log), "previous log");

    // Quick mode writes no list, so the held list does not stop it.
    EXPECT_EQ(f.Run(fls, true).outcome, ScanOutcome::Done);
    holder.Kill();
    // With the holder killed, a full scan runs, rewrites the list and leaves no .lock file next to
    // it.
    r = f.Run(fls);
    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    EXPECT_TRUE(r.flsRewritten);
    EXPECT_FALSE(std::filesystem::exists(fls + ".lock"));
}

// The empty row is as an FLS made when an empty file was an error holds it: it differs once.
TEST(LocalScan, OutcomeOfEachKindOfRow) {
    // Six rows, one of each kind: unchanged, grown from three to four bytes, an existing empty
    // file whose row recorded ERROR, a file already missing, a named pipe, and a comment row
    // starting with #.
    ScanFixture f;
    const std::string unchanged = f.dir.Write("unchanged", "abc");
    const std::string grown = f.dir.Write("grown", "abcd");
    const std::string empty = f.dir.Write("empty", "");
    const std::string goneBefore = f.dir.File("gone");
    const std::string pipe = f.dir.File("pipe");
    // A FIFO exists but is not a regular file, so the scan must report it as NotRegular rather
    // than measure it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string fls = f.dir.Write(
        "list.fls", Header(2) + Q({unchanged, "3", "3", kAbc, kAbc}) + Q({grown, "3", "3", kAbc, kAbc}) +
                        Q({empty, "0", "0", "ERROR", "ERROR"}) +
                        Q({goneBefore, "ERROR", "120", "ERROR", "X"}) + Q({pipe, "3", "3", kAbc, kAbc}) +
                        Q({"#note", "1", "2", "A", "B"}));
    const LocalScanResult r = f.Run(fls);
    const std::string abcd = f.Dvxn(grown);

    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    // Differences are grown, empty and pipe; errors are gone and pipe. The gone row was ERROR
    // before and is ERROR now, so it is an error but no difference, while the pipe was 3 before
    // and counts as both.
    EXPECT_EQ(r.diffCount, 3);
    EXPECT_EQ(r.errorCount, 2);
    // Each rewritten row moves the previous new size and digest into the old columns; the comment
    // row comes back with its pairs swapped and is neither measured nor logged.
    EXPECT_EQ(TempDir::Read(fls),
              Header(2) + Q({unchanged, "3", "3", kAbc, kAbc}) + Q({grown, "4", "3", abcd, kAbc}) +
                  Q({empty, "0", "0", kEmptyFileDvxn, "ERROR"}) +
                  Q({goneBefore, "ERROR", "ERROR", "ERROR", "ERROR"}) +
                  Q({pipe, "ERROR", "3", "ERROR", kAbc}) + Q({"#note", "2", "1", "B", "A"}));
    // The log lists every row that differs or failed, four here, while the count of six includes
    // the unchanged and comment rows.
    EXPECT_EQ(f.Log(), LogHead(2, 3, 2, 6) + Q({grown, "4", "3", abcd, kAbc}) +
                           Q({empty, "0", "0", kEmptyFileDvxn, "ERROR"}) +
                           Q({goneBefore, "ERROR", "ERROR", "ERROR", "ERROR"}) +
                           Q({pipe, "ERROR", "3", "ERROR", kAbc}));
    // Only the missing and non-regular files are reported as file errors, in row order.
    EXPECT_EQ(f.observer.fileErrors,
              (std::vector<std::pair<std::string, FileFaultCode>>{{goneBefore, FileFaultCode::Missing},
                                                                  {pipe, FileFaultCode::NotRegular}}));
    // One progress report per row, the comment row included.
    ASSERT_EQ(f.observer.progress.size(), 6u);
    const ScanRowProgress& last = f.observer.progress.back();
    EXPECT_EQ(last.rowsDone, 6);
    EXPECT_EQ(last.percent, 100);
    EXPECT_EQ(last.diffCount, 3);
    EXPECT_EQ(last.errorCount, 2);
    // Percents of six rows are rounded: 2 of 6 is 33.3, giving 33, and 4 of 6 is 66.7, giving 67.
    EXPECT_EQ(f.observer.progress[1].percent, 33);
    EXPECT_EQ(f.observer.progress[3].percent, 67);

    // Scanned again, nothing differs: the empty file is measured the same way every time.
    const LocalScanResult again = f.Run(fls);
    // The empty file's digest now matches the one stored by the first scan, so nothing differs;
    // the two errors remain.
    EXPECT_EQ(again.diffCount, 0);
    EXPECT_EQ(again.errorCount, 2);
    EXPECT_NE(TempDir::Read(fls).find(Q({empty, "0", "0", kEmptyFileDvxn, kEmptyFileDvxn})),
              std::string::npos);
}

// The bytes before the NUL name a real, unchanged file: measuring that file instead would report
// the row as fine.
TEST(LocalScan, ARowWhosePathHoldsANulByteIsAFileError) {
    ScanFixture f;
    const std::string file = f.dir.Write("real", "abc");
    // The path holds a NUL after an existing file's name, followed by more bytes.
    const std::string item = file + std::string(1, '\0') + "/elsewhere";
    const std::string fls = f.dir.Write("list.fls", Header(2) + Q({item, "3", "3", kAbc, kAbc}));
    // The single row fails, so every row is an error and the scan asks before saving; the queued
    // yes lets it save.
    f.host.QueueAnswer(true);  // every row failed: save anyway
    const LocalScanResult r = f.Run(fls);
    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_EQ(r.diffCount, 1);
    // The path is written back as it was, NUL included, with ERROR in its new columns.
    EXPECT_EQ(TempDir::Read(fls), Header(2) + Q({item, "ERROR", "3", "ERROR", kAbc}));
}

TEST(LocalScan, RowPercentRoundsHalfToEven) {
    // RoundedPercent(i, 8) rounds halves to even: 1/8 is 12.5 giving 12, 3/8 is 37.5 giving 38,
    // 5/8 is 62.5 giving 62, 7/8 is 87.5 giving 88.
    std::vector<int> percents;
    for (int i = 1; i <= 8; ++i)
        percents.push_back(RoundedPercent(i, 8));
    EXPECT_EQ(percents, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    // The done count is padded to the width of the total: 37 under 120 gets one leading space.
    EXPECT_EQ(ScanCounterText(37, 120), " 37/120");
    EXPECT_EQ(ScanBarWidth(0), 15);
    EXPECT_EQ(ScanBarWidth(100), 1515);
}

TEST(LocalScan, QuickModeChecksSizesOnlyAndLeavesTheFls) {
    ScanFixture f;
    // Five rows: unchanged, changed content at the same size, grown, existing empty with an ERROR
    // row, and gone.
    const std::string same = f.dir.Write("same", "abc");
    const std::string content = f.dir.Write("content", "abd");
    const std::string grown = f.dir.Write("grown", "abcd");
    const std::string empty = f.dir.Write("empty", "");
    const std::string gone = f.dir.File("gone");
    const std::string text = Header(2) + Q({same, "3", "3", kAbc, kAbc}) +
                             Q({content, "3", "3", kAbc, kAbc}) + Q({grown, "3", "3", kAbc, kAbc}) +
                             Q({empty, "0", "0", "ERROR", "ERROR"}) + Q({gone, "1", "1", kAbc, kAbc});
    const std::string fls = f.dir.Write("list.fls", text);
    const LocalScanResult r = f.Run(fls, true);

    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    // The list is left byte for byte as it was.
    EXPECT_EQ(TempDir::Read(fls), text);
    // An existing empty file is no error, though its row is one made when it was; a missing
    // file still is.
    EXPECT_EQ(f.Log(), LogHead(2, 2, 1, 5) + Q({grown, "4", "3", "UNCHECKED", kAbc}) +
                           Q({gone, "ERROR", "1", "ERROR", kAbc}));
    // The last message says no list was written.
    EXPECT_EQ(f.observer.messages.back(), "No output file!");
    EXPECT_FALSE(r.flsRewritten);
}

// With a pool the sizes are measured ahead, out of order and in batches, by the workers; the log
// still lists the rows in their order, each error in its own row.
TEST(LocalScan, QuickModeRecordsSizesMeasuredAheadInRowOrder) {
    // A fresh fixture for each pool size from one to three; every size must give the same log,
    // errors and progress.
    for (const int threads : {1, 2, 3}) {
        ScanFixture f(threads);
        std::string text = Header(2);
        std::string logged;
        int diffs = 0;
        int errors = 0;
        std::vector<std::string> errorPaths;
        // 700 rows spread over folders d0 to d7, ninety rows each except the last.
        const int rows = 700;
        for (int i = 0; i < rows; ++i) {
            // Folders change every so often, as rows of a walk do.
            const std::string name = "d" + std::to_string(i / 90) + "/f" + std::to_string(i);
            const std::string path = f.dir.File(name);
            std::string size = "3";
            // The tests run in order, so a row matching several takes the first: i = 5 is missing,
            // i = 13 empty, i = 29 four bytes, and i = 377, which is 13 times 29, is empty because
            // the empty test comes first.
            if (i % 97 == 5) {
                size = "ERROR";  // missing
            } else if (i % 101 == 7) {
                // Writing a file inside the name turns it into a folder, which must be reported as
                // an error too.
                f.dir.Write(name + "/inside", "x");  // a folder where a file was
                size = "ERROR";
            } else if (i % 13 == 0) {
                f.dir.Write(name, "");
                size = "0";
            } else {
                f.dir.Write(name, i % 29 == 0 ? "abcd" : "abc");
                size = i % 29 == 0 ? "4" : "3";
            }
            // Every listed row claims three bytes, so only rows whose real size differs are
            // expected in the log.
            text += Q({path, "3", "3", kAbc, kAbc});
            if (size == "3")
                continue;
            const bool error = size == "ERROR";
            diffs += 1;
            errors += error ? 1 : 0;
            if (error)
                errorPaths.push_back(path);
            // Expected log row: the measured size or ERROR, the old size 3, then ERROR or
            // UNCHECKED as the digest.
            logged += Q({path, size, "3", error ? "ERROR" : "UNCHECKED", kAbc});
        }
        const std::string fls = f.dir.Write("list.fls", text);
        const LocalScanResult r = f.Run(fls, true);

        // Names the pool size in any failure below.
        SCOPED_TRACE(threads);
        EXPECT_EQ(r.outcome, ScanOutcome::Done);
        EXPECT_EQ(r.errorCount, errors);
        EXPECT_EQ(f.Log(), LogHead(2, diffs, errors, rows) + logged);
        std::vector<std::string> reported;
        for (const auto& [path, code] : f.observer.fileErrors)
            reported.push_back(path);
        // File errors must arrive in row order although workers measure sizes out of order.
        EXPECT_EQ(reported, errorPaths);
        // Exactly one progress report per row, whatever the pool size.
        EXPECT_EQ(f.observer.progress.size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(TempDir::Read(fls), text);
    }
}

// The question itself is the scan ending's; here: the file errors counted and the answer heeded.
TEST(LocalScan, ManyFileErrorsAskBeforeSaving) {
    // The same list is scanned once with each answer to the question.
    for (const bool yes : {false, true}) {
        ScanFixture f;
        std::string text = Header(2);
        // Files f0 to f2 are never written, only f3, so three of the four rows fail.
        for (int i = 0; i < 4; ++i) {
            // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
            DOVREX_GCC12_RESTRICT_OFF
            const std::string path = f.dir.File("f" + std::to_string(i));
            DOVREX_GCC12_RESTRICT_ON
            if (i == 3)
                f.dir.Write("f3", "abc");
            text += Q({path, "3", "3", kAbc, kAbc});
        }
        const std::string fls = f.dir.Write("list.fls", text);
        f.dir.Write("work/Dovrex_lastscan.log", "previous log");
        f.host.QueueAnswer(yes);

        const LocalScanResult r = f.Run(fls);
        // Answering no cancels the scan, which is reported as Canceled rather than Error.
        EXPECT_EQ(r.outcome, yes ? ScanOutcome::Done : ScanOutcome::Canceled);
        // Asked once; with three of four rows failed, the expected argument is 75, three quarters
        // as a percent.
        EXPECT_EQ(f.host.Texts("question"), std::vector<std::string>{ManyErrorsQuestion(75)});
        if (yes) {
            // Only the head of the log is compared: three differences, three errors, four rows.
            EXPECT_EQ(f.Log().substr(0, LogHead(2, 3, 3, 4).size()), LogHead(2, 3, 3, 4));
            EXPECT_TRUE(r.flsRewritten);
        } else {
            // On no, the previous log and the list are both left as they were.
            EXPECT_EQ(f.Log(), "previous log");
            EXPECT_EQ(TempDir::Read(fls), text);
        }
    }
}

TEST(LocalScan, SaveDecisionMessages) {
    // Each case gives the file's bytes, one list row with @ for the file's path, whether the list
    // must be rewritten, and the expected difference count.
    struct Case {
        std::string name;
        std::string content;
        std::string fls;  // rows for the file "file"
        bool rewritten;
        int diffs;
    };
    // The middle three cases keep the file unchanged but have old columns that do not match the
    // fresh values, so the list is still rewritten with zero differences; only the first leaves it
    // alone.
    const Case cases[] = {
        {"unchanged", "abc", Q({"@", "3", "3", kAbc, kAbc}), false, 0},
        {"columns differ, file unchanged", "abc", Q({"@", "3", "5", kAbc, "OLD"}), true, 0},
        {"old digest alone differs", "abc", Q({"@", "3", "3", kAbc, "OLD"}), true, 0},
        {"old size alone differs", "abc", Q({"@", "3", "4", kAbc, kAbc}), true, 0},
        {"file changed", "abcd", Q({"@", "3", "3", kAbc, kAbc}), true, 1},
    };
    for (const auto& c : cases) {
        ScanFixture f;
        const std::string file = f.dir.Write("file", c.content);
        std::string rows = c.fls;
        // The @ becomes the fixture's absolute path to the file.
        rows.replace(rows.find('@'), 1, file);
        const std::string fls = f.dir.Write("list.fls", Header(2) + rows);
        const ino_t before = Inode(fls);
        const LocalScanResult r = f.Run(fls);
        EXPECT_EQ(r.outcome, ScanOutcome::Done) << c.name;
        EXPECT_EQ(r.diffCount, c.diffs) << c.name;
        EXPECT_EQ(r.flsRewritten, c.rewritten) << c.name;
        EXPECT_EQ(f.observer.messages.back(),
                  c.rewritten ? "Output file " + fls + " has been changed!" : std::string(kNoChangesMessage))
            << c.name;
        // A rewrite shows as a new inode under the list's name, so the list is replaced as a whole
        // rather than edited in place.
        EXPECT_EQ(Inode(fls) != before, c.rewritten) << c.name;
        if (!c.rewritten) {
            // Even without a rewrite, a log is written, with zero records.
            EXPECT_EQ(f.Log(), LogHead(2, 0, 0, 1));
            EXPECT_EQ(f.observer.messages[1], f.LogMessage(0));
        }
        // Every zero-difference case ends with the size 3 and the fresh digest in both columns,
        // whatever the old columns held.
        if (c.diffs == 0) {
            const std::string fresh = f.Dvxn(file);
            EXPECT_EQ(TempDir::Read(fls), Header(2) + Q({file, "3", "3", fresh, fresh})) << c.name;
        }
    }
}

TEST(LocalScan, ScanningTheLogItselfReplacesOnlyTheLog) {
    ScanFixture f;
    // Loaded by its own name, and by another name for the same file, as a command line might pass it.
    for (const auto& name : {f.state.LastScanLogPath(), f.state.WorkFolder + "./Dovrex_lastscan.log"}) {
        const std::string file = f.dir.Write("file", "abcd");
        const std::string fls = f.dir.Write("list.fls", Header(2) + Q({file, "3", "3", kAbc, kAbc}));
        // The first scan writes a log holding one grown row.
        ASSERT_EQ(f.Run(fls).outcome, ScanOutcome::Done);
        ASSERT_EQ(f.Log(), LogHead(2, 1, 0, 1) + Q({file, "4", "3", f.Dvxn(file), kAbc}));

        // A separate recorder and a LocalScan built without a run context scan the log itself as
        // the list.
        ScanRecorder observer;
        LocalScan scan(f.state, f.host, observer);
        f.state.FlsPath = name;
        f.state.CheckedFlsPath = name;
        const LocalScanResult r = scan.Run(false);
        EXPECT_EQ(r.outcome, ScanOutcome::Done);
        // The log is not rewritten as a list; it is replaced by a new log with no records, since
        // its row's new values match the file.
        EXPECT_FALSE(r.flsRewritten);
        EXPECT_EQ(observer.messages.back(), "You have scanned a log file!");
        EXPECT_EQ(f.Log(), LogHead(2, 0, 0, 1)) << name;
    }
}

TEST(LocalScan, RelativeFlsAsksForTheBaseFolder) {
    // A type 3 list holds relative paths, resolved against a folder the host is asked for.
    ScanFixture f;
    f.dir.Write("base/img/logo.gif", "abc");
    f.dir.Write("base/img/win.gif", "abc");
    f.dir.Write("base/odd\\name", "abc");  // a name that really holds a backslash
    // Rows with a slash, a backslash between folder and name, and a name that really holds a
    // backslash; errorCount 0 shows all three were found.
    const std::string fls = f.dir.Write("rel.fls", Header(3) + Q({"img/logo.gif", "3", "3", kAbc, kAbc}) +
                                                       Q({"img\\win.gif", "3", "3", kAbc, kAbc}) +
                                                       Q({"odd\\name", "3", "3", kAbc, kAbc}));
    f.host.QueueFolder(f.dir.File("base"));
    LocalScanResult r = f.Run(fls);
    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    EXPECT_EQ(r.diffCount, 0);
    EXPECT_EQ(r.errorCount, 0);
    // The folder is asked for once, under the expected title.
    EXPECT_EQ(f.host.Texts("folder"), std::vector<std::string>{kBaseFolderTitle});
    // The backslash in img\win.gif is taken as a separator, since the second file reported lies in
    // base/img/.
    EXPECT_EQ(f.observer.files[1], f.dir.File("base/img/") + "|win.gif");

    ScanFixture cancelled;
    const std::string fls2 = cancelled.dir.Write("rel.fls", TempDir::Read(fls));
    // An empty folder answer ends the scan in Error with no log written.
    cancelled.host.QueueFolder("");
    r = cancelled.Run(fls2);
    EXPECT_EQ(r.outcome, ScanOutcome::Error);
    EXPECT_EQ(cancelled.observer.messages.back(), "Error!");
    EXPECT_FALSE(cancelled.LogExists());
}

TEST(LocalScan, ErrorEndsWriteNothing) {
    // Each case gives the list's file name, its content, the final message and the cause shown
    // before it.
    struct Case {
        std::string name;
        std::string content;  // empty name: no FLS path at all
        std::string message;
        std::string cause;  // shown before the message
    };
    // No path, an untyped list, a type 4 list, type 2 rows with three fields, and a header with no
    // rows; the type 4 list is refused with no cause text.
    const Case cases[] = {
        {"", "", "Error!", ""},
        {"untyped.fls", Q({"host/a", "1", "1"}), "Wrong type!",
         "wrong type: the file has no type header (type 1); a typed FLS (type 2, 3 or 4) is needed"},
        {"web.fls", Header(4) + Q({"http://host/a", "1", "1"}), "Wrong type!", ""},
        {"malformed.fls", Header(2) + Q({"/a", "1", "1"}), "Error!",
         "not an FLS file: line 2 has 3 fields, type 2 rows have 5"},
        {"headeronly.fls", Header(2), "No data in file!", ""},
    };
    for (const auto& c : cases) {
        ScanFixture f;
        const std::string fls = c.name.empty() ? std::string() : f.dir.Write(c.name, c.content);
        const LocalScanResult r = f.Run(fls);
        EXPECT_EQ(r.outcome, ScanOutcome::Error) << c.name;
        EXPECT_EQ(r.errorMessage, c.message) << c.name;
        std::vector<std::string> messages{c.message};
        if (!c.cause.empty())
            messages.insert(messages.begin(), "File " + fls + ": " + c.cause);
        EXPECT_EQ(f.observer.messages, messages) << c.name;
        EXPECT_EQ(r.problem, c.cause) << c.name;
        // Only "Error!" appears as status, never "Scanning...", so each of these ends before rows
        // are scanned.
        EXPECT_EQ(f.observer.statuses, std::vector<std::string>{"Error!"}) << c.name;
        // No log is created and the list keeps its content.
        EXPECT_FALSE(f.LogExists()) << c.name;
        if (!fls.empty()) {
            EXPECT_EQ(TempDir::Read(fls), c.content) << c.name;
        }
    }

    ScanFixture busy;
    // With a web scan running, the local scan returns Busy without ever resetting the observer.
    busy.state.running = RunningOperation::WebScan;
    EXPECT_EQ(busy.Run(busy.dir.Write("x.fls", Header(2))).outcome, ScanOutcome::Busy);
    EXPECT_EQ(busy.observer.resets, 0);
}

TEST(LocalScan, StopWritesNothingAndReportsOnce) {
    // Stop pressed through the engine, or the token requested by another front end.
    for (const bool viaButton : {true, false}) {
        ScanFixture f;
        // Large enough that its digest reports progress at its start before finishing.
        const std::string big = f.dir.Write("big", std::string(2500000, 'x'));
        const std::string small = f.dir.Write("small", "abc");
        // No listed size matches its file, so a finished scan would rewrite the list; the list
        // left untouched shows the stop took effect.
        const std::string text = Header(2) + Q({small, "9", "9", "D", "D"}) + Q({big, "1", "1", "D", "D"}) +
                                 Q({small, "9", "9", "D", "D"});
        const std::string fls = f.dir.Write("list.fls", text);
        f.dir.Write("work/Dovrex_lastscan.log", "previous log");
        std::vector<int> digestPercents;
        f.observer.onDigest = [&](int percent) {
            digestPercents.push_back(percent);
            // Stop while the big file is being digested.
            if (f.observer.files.size() == 2 && percent == 0) {
                if (viaButton)
                    f.scan.Stop();
                else
                    f.run.Stop().Request();
            }
        };
        const LocalScanResult r = f.Run(fls);
        EXPECT_EQ(r.outcome, ScanOutcome::Stopped);
        EXPECT_EQ(f.observer.statuses, (std::vector<std::string>{"Scanning...", "Stopped."}));
        EXPECT_EQ(f.observer.messages, (std::vector<std::string>{f.LoadedMessage(fls), "Stopped."}));
        EXPECT_EQ(f.observer.running, (std::vector<bool>{true, false}));
        // The digest gave up after its first block: no progress past the start of the big file.
        EXPECT_EQ(digestPercents, (std::vector<int>{0, 100, 0}));
        // The third row is never reached.
        EXPECT_EQ(f.observer.files.size(), 2u);
        // The previous log and the list are left as they were.
        EXPECT_EQ(f.Log(), "previous log");
        EXPECT_EQ(TempDir::Read(fls), text);
    }
}

TEST(LocalScan, StopBeforeTheRowsOrWindowClosingWritesNothing) {
    // A stop that arrives while the FLS loads (from the window's thread, as the scan runs on a
    // worker), or a window that is already closing, must not be forgotten when the rows start.
    for (const bool closing : {false, true}) {
        ScanFixture f;
        const std::string file = f.dir.Write("f", "abcd");
        const std::string text = Header(2) + Q({file, "3", "3", kAbc, kAbc});
        const std::string fls = f.dir.Write("list.fls", text);
        // Close on the stop token marks the window closing before the scan begins.
        if (closing)
            f.run.Stop().Close();
        // Otherwise Stop is pressed from the reset callback, after loading and before any row is
        // scanned.
        if (!closing)
            f.observer.onReset = [&f] { f.scan.Stop(); };
        const LocalScanResult r = f.Run(fls);
        EXPECT_EQ(r.outcome, ScanOutcome::Stopped);
        EXPECT_FALSE(f.LogExists());
        EXPECT_EQ(TempDir::Read(fls), text);
        // No file was reported, so no row started.
        EXPECT_TRUE(f.observer.files.empty());
    }
}

// The file of the last of 60,000 rows changed: it is measured, found and written back with
// every other row.
TEST(LocalScan, EveryRowOfALongFileIsScannedAndKept) {
    ScanFixture f;
    const std::string file = f.dir.Write("f", "abcd");
    std::string text = Header(2);
    // 59,999 comment rows, then one real file as the last row.
    for (int i = 0; i < 59999; ++i)
        text += Q({"#note" + std::to_string(i), "1", "1", "A", "A"});
    text += Q({file, "3", "3", kAbc, kAbc});
    const std::string fls = f.dir.Write("list.fls", text);
    const LocalScanResult r = f.Run(fls);
    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    // The row count includes every comment row.
    EXPECT_EQ(r.rows, 60000);
    EXPECT_EQ(r.diffCount, 1);
    ASSERT_TRUE(r.flsRewritten);
    const std::string written = TempDir::Read(fls);
    // A header line plus 60,000 rows, each ending in a line feed.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 60001);
    // The last row comes back with the grown size and the fresh digest.
    EXPECT_TRUE(written.ends_with(Q({file, "4", "3", f.Dvxn(file), kAbc})));
}

TEST(LocalScan, FreshlyCreatedFlsScansWithoutDifferences) {
    ScanFixture f;
    f.dir.Write("tree/a.txt", "abc");
    f.dir.Write("tree/sub/b.txt", "hello");
    // 1,000,001 zero bytes, one byte over the million-byte blocks that the digest tests in
    // Md5LanesTest chain.
    f.dir.Write("tree/sub/deeper/c.bin", std::string(1000001, '\0'));
    CreationRecorder creationObserver;
    FlsCreation creation(f.state, f.host, creationObserver);
    CreationSettings settings;
    settings.folder = f.dir.File("tree/");
    // With a relative prefix the created list needs the base folder when scanned, queued below.
    settings.prefixOption = PrefixOption::Relative;
    const std::string fls = f.dir.File("tree.fls");
    ASSERT_EQ(creation.RunTo(settings, fls).outcome, CreationOutcome::Done);
    const std::string created = TempDir::Read(fls);

    f.host.QueueFolder(f.dir.File("tree/"));
    const LocalScanResult r = f.Run(fls);
    EXPECT_EQ(r.outcome, ScanOutcome::Done);
    EXPECT_EQ(r.rows, 3);
    // No differences and no errors, so the list is not rewritten and stays exactly as created.
    EXPECT_EQ(r.diffCount + r.errorCount, 0);
    EXPECT_EQ(f.observer.messages.back(), kNoChangesMessage);
    EXPECT_EQ(f.Log(), LogHead(3, 0, 0, 3));
    EXPECT_EQ(TempDir::Read(fls), created);
}

TEST(ChangedSinceLoad, ComparesFreshWithLoadedValues) {
    // Row 0 is a comment whose columns differ from their load values; row 1 has equal sizes but
    // digests D2 against D1.
    FlsTable t;
    t.EnsureRows(2);
    const auto fill = [](TextColumn& column, std::string_view first, std::string_view second) {
        column.Set(0, first);
        column.Set(1, second);
    };
    fill(t.Item, "#comment", "a");
    fill(t.OldSize, "changed", "1");
    fill(t.OldSizeAtLoad, "x", "1");
    fill(t.OldDvxn, "changed", "D2");
    fill(t.OldDvxnAtLoad, "x", "D1");
    t.FlsType = 2;
    EXPECT_TRUE(ChangedSinceLoad(t, 2));  // the digest differs
    t.FlsType = 4;
    EXPECT_FALSE(ChangedSinceLoad(t, 2));  // web rows compare sizes only; comments never
    // Row 1's size now differs from its load value, so the size-only comparison of type 4 reports
    // a change too.
    t.OldSize.Set(1, "2");
    EXPECT_TRUE(ChangedSinceLoad(t, 2));
    EXPECT_TRUE(ChangedSinceLoad(t, 3));  // rows that are not there
}
