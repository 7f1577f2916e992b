#pragma once

#include <cstdint>
#include <string>

#include "base/Result.h"

struct stat;

// What a directory entry is, as lstat tells it (stat, for a list that follows links).
enum class FileKind { File, Link, Folder, Fifo, Socket, Device };

// The attributes a list's journal keeps per row beside the size and the DVXN the list holds.
struct FileAttributes {
    FileKind kind = FileKind::File;
    std::uint32_t mode = 0;  // the permission bits with set-user-ID, set-group-ID and sticky (07777)
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::string target;  // a link's target text, as the link holds it
    std::uint64_t inode = 0;
    std::uint64_t links = 0;  // hard links
    std::int64_t mtime = 0;   // nanoseconds since the epoch
    std::int64_t ctime = 0;
    // The security.capability extended attribute's bytes; empty when none, and for a file nobody
    // may execute (where it grants nothing).
    std::string caps;

    bool operator==(const FileAttributes&) const = default;
};

// The entry at path, the entry itself for a link when follow is false. The error is the errno
// of the failed look.
Result<FileAttributes, int> ReadFileAttributes(const std::string& path, bool follow);
// The same from a look already taken (st: lstat's, or stat's when follow) at the entry name of
// the open folder descriptor folder, as the *at() calls name it; path names the same entry.
// Saves a second look where the entry's size is wanted as well.
FileAttributes FileAttributesOfLook(const struct stat& st, int folder, const char* name,
                                    const std::string& path, bool follow);

// "file", "symbolic link", "folder", "FIFO", "socket", "device".
const char* FileKindName(FileKind kind);
// The journal's word for a kind, and back ("file", "link", "folder", "fifo", "socket", "device").
const char* FileKindKey(FileKind kind);
bool FileKindFromKey(const std::string& key, FileKind& kind);
