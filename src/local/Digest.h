#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/FileSize.h"
#include "base/Result.h"
#include "base/RunContext.h"
#include "local/FileFault.h"

// Receives the digest percent of the file being digested (0 at the start, 100 at the end,
// whole-million steps between).
class DigestObserver {
public:
    virtual ~DigestObserver() = default;
    virtual void OnDigestProgress(int percent) = 0;
};

inline constexpr std::int64_t kDigestBlockSize = 1000000;

// The DVXN of an existing empty file: the MD5 of no bytes. A chain over one or more blocks is an
// MD5 of hex text, so it does not meet this value in practice.
inline constexpr const char* kEmptyFileDvxn = "D41D8CD98F00B204E9800998ECF8427E";

// The DVXN: chained MD5 over 1,000,000-byte blocks, 32 uppercase hex characters, and
// kEmptyFileDvxn for an existing regular file of size "0". None, with the cause, when the file
// cannot be opened, is not a regular file, the provider is missing, a read fails, or the
// context's stop is requested at the end of a block. size is FileSize64's decimal text for the
// path. With the context's digest pool the blocks are hashed on its workers and chained here in
// block order; the result is the same.
Result<std::string, FileFault> DigestFile(const std::string& path, const std::string& size,
                                          DigestObserver* observer = nullptr, const RunContext& context = {});
// The same, empty when no DVXN was made.
std::string ComputeDvxn(const std::string& path, const std::string& size, DigestObserver* observer = nullptr,
                        const RunContext& context = {});

// Every read of file contents goes through this; tests put in one that fails or changes the
// file on demand. It reads like pread. Set it while no digest runs; nullptr restores pread.
using DigestReadFunction = ssize_t (*)(int fd, void* buffer, std::size_t length, off_t offset);
void SetDigestRead(DigestReadFunction read);
DigestReadFunction DigestRead();

// MD5 of the bytes as 32 uppercase hex characters; empty when the hash cannot be made.
std::string Md5Hex(const void* data, std::size_t length);

// The MD5 method is fetched once per process on first need and released at exit.
bool DigestProviderAcquired();
void ReleaseDigestProvider();
