/*
 * Checks the folder lister two ways. A direct List of one folder must name each kind of entry. A
 * lister with or without a helper thread, given folders ahead, must hand back for each Take the
 * same listing a direct List gives now. Described turns a listing into sorted
 * "name:kind:linkError" strings, so comparisons ignore the order the file system returned. Entry
 * builds one expected string of that shape. Taking out of order, taking twice, taking a folder
 * never announced and taking a missing folder must all match a direct List.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "local/FolderLister.h"
#include "support/TempDir.h"

// Listings read ahead on the helper thread are the listings the walk would read itself.

namespace {
// "name:kind" per entry, sorted by name: the listing order is the file system's.
std::vector<std::string> Described(const FolderListing& listing) {
    // Each entry keeps its kind and its link error as well as its name, so a wrong kind or errno
    // fails the comparison too.
    std::vector<std::string> out;
    for (const FolderEntry& entry : listing.entries)
        out.push_back(entry.name + ":" + std::to_string(static_cast<int>(entry.kind)) + ":" +
                      std::to_string(entry.linkError));
    std::sort(out.begin(), out.end());
    return out;
}

// linkError defaults to 0, as for every entry that is not a dangling link.
std::string Entry(const std::string& name, EntryKind kind, int linkError = 0) {
    return name + ":" + std::to_string(static_cast<int>(kind)) + ":" + std::to_string(linkError);
}
}  // namespace

TEST(FolderListerTest, TellsEveryKindOfEntry) {
    TempDir dir;
    dir.Write("f/file.txt", "x");
    dir.Write("f/.hidden", "x");
    dir.Write("f/sub/inner.txt", "x");
    ASSERT_EQ(::symlink(dir.File("f/file.txt").c_str(), dir.File("f/to-file").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("f/sub").c_str(), dir.File("f/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("f/gone").c_str(), dir.File("f/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("f/fifo").c_str(), 0600), 0);

    // "." and ".." come back as Hidden entries beside the dot-file. The dangling link carries
    // ENOENT. A link to a file counts as File, but a link to a folder counts as Other.
    std::vector<std::string> expected = {
        Entry(".", EntryKind::Hidden),        Entry("..", EntryKind::Hidden),
        Entry(".hidden", EntryKind::Hidden),  Entry("dangling", EntryKind::DanglingLink, ENOENT),
        Entry("fifo", EntryKind::Other),      Entry("file.txt", EntryKind::File),
        Entry("sub", EntryKind::Folder),      Entry("to-file", EntryKind::File),
        Entry("to-folder", EntryKind::Other),
    };
    std::sort(expected.begin(), expected.end());
    const FolderListing listing = FolderLister::List(dir.File("f/"));
    EXPECT_EQ(listing.openError, 0);
    EXPECT_EQ(listing.readError, 0);
    EXPECT_EQ(Described(listing), expected);
    // A folder that cannot be opened is reported through openError rather than by failing.
    EXPECT_EQ(FolderLister::List(dir.File("missing/")).openError, ENOENT);
}

TEST(FolderListerTest, ListingsTakenWithAHelperAreThoseListedNowInAnyOrder) {
    TempDir dir;
    std::vector<std::string> folders;
    // Folder di holds i % 7 + 1 files; for example, d9/ holds f0 to f2 because 9 % 7 = 2.
    for (int i = 0; i < 40; ++i) {
        std::string folder = std::to_string(i);
        folder.insert(folder.begin(), 'd');
        folder += '/';
        for (int j = 0; j <= i % 7; ++j)
            dir.Write(folder + "f" + std::to_string(j), "x");
        folders.push_back(dir.File(folder));
    }
    for (const bool helper : {true, false}) {
        FolderLister lister(helper);
        lister.Ahead(folders);
        // Taken in another order than announced, one taken twice (listed anew) and one never
        // announced.
        for (int i = 39; i >= 0; --i)
            EXPECT_EQ(Described(lister.Take(folders[static_cast<std::size_t>(i)])),
                      Described(FolderLister::List(folders[static_cast<std::size_t>(i)])))
                << folders[static_cast<std::size_t>(i)] << (helper ? " with helper" : "");
        // Taken a second time, d0/ is listed anew: it holds only f0, which makes 3 entries with
        // "." and "..".
        EXPECT_EQ(lister.Take(folders[0]).entries.size(), 3u);  // ".", ".." and f0
        const FolderListing missing = lister.Take(dir.File("missing/"));
        EXPECT_EQ(missing.openError, ENOENT);
        EXPECT_TRUE(missing.entries.empty());
    }
}
