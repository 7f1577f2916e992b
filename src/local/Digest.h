#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Receives the digest percent of the file being digested (0 at the start, 100 at the end,
// whole-million steps between).
class DigestObserver {
public:
    virtual ~DigestObserver() = default;
    virtual void OnDigestProgress(int percent) = 0;
};

inline constexpr std::int64_t kDigestBlockSize = 1000000;

// Size of a regular file (or a link to one); 0 for anything else or on failure.
std::int64_t FileSize64(const std::string& path);

// The DVXN: chained MD5 over 1,000,000-byte blocks, 32 uppercase hex characters; empty when
// the file cannot be opened, is not a regular file, size is "0", the provider is missing,
// or StopFlag is -1 at the end of a block. size is FileSize64's decimal text for the path.
std::string ComputeDvxn(const std::string& path, const std::string& size,
                        DigestObserver* observer = nullptr);

// MD5 of the bytes as 32 uppercase hex characters; empty when the hash cannot be made.
std::string Md5Hex(const void* data, std::size_t length);

// The MD5 method is fetched once per process on first need and released at exit.
bool DigestProviderAcquired();
void ReleaseDigestProvider();
