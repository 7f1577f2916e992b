/*
 * Checks the file digest functions against fixed values and against the edge cases of reading a
 * file: the hex form of the results, progress reports, Stop, whether the caller's Qt events run,
 * sizes past 32 bits, and paths that are not regular files. Results come in two shapes:
 * ComputeDvxn returns a string that is empty on failure, while DigestFile returns a Result whose
 * FileFault carries a code and a text from FileFaultText. Each test writes its files into its own
 * TempDir. A DigestObserver receives the percentages, and a TestRun supplies the stop token and
 * the run context.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "local/Digest.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {

// Keeps every percentage in the order it was reported, so tests can compare the whole sequence,
// including repeats.
class ProgressRecorder : public DigestObserver {
public:
    void OnDigestProgress(int percent) override { percents.push_back(percent); }
    std::vector<int> percents;
};

// Presses Stop as soon as the first block is reported.
class StopAfterFirstBlock : public ProgressRecorder {
public:
    // Keeps a reference to the token, so the token has to outlive this observer; TestRun::Stop()
    // supplies it in the Stop test.
    explicit StopAfterFirstBlock(StopToken& stop) : m_stop(stop) {}
    void OnDigestProgress(int percent) override {
        ProgressRecorder::OnDigestProgress(percent);
        // The digest reports 0 before it reads anything, so the first positive value is the first
        // finished block; for 5000000 bytes that value is 20.
        if (percent > 0)
            m_stop.Request();
    }

private:
    StopToken& m_stop;
};

// Passes the file's own size as a decimal string; a size that does not match the file is tested
// separately.
std::string Dvxn(const std::string& path) {
    return ComputeDvxn(path, std::to_string(FileSize64(path)));
}

// Counts the entries of /proc/self/fd. The directory iterator's own descriptor is counted the same
// way in each call, so two counts can be compared.
int OpenDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator{}));
}

// Gives a byte sequence that does not repeat within a short span, so a single flipped byte lands
// in a distinctive place; for example, i = 8 gives (1048 + 1) & 0xFF = 25.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

}  // namespace

TEST(DigestTest, Md5HexMatchesPublishedValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {std::string(1000000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21"},
    };
    // The size goes into the failure message because the million-byte input would make an
    // unreadable trace.
    for (const auto& [input, md5] : cases)
        EXPECT_EQ(Md5Hex(input.data(), input.size()), md5) << input.size();
    // Checked after hashing: a non-empty input has made the digest take its provider.
    EXPECT_TRUE(DigestProviderAcquired());
}

TEST(DigestTest, DvxnWorkedValues) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::string dvxn;
    };
    // The last two cases sit on either side of the one-million-byte block boundary, so the second
    // one adds a block holding a single byte.
    const Case cases[] = {
        {"abc", "EC0405C5AEF93E771CD80E0DB180B88B"},
        {std::string(1000000, '\0'), "2FFA661F0853BC83EB9D5D3FA513C6EE"},  // exactly one block
        {std::string(1000001, '\0'), "60E2755FF429B5F59ED8E50AF6B2579F"},  // second block of one byte
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file name. The size is checked first, so a badly written
        // file cannot hide behind a wrong hash.
        const std::string path = dir.Write("f.bin", c.bytes);
        EXPECT_EQ(FileSize64(path), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(Dvxn(path), c.dvxn) << c.bytes.size();
    }
}

// An existing empty file is measured: the MD5 of no bytes, which needs no provider.
TEST(DigestTest, EmptyFileGetsTheMd5OfNoBytesWithoutProvider) {
    TempDir dir;
    const std::string path = dir.Write("empty.bin", "");
    // Releases the provider first, so the check below shows that the empty file never acquired it.
    ReleaseDigestProvider();
    ProgressRecorder progress;
    EXPECT_EQ(ComputeDvxn(path, "0", &progress), kEmptyFileDvxn);
    EXPECT_FALSE(DigestProviderAcquired());
    // An empty file still reports a start and an end.
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 100}));
    // Shows that kEmptyFileDvxn is the plain MD5 of no bytes.
    EXPECT_EQ(Md5Hex("", 0), kEmptyFileDvxn);
}

TEST(DigestTest, SameContentSameDvxnAndOneByteChangesIt) {
    TempDir dir;
    std::string bytes = Pattern(2500000);
    const std::string path = dir.Write("p.bin", bytes);
    const std::string first = Dvxn(path);
    ASSERT_EQ(first.size(), 32u);
    // Accepts only uppercase hex digits, 32 of them.
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(Dvxn(path), first);
    // Flips the first byte, the last byte of the second million and the very last byte, so every
    // block position is shown to matter.
    for (const std::size_t at : {std::size_t{0}, std::size_t{1999999}, std::size_t{2499999}}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 1);
        EXPECT_NE(Dvxn(dir.Write("p.bin", changed)), first) << at;
    }
}

TEST(DigestTest, ProgressMovesInWholeMillions) {
    TempDir dir;
    // A 4000000-byte file reports 25 for each million read, then a closing 100. A 2500000-byte
    // file reaches 100 after two millions and repeats it. A 3-byte file reports only the start and
    // the end.
    const std::pair<std::size_t, std::vector<int>> cases[] = {
        {3, {0, 100}},
        {2500000, {0, 50, 100, 100, 100}},
        {4000000, {0, 25, 50, 75, 100, 100}},
    };
    for (const auto& [size, expected] : cases) {
        const std::string path = dir.Write("p.bin", std::string(size, 'x'));
        ProgressRecorder progress;
        EXPECT_EQ(ComputeDvxn(path, std::to_string(size), &progress).size(), 32u);
        EXPECT_EQ(progress.percents, expected) << size;
    }
}

TEST(DigestTest, ShrunkFileHashesWhatTheReadsReturn) {
    // The size says two blocks; the file holds "abc": the second block hashes no bytes.
    TempDir dir;
    // A numeric size that is larger than the file still yields a digest.
    EXPECT_EQ(ComputeDvxn(dir.Write("s.bin", "abc"), "1000005"), "808D83308E1657EE998A09A8FB378DEB");
    // A size that is not a number is reported as a FileFault and not as an empty string.
    const Result<std::string, FileFault> noNumber = DigestFile(dir.Write("t.bin", "abc"), "abc");
    ASSERT_FALSE(noNumber) << "a size that is no number reads nothing";
    EXPECT_EQ(noNumber.Error().code, FileFaultCode::SizeNotANumber);
}

TEST(DigestTest, StopEndsTheDigestAtTheEndOfTheBlockAndClosesTheFile) {
    TempDir dir;
    const std::string path = dir.Write("big.bin", std::string(5000000, 'z'));
    const int descriptorsBefore = OpenDescriptors();
    TestRun run;
    StopAfterFirstBlock progress(run.Stop());
    // The empty string is how ComputeDvxn reports a stopped digest.
    EXPECT_EQ(ComputeDvxn(path, "5000000", &progress, run.Context()), "");
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 20})) << "the digest went on after Stop";
    // The stopped digest must have closed its descriptor, or the count would be one higher.
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    // Until the token is cleared, the same context would stop the next digest as well.
    run.Stop().Clear();
    EXPECT_EQ(ComputeDvxn(path, "5000000", nullptr, run.Context()).size(), 32u);
}

TEST(DigestTest, DigestRunsNoEventsOfItsCaller) {
    TempDir dir;
    const std::string path = dir.Write("e.bin", "abc");
    const std::string big = dir.Write("big.bin", std::string(3000000, 'e'));
    bool handled = false;
    // A zero-delay timer is queued on this thread and runs only when this thread processes events.
    QTimer::singleShot(0, [&handled] { handled = true; });
    // Two threads let the three-million-byte file take the pooled path as well as the one-block
    // path.
    TestRun run(2);
    EXPECT_EQ(ComputeDvxn(path, "3", nullptr, run.Context()), "EC0405C5AEF93E771CD80E0DB180B88B");
    EXPECT_EQ(ComputeDvxn(big, "3000000", nullptr, run.Context()).size(), 32u);
    EXPECT_FALSE(handled) << "the digest ran the caller's events";
    // Shows that the event was only queued, so the earlier check proves something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

TEST(DigestTest, SizesAboveFourGigabytesAreExact) {
    TempDir dir;
    for (const std::int64_t size :
         {std::int64_t{3000000000}, std::int64_t{4294967296}, std::int64_t{6442450945}}) {
        const std::string path = dir.File("sparse.bin");
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate makes a sparse file, so these sizes need no real disk space.
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        EXPECT_EQ(FileSize64(path), size);
    }
}

TEST(DigestTest, AnythingButARegularFileHasNoSizeAndNoDvxnAndSaysWhy) {
    TempDir dir;
    const std::string target = dir.Write("real.bin", "abc");
    const std::string link = dir.File("link.bin");
    // A symlink to a regular file is followed: it gets the target's size and the digest of "abc".
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(FileSize64(link), 3);
    EXPECT_EQ(Dvxn(link), "EC0405C5AEF93E771CD80E0DB180B88B");

    const std::string dangling = dir.File("dangling.bin");
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dangling.c_str()), 0);
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        FileFaultCode code;
        std::string text;
    } cases[] = {
        {dir.Path(), FileFaultCode::NotRegular, "not a regular file"},
        // A FIFO with no writer would block an open for reading forever: this test would hang.
        {fifo, FileFaultCode::NotRegular, "not a regular file"},
        {std::string("/dev/zero"), FileFaultCode::NotRegular, "not a regular file"},
        {dangling, FileFaultCode::Missing, "no such file"},
        {dir.File("missing"), FileFaultCode::Missing, "no such file"},
        {target + "/below", FileFaultCode::Missing, "no such file"},
    };
    for (const auto& c : cases) {
        // FileSize64 gives 0 for all of these, the same value an empty file gives.
        EXPECT_EQ(FileSize64(c.path), 0) << c.path;
        ProgressRecorder progress;
        // Told by the file itself: the size "0" these give an empty file too is no help.
        const Result<std::string, FileFault> dvxn = DigestFile(c.path, "0", &progress);
        ASSERT_FALSE(dvxn) << c.path;
        EXPECT_EQ(dvxn.Error().code, c.code) << c.path;
        EXPECT_EQ(FileFaultText(dvxn.Error()), c.text) << c.path;
        // Given a size, ComputeDvxn still fails with an empty string, and it reports no progress
        // at all, not even the starting 0.
        EXPECT_EQ(ComputeDvxn(c.path, "1000", &progress), "") << c.path;
        EXPECT_TRUE(progress.percents.empty()) << c.path;
    }
}
