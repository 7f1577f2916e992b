#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/Result.h"
#include "local/FileFault.h"

// File reading the digests share on any thread. Nothing here lets events run.

// A descriptor closed when the handle goes.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Opens a regular file (or a link to one) for reading: the descriptor, or why it cannot be had.
Result<int, FileFault> OpenRegular(const std::string& path);
// The same for a path that MeasureFileSize has just found to be a regular file: the look before
// the open is not made again.
Result<int, FileFault> OpenMeasured(const std::string& path);

// The size of a regular file (or a link to one), as FileSize64 gives it, or why there is none:
// an existing empty file is told from a missing one by the file, not by its size.
Result<std::int64_t, FileFault> MeasureFileSize(const std::string& path);

// FileSize64's decimal text; nullopt for anything else.
std::optional<std::int64_t> ParseSize(const std::string& size);

// Reads up to length bytes at offset; fewer only at the end of the file, -1 on a read error
// (errno tells which).
ssize_t ReadBlockAt(int fd, unsigned char* buffer, std::size_t length, std::int64_t offset);

class DigestObserver;

void ReportDigestProgress(DigestObserver* observer, int percent);
// The report after a block: 100 - 100 * remaining / total, both counted in whole millions of
// bytes; none for a file of less than one million bytes.
void ReportBlockDone(DigestObserver* observer, std::int64_t total, std::int64_t remaining);

std::string Uppercase(std::string text);
std::string Lowercase(std::string text);

// One step of the DVXN's chain: the block's lower-case MD5 is appended and the whole hashed again.
void ChainBlockHash(std::string& chain, const std::string& blockHash);
