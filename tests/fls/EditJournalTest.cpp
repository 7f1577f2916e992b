// The Main commands that rewrite the list keep its journal in step, or leave both as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fls/EditCommands.h"
#include "fls/ListJournal.h"
#include "fls/MainPanelFixture.h"

namespace {

// This is a 32-character filler for the extra columns of the type-2 rows.
const std::string kD1(32, 'A');

class EditJournalTest : public MainPanelFixture {
protected:
    // This wraps commands.Run, which takes the command's integer value.
    void Run(MainCommand command) { commands.Run(static_cast<int>(command)); }

    // A journal beside the list holding attributes for the items.
    static void Journal(const std::string& fls, const std::vector<std::string>& items) {
        // All items are written in one Begin/Commit transaction, with mode 0644; a failed ASSERT
        // returns from this helper early.
        auto journal = ListJournal::Open(ListJournal::PathFor(fls), JournalAccess::Create);
        ASSERT_TRUE(journal);
        ASSERT_TRUE((*journal)->Begin());
        for (const std::string& item : items) {
            FileAttributes attributes;
            attributes.mode = 0644;
            ASSERT_TRUE((*journal)->PutAttributes(item, attributes));
        }
        ASSERT_TRUE((*journal)->Commit());
    }
    static bool HasAttributes(const std::string& fls, const std::string& item) {
        // This returns true only when the lookup succeeded and found attributes stored for the
        // item.
        auto journal = ListJournal::Open(ListJournal::PathFor(fls), JournalAccess::Read);
        EXPECT_TRUE(journal);
        auto kept = (*journal)->Attributes(item);
        EXPECT_TRUE(kept);
        return kept && kept->has_value();
    }
    // "kind item cause" of each history entry, oldest first.
    static std::vector<std::string> History(const std::string& fls) {
        auto journal = ListJournal::Open(ListJournal::PathFor(fls), JournalAccess::Read);
        EXPECT_TRUE(journal);
        // Each entry is formatted as kind, item and cause joined by spaces, so tests compare plain
        // strings.
        auto entries = (*journal)->History({}, 0);
        EXPECT_TRUE(entries);
        std::vector<std::string> lines;
        for (const HistoryEntry& entry : *entries)
            lines.push_back(entry.kind + " " + entry.item + " " + entry.cause);
        return lines;
    }
};

TEST_F(EditJournalTest, RemovedErrorRowsLeaveTheJournalAndAddedRowsEnterIt) {
    // "/twin" appears twice, once with ERROR, so removing its error row still leaves it in the
    // list.
    const std::string fls = Write("l.fls", 2,
                                  {{"/ok", "1", "1", kD1, kD1},
                                   {"/bad", "1", "1", "ERROR", kD1},
                                   {"/twin", "1", "1", "ERROR", kD1},
                                   {"/twin", "1", "1", kD1, kD1}});
    // The journal has entries for "/ok", "/bad" and "/twin" before the list is loaded.
    Journal(fls, {"/ok", "/bad", "/twin"});
    ASSERT_TRUE(Load(fls));
    host.QueueAnswer(true);
    Run(MainCommand::RemoveErrorRows);
    EXPECT_EQ(model.Status(), "Error rows have been removed.");
    EXPECT_TRUE(HasAttributes(fls, "/ok"));
    EXPECT_FALSE(HasAttributes(fls, "/bad"));
    // Another row still names it: its attributes stay.
    EXPECT_TRUE(HasAttributes(fls, "/twin"));
    // Only "/bad" vanished from the list, so it gets the single "dropped" history entry.
    EXPECT_EQ(History(fls), std::vector<std::string>{"dropped /bad error row removed"});

    // Only "/new" is a new item here: the comment row and the existing "/ok" add no history entry.
    const std::string second =
        Write("second.fls", 2,
              {{"/new", "2", "2", kD1, kD1}, {"#note", "", "", "", ""}, {"/ok", "1", "1", kD1, kD1}});
    host.QueueFile(second);
    Run(MainCommand::AddFls);
    EXPECT_EQ(model.Status(), "FLS has been added.");
    EXPECT_EQ(History(fls), (std::vector<std::string>{"dropped /bad error row removed", "new /new added"}));

    // Swap and removing duplicates change no item: the journal has nothing new to say.
    Run(MainCommand::Swap);
    EXPECT_EQ(model.Status(), "Swapping done.");
    Run(MainCommand::RemoveDuplicates);
    EXPECT_EQ(model.Status(), "Duplicates have been removed.");
    EXPECT_TRUE(HasAttributes(fls, "/ok"));
    // Still two entries after Swap and RemoveDuplicates, which is what the comment above expects.
    EXPECT_EQ(History(fls).size(), 2u);
}

TEST_F(EditJournalTest, AJournalThatCannotBeWrittenIsNamedAndTheListIsLeftAsItWas) {
    const std::string fls = Write(
        "l.fls", 2, {{"/a", "1", "2", kD1, kD1}, {"/a", "1", "2", kD1, kD1}, {"/e", "1", "1", "ERROR", kD1}});
    const std::string second = Write("second.fls", 2, {{"/new", "2", "2", kD1, kD1}});
    const std::string before = TempDir::Read(fls);
    // 4096 bytes of 'x' at the journal path make it a damaged journal, so every command must
    // refuse.
    dir.Write("l.fls.journal", std::string(4096, 'x'));  // no journal a rewrite could keep in step
    ASSERT_TRUE(Load(fls));
    // asks queues a yes for the confirmation question; picks queues the second file for the AddFls
    // dialog.
    struct Case {
        MainCommand command;
        bool asks;
        bool picks;
    };
    for (const Case& c :
         {Case{MainCommand::Swap, false, false}, Case{MainCommand::RemoveDuplicates, false, false},
          Case{MainCommand::RemoveErrorRows, true, false}, Case{MainCommand::AddFls, false, true}}) {
        // Failures are labelled with the command's entry name so the loop shows which case broke.
        SCOPED_TRACE(kMainCommandEntries[static_cast<std::size_t>(c.command)]);
        if (c.asks)
            host.QueueAnswer(true);
        if (c.picks)
            host.QueueFile(second);
        // Taking a baseline lets each command be checked for adding exactly one message.
        const int messages = host.Count("message");
        Run(c.command);
        EXPECT_EQ(model.Status(), kStatusError);
        ASSERT_EQ(host.Count("message"), messages + 1);
        // rfind with position 0 tests whether the text starts with the prefix; the message must
        // name the list and its damaged journal path.
        EXPECT_EQ(
            host.Texts("message").back().rfind(
                "Cannot keep the journal of " + fls + " in step: the journal " + fls + ".journal is damaged",
                0),
            0u)
            << host.Texts("message").back();
        EXPECT_TRUE(host.Texts("message").back().ends_with("; the list is left as it was."));
        // The list keeps its original bytes after every one of the four commands.
        EXPECT_EQ(TempDir::Read(fls), before);
    }
}

}  // namespace
