#include <gtest/gtest.h>
#include <unistd.h>

#include "base/WatchedAttributes.h"

namespace {
FileAttributes File(std::uint32_t mode) {
    FileAttributes a;
    a.mode = mode;
    a.mtime = 1577836800LL * 1000000000;  // 2020-01-01T00:00:00Z
    return a;
}
}  // namespace

// The watched set as the option gives it: names alone, or changes to the list's set.
TEST(WatchedAttributes, ParsesNamesAndChanges) {
    const WatchedAttributes base = WatchedAttributes::Default();
    EXPECT_EQ(base.Text(), "type,target,mode,owner,group,caps");
    EXPECT_EQ(WatchedAttributes::Parse("+mtime", base)->Text(), "type,target,mode,owner,group,caps,mtime");
    EXPECT_EQ(WatchedAttributes::Parse("-caps,+ctime", base)->Text(), "type,target,mode,owner,group,ctime");
    EXPECT_EQ(WatchedAttributes::Parse("mode,owner", base)->Text(), "mode,owner");
    for (const char* refused : {"", "mode,", "colour", "mode,+mtime", "+"})
        EXPECT_FALSE(WatchedAttributes::Parse(refused, base)) << refused;
}

// Compared on stored values: an owner change needs no root to be told, and only what is watched
// is told.
TEST(WatchedAttributes, ComparesWhatIsWatched) {
    FileAttributes before = File(0755);
    FileAttributes now = File(04755);
    before.owner = 0;
    now.owner = 65534;
    now.mtime += 1000000000;
    const auto changes = CompareAttributes(before, now, WatchedAttributes::Default());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(AttributeChangeText(changes[0]), "mode 0755 -> 4755");
    EXPECT_EQ(AttributeChangeText(changes[1]), "owner root -> " + OwnerText(65534));

    const auto timed = CompareAttributes(before, now, *WatchedAttributes::Parse("mtime", {}));
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(AttributeChangeText(timed[0]),
              "mtime 2020-01-01T00:00:00.000000000Z -> 2020-01-01T00:00:01.000000000Z");
}

// A new kind says it alone: a link's mode or owner belong to another entry than the file's.
TEST(WatchedAttributes, TypeChangeStandsAlone) {
    FileAttributes link = File(0777);
    link.kind = FileKind::Link;
    link.target = "../etc/shadow";
    const auto changes = CompareAttributes(File(0644), link, WatchedAttributes::Default());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(AttributeChangeText(changes[0]), "now a symbolic link to ../etc/shadow");
}
