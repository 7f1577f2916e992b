#pragma once

#include <cstdint>
#include <string>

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

// Reports the outcome as ComputeDvxn(path, size, observer, context) would have, offering the
// sink its turns and testing the stop token at each block's end, and returns what DigestFile
// would have returned.
Result<std::string, FileFault> ReplayDvxn(const DigestOutcome& outcome, const std::string& size,
                                          DigestObserver* observer, const RunContext& context = {});
