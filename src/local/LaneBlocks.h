#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/StopToken.h"
#include "local/Md5Method.h"
#include "local/Md5Path.h"

// Blocks of a file hashed together in the MD5 lanes, and the buffer they are read into.

// A buffer of at least bytes, the calling thread's own, kept for its next use: the lanes need
// their blocks in memory at once, and the digests run on a few long-lived threads.
unsigned char* LaneBuffer(std::size_t bytes);

// Blocks read and hashed at once: as many as the lanes hash in one pass (one on the OpenSSL path).
int BlocksPerLaneRun();

// The path for hashing this many messages together: the process's, but OpenSSL for one or two,
// which a vector pass would hash at a sixteenth (an eighth) of its width, slower than OpenSSL.
Md5Path PathForMessages(std::size_t messages);

struct LaneBlockHash {
    bool readFailed = false;
    int readError = 0;  // errno of the failed read
    std::string hex;    // lowercase; empty without a method
};

// Reads count blocks of 1,000,000 bytes from block first of the open file (size bytes are hashed
// from its start), each block as its read returned it (fewer bytes at the end of a file that
// shrank), and hashes them together. The list ends at the first block whose read failed.
// A stop requested meanwhile ends the run between slices with an empty list.
std::vector<LaneBlockHash> HashBlockRun(int fd, std::int64_t size, std::int64_t first, int count,
                                        const Md5Method& md5, const StopToken* stop = nullptr);
