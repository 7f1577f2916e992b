#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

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

// Opens a regular file (or a link to one) for reading; -1 for anything else or on failure.
int OpenRegular(const std::string& path);

// FileSize64's decimal text; anything else counts as no bytes.
std::int64_t ParseSize(const std::string& size);

// Reads up to length bytes at offset; fewer only at the end of the file, -1 on a read error.
ssize_t ReadBlockAt(int fd, unsigned char* buffer, std::size_t length, std::int64_t offset);

class DigestObserver;

void ReportDigestProgress(DigestObserver* observer, int percent);
// The report after a block: 100 - 100 * remaining / total, both counted in whole millions of
// bytes; none for a file of less than one million bytes.
void ReportBlockDone(DigestObserver* observer, std::int64_t total, std::int64_t remaining);

std::string Uppercase(std::string text);
