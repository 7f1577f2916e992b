#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "local/Digest.h"
#include "local/Md5Method.h"

// A digest made in one go on a worker thread, and reported later on the calling thread as
// ComputeDvxn would have reported it while it ran.
struct DigestOutcome {
    bool opened = false;      // false: nothing was read and nothing is reported
    std::int64_t blocks = 0;  // blocks read and hashed
    bool readFailed = false;  // the read of the block after those failed
    std::string dvxn;         // uppercase, empty when none was made
    FileFault fault;          // why the file could not be opened or read
};

// The DVXN of size bytes of a file (meant for files of a few blocks), on any thread: no turns,
// no progress and no stop test; the calling thread tests its stop token when it reports.
// measured: MeasureFileSize has just found the path to be a regular file of that size.
DigestOutcome DigestWholeFile(const std::string& path, std::int64_t size, const Md5Method& md5,
                              bool measured = false);

// Digests of several small files made together: their blocks are read into the calling thread's
// buffer and hashed at once in the MD5 lanes, then their chains are hashed step by step, again
// all files at once. Each outcome is what DigestWholeFile gives for its file.
class WholeFileBatch {
public:
    // md5 must outlive the batch.
    explicit WholeFileBatch(const Md5Method& md5);
    WholeFileBatch(const WholeFileBatch&) = delete;
    WholeFileBatch& operator=(const WholeFileBatch&) = delete;

    // Whether a file of size bytes still fits beside those read (an empty batch takes any file
    // of up to kWholeFileBlocks blocks).
    bool Fits(std::int64_t size) const;
    // Opens and reads the file now; the outcome gets its DVXN when Hash runs, and must live until.
    void Read(const std::string& path, std::int64_t size, bool measured, DigestOutcome& outcome);
    // Hashes what was read into the outcomes; the batch is empty again.
    void Hash();

    static constexpr std::int64_t kWholeFileBlocks = 4;

private:
    struct File {
        DigestOutcome* outcome;
        std::size_t firstBlock;
        std::size_t blocks;
    };
    const Md5Method& m_md5;
    std::size_t m_capacity;
    unsigned char* m_buffer;
    std::size_t m_used = 0;
    std::vector<File> m_files;
    std::vector<Md5Part> m_blocks;  // the bytes each block's read returned
};

// Reports the outcome as ComputeDvxn(path, size, observer, context) would have, testing the
// stop token at each block's end, and returns what DigestFile
// would have returned.
Result<std::string, FileFault> ReplayDvxn(const DigestOutcome& outcome, const std::string& size,
                                          DigestObserver* observer, const RunContext& context = {});
