#pragma once

#include <cstdint>
#include <string>

struct StreamDvxnResult {
    std::int64_t size = 0;  // the bytes read
    std::string dvxn;       // empty when a read failed
    int error = 0;          // errno of the failed read
};

// The DVXN of everything that can be read from fd (standard input, a pipe), in the same
// 1,000,000-byte blocks and chain as a file's. Nothing read at all gives the MD5 of no bytes,
// as an empty file does.
StreamDvxnResult ComputeStreamDvxn(int fd);
