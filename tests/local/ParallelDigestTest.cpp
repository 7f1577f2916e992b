/*
 * Checks that a digest split across several worker threads gives the same DVXN text and the same
 * progress reports as one thread, on every supported MD5 path. DigestWith runs DigestFile under a
 * TestRun of the chosen thread count, with a Recorder that keeps each percent and can request Stop
 * at one of them. ReferenceDvxn builds the expected chain by hand. ReadFaults, built first in each
 * test, sends the digest's reads through a seam that can fail, shrink or slow a file.
 * OpenDescriptors, taken before and after, shows any run that leaves its file open.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "Md5Paths.h"
#include "ReadFaults.h"
#include "local/Digest.h"
#include "local/DigestPool.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {

// Keeps each percent in the order reported; when one equals stopAt it requests stop on the run's
// token from inside that report. The default of -1 never matches the percents seen here, which
// start at 0.
struct Recorder : DigestObserver {
    explicit Recorder(StopToken& stop) : stop(stop) {}
    void OnDigestProgress(int percent) override {
        percents.push_back(percent);
        if (stopAt >= 0 && percent == stopAt)
            stop.Request();
    }
    StopToken& stop;
    std::vector<int> percents;
    int stopAt = -1;
};

struct Digested {
    std::string dvxn;
    std::vector<int> percents;
    FileFault fault;  // why dvxn is empty
};

// On success the fault is left default-built; on failure the text is empty.
Digested DigestWith(int threads, const std::string& path, const std::string& size, int stopAt = -1) {
    TestRun run(threads);
    Recorder recorder(run.Stop());
    recorder.stopAt = stopAt;
    const Result<std::string, FileFault> dvxn = DigestFile(path, size, &recorder, run.Context());
    return {dvxn ? *dvxn : std::string(), recorder.percents, dvxn ? FileFault{} : dvxn.Error()};
}

// The chain written out plainly: block MD5s appended to the running value and hashed again,
// all in lowercase; the result in uppercase.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// For 2,500,000 bytes the blocks are 1,000,000, 1,000,000 and 500,000, so there are three rounds.
// The first round hashes only block one's 32 hex digits, because the chain starts empty. Each
// later round hashes the previous 32 digits plus the next block's 32. Empty input gives an empty
// string, so size 0 is checked against kEmptyFileDvxn.
std::string ReferenceDvxn(const std::string& bytes) {
    std::string chain;
    for (std::size_t at = 0; at < bytes.size(); at += 1000000) {
        const std::string block = bytes.substr(at, 1000000);
        chain = Lower(Md5Hex((chain + Lower(Md5Hex(block.data(), block.size()))).c_str(), chain.size() + 32));
    }
    for (char& c : chain)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return chain;
}

// Xorshift steps seeded from the size give each size its own repeatable bytes. The | 1u keeps the
// seed nonzero, since from zero the steps would only give zero bytes.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = static_cast<std::uint32_t>(size) | 1u;
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<char>(state);
    }
    return bytes;
}

int OpenDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator{}));
}

}  // namespace

// On every MD5 path: the lanes take 16 or 8 blocks at a time, so the sizes reach past two runs.
TEST(ParallelDigest, SameTextAndProgressAsOneThreadAcrossBlockEdges) {
    ReadFaults plain;
    TempDir dir;
    // The sizes are zero, one byte, just below, at and just past one 1,000,000-byte block, then
    // two and a half blocks, ten blocks plus one byte, and 33 blocks.
    for (const std::size_t size : {0, 1, 999999, 1000000, 1000001, 2500000, 10000001, 33000000}) {
        const std::string bytes = Pattern(size);
        const std::string path = dir.Write("f.bin", bytes);
        const std::string sizeText = std::to_string(size);
        // The baseline is one thread on the OpenSSL path. The selection is scoped to the lambda,
        // so it ends before the loop picks each path in turn.
        const Digested one = [&] {
            const UsingMd5Path openssl(Md5Path::OpenSsl);
            return DigestWith(1, path, sizeText);
        }();
        // An empty file exists: its DVXN is the MD5 of no bytes.
        EXPECT_EQ(one.dvxn, size == 0 ? kEmptyFileDvxn : ReferenceDvxn(bytes)) << size;
        for (const Md5Path md5 : SupportedMd5Paths()) {
            const UsingMd5Path using_(md5);
            for (const int threads : {1, 2, 3, 8}) {
                const Digested many = DigestWith(threads, path, sizeText);
                const std::string what = std::to_string(size) + " bytes, " + std::to_string(threads) +
                                         " threads, " + Md5PathName(md5);
                EXPECT_EQ(many.dvxn, one.dvxn) << what;
                EXPECT_EQ(many.percents, one.percents) << what;
            }
        }
    }
}

TEST(ParallelDigest, StopAtABlockEndGivesEmptyTextAndClosesTheFile) {
    ReadFaults plain;
    TempDir dir;
    const std::string path = dir.Write("big.bin", Pattern(10000001));
    const int before = OpenDescriptors();
    for (const int threads : {1, 2, 3}) {
        // Stop comes with the report of the third block: no further block is reported.
        const Digested d = DigestWith(threads, path, "10000001", 30);
        EXPECT_EQ(d.dvxn, "") << threads;
        // With 10,000,001 bytes each whole block adds 10, so the third block reports 30 and no
        // text follows.
        EXPECT_EQ(d.percents, (std::vector<int>{0, 10, 20, 30})) << threads;
        EXPECT_EQ(OpenDescriptors(), before) << threads;
    }
}

TEST(ParallelDigest, ReadErrorInAMiddleBlockGivesNoDvxn) {
    ReadFaults faults;
    TempDir dir;
    const std::string path = dir.Write("failing.bin", Pattern(10000001));
    const int before = OpenDescriptors();
    for (const std::int64_t failing : {0, 3000000, 10000000}) {
        faults.FailAt(path, static_cast<off_t>(failing));
        // Only blocks read wholly before the failing offset report. 3,000,000 gives {0, 10, 20,
        // 30}, 0 gives {0}, and 10,000,000, the last block holding only the final byte, gives 0
        // through 100.
        std::vector<int> expected{0};
        for (std::int64_t done = 1; done <= failing / 1000000; ++done)
            expected.push_back(static_cast<int>(done * 10));
        for (const Md5Path md5 : SupportedMd5Paths()) {
            const UsingMd5Path using_(md5);
            for (const int threads : {1, 2, 3}) {
                const std::string what = std::to_string(failing) + ", " + std::to_string(threads) +
                                         " threads, " + Md5PathName(md5);
                const Digested d = DigestWith(threads, path, "10000001");
                EXPECT_EQ(d.dvxn, "") << what;
                EXPECT_EQ(FileFaultText(d.fault), "read error (input/output error (a failing disk?))")
                    << what;
                EXPECT_EQ(d.percents, expected) << what;
                EXPECT_EQ(OpenDescriptors(), before);
            }
        }
    }
    // An offset of -1 matches no read, so nothing fails any more.
    faults.FailAt("", -1);
    EXPECT_EQ(DigestWith(2, path, "10000001").dvxn.size(), 32u) << "the file reads again";
}

TEST(ParallelDigest, FileThatShrinksWhileReadHashesWhatTheReadsReturn) {
    ReadFaults faults;
    TempDir dir;
    const std::string original = Pattern(5000000);
    // What the digest of the five blocks gives once the file holds 1,500,000 bytes.
    const std::string path = dir.Write("shrinking.bin", original.substr(0, 1500000));
    // The expected result comes from a file that already holds 1,500,000 bytes while the caller
    // still gives 5,000,000.
    const Digested cut = DigestWith(1, path, "5000000");
    ASSERT_EQ(cut.dvxn.size(), 32u);
    EXPECT_NE(cut.dvxn, DigestWith(1, path, "1500000").dvxn) << "the blocks past the end count";
    for (const Md5Path md5 : SupportedMd5Paths()) {
        const UsingMd5Path using_(md5);
        for (const int threads : {1, 2, 3}) {
            dir.Write("shrinking.bin", original);
            // The file is rewritten whole before each run. Its first read cuts it back while the
            // other reads wait, so every block sees the short file.
            faults.ShrinkOnFirstRead(path, 1500000);
            const Digested d = DigestWith(threads, path, "5000000");
            EXPECT_EQ(d.dvxn, cut.dvxn) << threads << " threads, " << Md5PathName(md5);
            EXPECT_EQ(d.percents, cut.percents) << threads << " threads, " << Md5PathName(md5);
        }
    }
}

TEST(ParallelDigest, CallerEventsWaitWhileTheWorkersRead) {
    ReadFaults faults;
    TempDir dir;
    const std::string path = dir.Write("slow.bin", Pattern(2000000));
    faults.DelayReads(path, std::chrono::milliseconds(150));
    TestRun run(2);
    std::size_t readsEndedWhenHandled = 99;
    // This is queued on this thread's event loop and fires only when events here are processed.
    QTimer::singleShot(0, [&] { readsEndedWhenHandled = faults.Finished().size(); });
    EXPECT_EQ(ComputeDvxn(path, "2000000", nullptr, run.Context()), ReferenceDvxn(Pattern(2000000)));
    // The digest waits for its workers without running the caller's events: those belong to a
    // thread that runs no digest.
    EXPECT_EQ(readsEndedWhenHandled, 99u);
    QCoreApplication::processEvents();
    // Once processed, the timer ran after every read had ended, so its count matches the final
    // one.
    EXPECT_EQ(readsEndedWhenHandled, faults.Finished().size());
}
