/*
 * Turns one stat result into FileAttributes: kind, permission bits, owner, group, inode, link
 * count and nanosecond times, plus a symbolic link's target or an executable file's capability
 * attribute. ReadFileAttributes makes the stat or lstat itself and returns its errno on failure,
 * while FileAttributesOfLook takes a look already made and reads a link's target relative to a
 * folder descriptor. Each kind also maps to a display name and to a short key that FileKindFromKey
 * reads back.
 */
#include "base/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace {
constexpr const char* kCapabilityName = "security.capability";

FileKind KindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return FileKind::Link;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    // Character and block devices both become Device; whatever matches no test is File.
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    return FileKind::File;
}

std::string LinkTarget(int folder, const char* name, std::size_t sizeHint) {
    // A link's st_size is its target's length, so size + 1 bytes fit it; a zero hint starts at
    // 256.
    std::vector<char> buffer(sizeHint > 0 ? sizeHint + 1 : 256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, buffer.data(), buffer.size());
        // A failed read gives an empty target, not an error.
        if (n < 0)
            return {};
        // readlinkat neither terminates nor reports truncation, so only a result shorter than the
        // buffer is known complete: a 10-byte target with hint 10 gets 11 bytes and n = 10 passes.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);  // the link was retargeted between the two looks
    }
}

// Read from the entry itself: a link has none, and following it would tell the target's.
std::string Capabilities(const std::string& path, bool follow) {
    // An attribute longer than 64 bytes makes the call fail, and caps stays empty.
    std::array<char, 64> buffer{};
    const ssize_t n = follow ? ::getxattr(path.c_str(), kCapabilityName, buffer.data(), buffer.size())
                             : ::lgetxattr(path.c_str(), kCapabilityName, buffer.data(), buffer.size());
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

Result<FileAttributes, int> ReadFileAttributes(const std::string& path, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return MakeUnexpected(errno);
    // AT_FDCWD with the whole path makes readlinkat act as readlink on that path.
    return FileAttributesOfLook(st, AT_FDCWD, path.c_str(), path, follow);
}

FileAttributes FileAttributesOfLook(const struct stat& st, int folder, const char* name,
                                    const std::string& path, bool follow) {
    FileAttributes attributes;
    attributes.kind = KindOf(st.st_mode);
    attributes.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    attributes.owner = st.st_uid;
    attributes.group = st.st_gid;
    attributes.inode = st.st_ino;
    attributes.links = st.st_nlink;
    // Seconds and nanoseconds in one 64-bit count: 2 s and 5 ns give 2000000005.
    attributes.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    attributes.ctime = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (attributes.kind == FileKind::Link)
        attributes.target = LinkTarget(folder, name, static_cast<std::size_t>(st.st_size));
    // File capabilities give privileges only to a program that is run: a file nobody may execute
    // is not asked, which halves the system calls of a scan, and one made executable changes its
    // mode (a finding) and is asked from then on.
    else if (attributes.kind == FileKind::File && (attributes.mode & 0111) != 0)
        attributes.caps = Capabilities(path, follow);
    return attributes;
}

const char* FileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::File:
            return "file";
        case FileKind::Link:
            return "symbolic link";
        case FileKind::Folder:
            return "folder";
        case FileKind::Fifo:
            return "FIFO";
        case FileKind::Socket:
            return "socket";
        case FileKind::Device:
            return "device";
    }
    // Reached only for a value outside the enumerators.
    return "file";
}

namespace {
// Short keys, unlike FileKindName's display names ("link", not "symbolic link"), used both ways by
// FileKindKey and FileKindFromKey.
constexpr std::array<std::pair<FileKind, const char*>, 6> kKeys{{{FileKind::File, "file"},
                                                                 {FileKind::Link, "link"},
                                                                 {FileKind::Folder, "folder"},
                                                                 {FileKind::Fifo, "fifo"},
                                                                 {FileKind::Socket, "socket"},
                                                                 {FileKind::Device, "device"}}};
}  // namespace

const char* FileKindKey(FileKind kind) {
    for (const auto& [k, key] : kKeys)
        if (k == kind)
            return key;
    return "file";
}

// kind is set only on a match; an unknown key returns false and leaves it as it was.
bool FileKindFromKey(const std::string& key, FileKind& kind) {
    for (const auto& [k, name] : kKeys)
        if (key == name) {
            kind = k;
            return true;
        }
    return false;
}
