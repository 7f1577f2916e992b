/*
 * Builds a real tree in a temporary folder, lists it with FlsCreation and reads the resulting FLS
 * back as a table. It then checks how FindNewFilesAndMoves pairs rows whose files are gone with
 * newly found files, and how ApplyMoves writes those pairs back into the table. ListedTree holds
 * the folder, the table and its row count, and its Find turns the results into names below the
 * tree, sorted, so that cases can be compared as plain lists. Files are removed, renamed or added
 * between listing and finding, as happens between two scans.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingObservers.h"
#include "fls/FlsFile.h"
#include "local/FlsCreation.h"
#include "local/FollowMoves.h"
#include "local/NewFilesWithMoves.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {
using Files = std::map<std::string, std::string>;  // name below the tree -> content

// The FLS the creation makes of a tree, read back as a table.
struct ListedTree {
    // Declared first so that it exists before the path in tree is built from it.
    TempDir dir;
    // The trailing "/" lets substr(tree.size()) give names relative to the tree, such as
    // "a/x.txt".
    std::string tree = dir.File("tree/");
    FlsTable table;
    int rows = 0;

    // Writes every file, runs the creation, and expects it to finish as Done. If reading the list
    // back fails, rows stays 0 and the failed EXPECT reports it.
    explicit ListedTree(const Files& files, PrefixOption prefix = PrefixOption::Absolute) {
        for (const auto& [name, content] : files)
            dir.Write("tree/" + name, content);
        AppState state;
        ScriptedHost host;
        CreationRecorder observer;
        CreationSettings settings;
        settings.folder = tree;
        settings.prefixOption = prefix;
        const std::string fls = dir.File("list.fls");
        // The state, host and observer are local, so each listing starts fresh.
        EXPECT_EQ(FlsCreation(state, host, observer).RunTo(settings, fls).outcome, CreationOutcome::Done);
        const FlsResult read = ReadFls(table, fls, 0, kTypedFile);
        EXPECT_TRUE(read);
        rows = read ? *read : 0;
    }

    // The moves as "old -> new" and the new files, names below the tree.
    std::pair<std::vector<std::string>, std::vector<std::string>> Find(const RunContext& context = {}) {
        std::vector<std::string> found;
        const NewFilesWithMoves result = FindNewFilesAndMoves(
            table, rows, {}, tree, dir.File("list.fls"), false,
            [&](const std::string& path) { found.push_back(path.substr(tree.size())); }, context);
        // newFiles is the count the finder reports, and it must agree with the number of callback
        // calls.
        EXPECT_EQ(result.found.outcome, NewFilesOutcome::Done);
        EXPECT_EQ(result.found.newFiles, static_cast<int>(found.size()));
        std::vector<std::string> moves;
        for (const MovedFile& move : result.moves)
            moves.push_back(move.oldPath.substr(tree.size()) + " -> " + move.newPath.substr(tree.size()));
        // Both lists are sorted, so the comparison does not depend on the order of the walk or of
        // the workers.
        std::sort(found.begin(), found.end());
        std::sort(moves.begin(), moves.end());
        return {moves, found};
    }
};
}  // namespace

// A missing row is paired only when exactly one new file matches its content, and that file
// matches no other missing row. Any ambiguity leaves no move and every added file reported as new.
// An empty file and a copy whose original still exists are never treated as moves.
TEST(FindMovesTest, PairsAMissingRowWithItsOneMatchAndNeverGuesses) {
    struct Case {
        const char* what;
        Files before;
        std::vector<std::string> removed;
        Files added;
        std::vector<std::string> moves;
        std::vector<std::string> newFiles;
    };
    const Case cases[] = {
        {"one move to another folder",
         {{"a/x.txt", "hello"}, {"keep.txt", "k"}},
         {"a/x.txt"},
         {{"b/x.txt", "hello"}},
         {"a/x.txt -> b/x.txt"},
         {}},
        {"a rename in the same folder",
         {{"a/x.txt", "hello"}},
         {"a/x.txt"},
         {{"a/y.txt", "hello"}},
         {"a/x.txt -> a/y.txt"},
         {}},
        {"two candidates of the same size, one match",
         {{"x.txt", "hello"}},
         {"x.txt"},
         {{"p.txt", "hello"}, {"q.txt", "jello"}},
         {"x.txt -> p.txt"},
         {"q.txt"}},
        {"two identical files for one row",
         {{"x.txt", "hello"}},
         {"x.txt"},
         {{"p.txt", "hello"}, {"q.txt", "hello"}},
         {},
         {"p.txt", "q.txt"}},
        {"two rows for one file",
         {{"x.txt", "hello"}, {"y.txt", "hello"}},
         {"x.txt", "y.txt"},
         {{"p.txt", "hello"}},
         {},
         {"p.txt"}},
        {"a same-size file with other content",
         {{"x.txt", "hello"}},
         {"x.txt"},
         {{"p.txt", "jello"}},
         {},
         {"p.txt"}},
        {"an empty file", {{"e.txt", ""}, {"x.txt", "hello"}}, {"e.txt"}, {{"f.txt", ""}}, {}, {"f.txt"}},
        {"a copy of a file that is still there",
         {{"x.txt", "hello"}},
         {},
         {{"p.txt", "hello"}},
         {},
         {"p.txt"}},
        {"two moves at once",
         {{"x.txt", "hello"}, {"y.txt", "world"}},
         {"x.txt", "y.txt"},
         {{"n/x.txt", "hello"}, {"n/y.txt", "world"}},
         {"x.txt -> n/x.txt", "y.txt -> n/y.txt"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own TempDir, so the listing sees only that case's files.
        ListedTree listed(c.before);
        for (const std::string& name : c.removed)
            std::filesystem::remove(listed.tree + name);
        for (const auto& [name, content] : c.added)
            listed.dir.Write("tree/" + name, content);
        // Runs each case with one thread and with three, and both must give the same lists.
        for (int threads : {1, 3}) {
            TestRun run(threads);
            const auto [moves, newFiles] = listed.Find(run.Context());
            EXPECT_EQ(moves, c.moves);
            EXPECT_EQ(newFiles, c.newFiles);
        }
    }
}

TEST(FindMovesTest, AStopDuringThePairingEndsItWithoutAWord) {
    ListedTree listed(Files{{"x.txt", "hello"}});
    std::filesystem::rename(listed.tree + "x.txt", listed.tree + "y.txt");
    TestRun run;
    // Stop is requested before the call, so even the obvious x.txt -> y.txt rename must not be
    // reported, and no new file either.
    run.Stop().Request();
    std::vector<std::string> found;
    const NewFilesWithMoves result = FindNewFilesAndMoves(
        listed.table, listed.rows, listed.tree, listed.tree, {}, false,
        [&](const std::string& path) { found.push_back(path); }, run.Context());
    EXPECT_EQ(result.found.outcome, NewFilesOutcome::Stopped);
    EXPECT_TRUE(result.moves.empty());
    EXPECT_TRUE(found.empty());
}

TEST(FindMovesTest, ApplyMovesFollowsWithinTheBaseAndOtherwiseKeepsTheLastValues) {
    // The Relative prefix makes the Item column hold names relative to the tree, such as
    // "a/x.txt".
    ListedTree listed({{"a/x.txt", "hello"}, {"b/y.txt", "world"}}, PrefixOption::Relative);
    const FlsTable before = listed.table;
    // Joins the Item, NewSize, OldSize, NewDvxn and OldDvxn columns with "|", so a whole row can
    // be compared in one expectation.
    const auto row = [&](const FlsTable& t, int r) {
        const auto i = static_cast<std::size_t>(r);
        std::string text;
        for (const TextColumn* column : {&t.Item, &t.NewSize, &t.OldSize, &t.NewDvxn, &t.OldDvxn})
            text.append(text.empty() ? "" : "|").append((*column)[i]);
        return text;
    };
    // The creation lists the files in the walk's order: find each one's row.
    const auto rowOf = [&](const std::string& item) {
        const std::vector<std::string> items = before.Item.Strings(before.Item.size());
        // Gives the row count when the item is absent, which the ASSERT_LT below catches.
        return static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin());
    };
    const int x = rowOf("a/x.txt");
    const int y = rowOf("b/y.txt");
    ASSERT_LT(std::max(x, y), listed.rows);
    const std::string hello(before.NewDvxn[static_cast<std::size_t>(x)]);
    const std::string world(before.NewDvxn[static_cast<std::size_t>(y)]);
    const std::string base = listed.tree;
    // "hello" and "world" are five bytes each, hence the size "5". The second move leaves the base
    // folder.
    const std::vector<MovedFile> moves{{x, base + "a/x.txt", base + "c/x.txt", "5", hello},
                                       {y, base + "b/y.txt", listed.dir.File("outside/y.txt"), "5", world}};

    // A table as a scan leaves it for two missing files found once gone already: fresh ERROR,
    // previous ERROR. Followed, the row inside the base names its new place with its values
    // twice; the one outside cannot be named and keeps its values for the next scan.
    FlsTable scanned = before;
    // Both files are marked ERROR in all four value columns, as the text above describes.
    for (int i : {x, y}) {
        const auto r = static_cast<std::size_t>(i);
        for (TextColumn* column : {&scanned.NewSize, &scanned.OldSize, &scanned.NewDvxn, &scanned.OldDvxn})
            column->Set(r, "ERROR");
    }
    FlsTable table = scanned;
    // With the fourth argument true, row x is renamed to c/x.txt and has the size and digest in
    // both its new and old columns. Row y, whose target is outside the base, is listed as
    // unfollowed; it takes the new values and keeps ERROR in the old ones.
    AppliedMoves applied = ApplyMoves(table, moves, base, true, true);
    EXPECT_TRUE(applied.changed);
    EXPECT_EQ(applied.unfollowed, std::vector<int>{y});
    EXPECT_EQ(row(table, x), "c/x.txt|5|5|" + hello + "|" + hello);
    EXPECT_EQ(row(table, y), "b/y.txt|5|ERROR|" + world + "|ERROR");

    table = scanned;
    // With the fourth argument false, no row is renamed and none is listed as unfollowed. Row x
    // keeps its name but takes the new values.
    applied = ApplyMoves(table, moves, base, false, true);
    EXPECT_TRUE(applied.changed);
    EXPECT_TRUE(applied.unfollowed.empty());
    EXPECT_EQ(row(table, x), "a/x.txt|5|ERROR|" + hello + "|ERROR");
    // Once the values are kept, keeping them again changes nothing: no rewrite.
    EXPECT_FALSE(ApplyMoves(table, moves, base, false, true).changed);

    // A table as read (new --add): unfollowed rows stay exactly as they are.
    table = before;
    // With the last argument false, the table read before any scan is left unchanged.
    EXPECT_FALSE(ApplyMoves(table, moves, base, false, false).changed);
    EXPECT_EQ(row(table, y), row(before, y));
}
