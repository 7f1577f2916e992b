#pragma once

#include "base/StopToken.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "local/Md5Method.h"

class DigestPool;

// Hashes the 1,000,000-byte blocks of one open file on the digest pool, a few blocks ahead of
// the one asked for, and hands their MD5 values back in block order. A worker reads and hashes
// as many blocks at once as the MD5 lanes take (16 with AVX-512, one with OpenSSL) into its own
// buffer; the runs in flight are bounded, so memory stays the same whatever the file's size.
class BlockHashes {
public:
    // size is the number of bytes to hash from the start of the file; fd stays open meanwhile.
    // A stop requested ends the runs in flight between their slices and Next's wait.
    BlockHashes(DigestPool& pool, int fd, std::int64_t size, const Md5Method& md5,
                const StopToken* stop = nullptr);
    // Waits for the blocks in flight; those not begun are dropped.
    ~BlockHashes();
    BlockHashes(const BlockHashes&) = delete;
    BlockHashes& operator=(const BlockHashes&) = delete;

    // The next block's MD5 in lowercase hex (the MD5 of what the read returned: fewer bytes at
    // the end of a file that shrank); nullopt when its read failed, the pool dropped it or a
    // stop was requested.
    std::optional<std::string> Next();
    // After Next gave nullopt: errno of the failed read, 0 when the pool dropped the block.
    int ReadError() const { return m_readError; }

private:
    struct Shared;
    void Start(std::size_t slot, std::int64_t run);

    DigestPool& m_pool;
    // Released here, on the calling thread, once no job uses it.
    Md5Method m_md5;
    std::shared_ptr<Shared> m_shared;
    std::int64_t m_blocks = 0;
    std::int64_t m_runBlocks = 1;  // blocks a worker reads and hashes at once
    std::int64_t m_runs = 0;
    std::int64_t m_next = 0;
    int m_readError = 0;
};
