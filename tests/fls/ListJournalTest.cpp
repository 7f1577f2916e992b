/*
 * Tests ListJournal, the per-list store of file attributes and history entries opened with Create,
 * Write or Read access. Changes are made between Begin and Commit, and a later Open of the same
 * path sees what was committed. Attribute lookups must return each item's own value in any order,
 * including items changed within the open transaction. History comes back ordered by time, can be
 * filtered by item and start time, and can be pruned. Opening a missing file or one that is no
 * journal fails with a distinct code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fls/ListJournal.h"
#include "support/TempDir.h"

namespace {
FileAttributes WithMode(std::uint32_t mode) {
    FileAttributes a;
    a.mode = mode;
    // Built with an explicit length of 3 so the embedded NUL and the byte after it are kept and
    // must come back intact.
    a.target = std::string("t\0x", 3);  // bytes, not text
    return a;
}

std::unique_ptr<ListJournal> Opened(const std::string& path, JournalAccess access) {
    auto opened = ListJournal::Open(path, access);
    // On failure the error's cause is shown and null is returned.
    EXPECT_TRUE(opened) << (opened ? "" : opened.Error().cause);
    return opened ? std::move(*opened) : nullptr;
}

std::uint32_t ModeOf(ListJournal& journal, const std::string& item) {
    const auto kept = journal.Attributes(item);
    EXPECT_TRUE(kept);
    // Attributes returns an expected holding an optional; 0 stands for a failed lookup and for an
    // item with no attributes alike.
    return kept && *kept ? (*kept)->mode : 0;
}
}  // namespace

// A scan asks for the rows in the list's order, which is mostly the order they went in: items
// asked out of that order, missing, or changed within the scan still give their own values.
TEST(ListJournal, GivesEachItemItsOwnAttributesInAnyOrder) {
    TempDir dir;
    const std::string path = dir.File("l.fls.journal");
    {
        auto journal = Opened(path, JournalAccess::Create);
        ASSERT_TRUE(journal->Begin());
        for (const char* item : {"a", "b", "c", "d"})
            ASSERT_TRUE(journal->PutAttributes(item, WithMode(static_cast<std::uint32_t>(item[0]))));
        ASSERT_TRUE(journal->Commit());
    }
    auto journal = Opened(path, JournalAccess::Write);
    ASSERT_TRUE(journal->Begin());
    EXPECT_EQ(ModeOf(*journal, "a"), 'a');
    EXPECT_EQ(ModeOf(*journal, "c"), 'c');  // b passed over
    EXPECT_EQ(ModeOf(*journal, "d"), 'd');
    EXPECT_EQ(ModeOf(*journal, "b"), 'b');  // back again
    EXPECT_EQ(ModeOf(*journal, "c"), 'c');
    // An unknown item is a successful lookup with no value, not an error.
    const auto missing = journal->Attributes("x");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    // b is changed and e added inside the open transaction, and Attributes sees the change at
    // once.
    ASSERT_TRUE(journal->PutAttributes("b", WithMode(0755)));
    ASSERT_TRUE(journal->PutAttributes("e", WithMode(0700)));
    EXPECT_EQ(ModeOf(*journal, "b"), 0755u);
    ASSERT_TRUE(journal->Commit());

    // A Read reopen sees the committed values, including the two changed within the second
    // transaction.
    journal = Opened(path, JournalAccess::Read);
    for (const auto& [item, mode] : {std::pair<const char*, std::uint32_t>{"a", 'a'},
                                     {"b", 0755},
                                     {"c", 'c'},
                                     {"d", 'd'},
                                     {"e", 0700}}) {
        const auto kept = journal->Attributes(item);
        ASSERT_TRUE(kept && *kept) << item;
        EXPECT_EQ((*kept)->mode, mode) << item;
        EXPECT_EQ((*kept)->target, std::string("t\0x", 3));
    }
}

TEST(ListJournal, HistoryOldestFirstSinceADateAndPruned) {
    TempDir dir;
    auto journal = Opened(dir.File("l.fls.journal"), JournalAccess::Create);
    ASSERT_TRUE(journal->Begin());
    // Entries go in out of time order: 300, 100, 200.
    ASSERT_TRUE(journal->AddHistory({300, "changed", "a", "0644", "4755", "mode"}));
    ASSERT_TRUE(journal->AddHistory({100, "error", "b", "", "", "no such file"}));
    ASSERT_TRUE(journal->AddHistory({200, "changed", "a", "3", "4", "size"}));
    ASSERT_TRUE(journal->Commit());
    // History with an empty item and time 0 returns all entries sorted by time, so b at 100 comes
    // first and the mode entry at 300 comes last.
    auto all = journal->History("", 0);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].item, "b");
    EXPECT_EQ((*all)[2].cause, "mode");
    // Only a's entries at or after 150 remain, those at 200 and 300; the size entry is first.
    const auto ofA = journal->History("a", 150);
    ASSERT_TRUE(ofA);
    ASSERT_EQ(ofA->size(), 2u);
    EXPECT_EQ((*ofA)[0].newValue, "4");
    ASSERT_TRUE(journal->Begin());
    // Pruning at 250 keeps only the entry at 300.
    ASSERT_TRUE(journal->PruneHistory(250));
    ASSERT_TRUE(journal->Commit());
    EXPECT_EQ(journal->History("", 0)->size(), 1u);
}

TEST(ListJournal, RefusesWhatIsNoJournal) {
    TempDir dir;
    // A missing file is refused with the Missing code.
    const auto missing = ListJournal::Open(dir.File("none.journal"), JournalAccess::Read);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error().code, JournalErrorCode::Missing);
    std::ofstream(dir.File("junk.journal")) << std::string(4096, 'x');
    // A file of junk is refused as Corrupt when opened for writing.
    const auto junk = ListJournal::Open(dir.File("junk.journal"), JournalAccess::Write);
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.Error().code, JournalErrorCode::Corrupt);
}
