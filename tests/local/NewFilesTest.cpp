/*
 * Tests the search for files below a folder that no row of an FLS names: FindNewFiles over a
 * loaded table, FindNewFilesWhileReading with rows read during the walk, RowsCommonFolder,
 * AddedRowPrefix and AppendCreatedRows. Each fixture test starts from tree/ with a.txt, sub/b.txt
 * and sub/deep/c.txt. It makes an FLS for that tree with the creation engine (Create), reads it
 * into the shared table (Load), changes the tree, and then asks NewFiles for what is new. Load
 * overwrites table and rows, and NewFiles overwrites result, so a check of result must come after
 * the NewFiles call it is about.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingObservers.h"
#include "fls/FlsFile.h"
#include "fls/ListSettingsRows.h"
#include "local/AppendCreatedRows.h"
#include "local/FindNewFiles.h"
#include "local/FlsCreation.h"
#include "local/NewFilesWithMoves.h"
#include "local/WalkFolder.h"
#include "support/FlsText.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {
// Splits text at each CRLF and keeps that "\r\n" with its line, so the pieces join back into the
// original text. A last piece with no CRLF is dropped: "h\r\nr1\r\nr2" gives {"h\r\n", "r1\r\n"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The next search starts just past the two-byte terminator that was found.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start + 2));
    return lines;
}

// A tree with its FLS made by the creation engine; the tests then change the tree.
class NewFilesTest : public ::testing::Test {
protected:
    // One file at each of three depths, so a walk covers the top folder, a subfolder and a
    // sub-subfolder.
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/sub/b.txt", "bb");
        dir.Write("tree/sub/deep/c.txt", "c");
    }

    // Runs the creation engine with a fresh state, host and observer, and writes the list to fls.
    // It returns that same path, so a call can be written as Load(Create(...)). An outcome other
    // than Done fails the test, but the path is still returned.
    std::string Create(const std::string& folder, PrefixOption option, const std::string& fls) {
        AppState state;
        ScriptedHost host;
        CreationRecorder observer;
        CreationSettings settings;
        settings.folder = folder;
        settings.prefixOption = option;
        const CreationResult result = FlsCreation(state, host, observer).RunTo(settings, fls);
        EXPECT_EQ(result.outcome, CreationOutcome::Done);
        return fls;
    }
    // Reads the FLS from its first row into table and keeps the row count in rows. Because gtest's
    // ASSERT inside a void helper only leaves the helper, a failed read leaves table and rows as
    // they were before.
    void Load(const std::string& fls) {
        const FlsResult read = ReadFls(table, fls, 0, kTypedFile);
        ASSERT_TRUE(read) << read.Error().cause;
        rows = *read;
    }
    // Collects every path FindNewFiles reports, in the order it reports them. The tests pass the
    // FLS's own path as exclude when that file lies inside the searched tree; base matters only
    // for type 3 rows.
    std::vector<std::string> NewFiles(const std::string& base, const std::string& folder,
                                      const std::string& exclude = {}) {
        std::vector<std::string> found;
        result = FindNewFiles(table, rows, base, folder, exclude,
                              [&](const std::string& path) { found.push_back(path); });
        // The count in the result must match the number of reports, so neither one can drift from
        // the other.
        EXPECT_EQ(result.newFiles, static_cast<int>(found.size()));
        return found;
    }

    TempDir dir;
    std::string tree;
    // Rows read by the last Load. NewFiles uses rows as the number of table rows to consult.
    FlsTable table;
    int rows = 0;
    // Outcome, count and side lists from the last NewFiles call.
    NewFilesResult result;
};
}  // namespace

TEST_F(NewFilesTest, ReportsTheFilesNoRowNamesAsTheCreationWalksThem) {
    // The list is written inside the tree itself, so it shows up in the walk unless it is
    // excluded.
    const std::string fls = Create(tree, PrefixOption::Absolute, tree + "list.fls");  // inside the tree
    Load(fls);
    // The tree is unchanged and the list is excluded, so nothing is new.
    EXPECT_TRUE(NewFiles({}, tree, fls).empty());
    EXPECT_EQ(result.outcome, NewFilesOutcome::Done);

    dir.Write("tree/new.txt", "n");
    // Together with the .cache folder, the link and the FIFO below, this is something the walk
    // does not list. The ASSERT on four expected files shows this.
    dir.Write("tree/.hidden.txt", "h");  // the creation would not list it either
    dir.Write("tree/.cache/x.bin", "x");
    dir.Write("tree/newsub/n1.txt", "1");
    dir.Write("tree/newsub/inner/n2.txt", "2");
    // The renamed file is new, and sub/b.txt is simply no longer there. A missing row does not
    // count here.
    std::filesystem::rename(tree + "sub/b.txt", tree + "sub/b-renamed.txt");
    dir.Write("tree/bad\nname", "x");  // no row can name it: still a new file
    ASSERT_EQ(symlink("sub", (tree + "linked").c_str()), 0);
    ASSERT_EQ(mkfifo((tree + "pipe").c_str(), 0600), 0);

    // The creation's walk, less the files the FLS lists, in its order.
    WalkResult walk;
    // The walk should find six files: a.txt, sub/deep/c.txt, new.txt, sub/b-renamed.txt and the
    // two newsub files. Removing the two listed ones leaves the four that are checked.
    WalkFolder(tree, fls, walk);
    std::vector<std::string> expected;
    for (const std::string& path : walk.files)
        if (path != tree + "a.txt" && path != tree + "sub/deep/c.txt")
            expected.push_back(path);
    ASSERT_EQ(expected.size(), 4u);

    // The unnameable file, which the creation's walk leaves out, is new all the same.
    std::vector<std::string> found = NewFiles({}, tree, fls);
    // The newline name is reported, and it is also recorded separately as unnameable. Nothing is
    // left out and no folder failed to open.
    EXPECT_EQ(result.unnameable, std::vector<std::string>{tree + "bad\nname"});
    EXPECT_TRUE(result.leftOut.empty());
    EXPECT_FALSE(HasUnreadableFolder(result));
    // std::erase returns how many entries it removed. A result of 1 shows the unnameable file was
    // reported exactly once, and the rest must then match the walk's order.
    EXPECT_EQ(std::erase(found, tree + "bad\nname"), 1u);
    EXPECT_EQ(found, expected);
    // Below a subfolder only its own new files; the type 2 base is not used.
    EXPECT_EQ(NewFiles("/elsewhere/", tree + "newsub"),
              (std::vector<std::string>{tree + "newsub/n1.txt", tree + "newsub/inner/n2.txt"}));
}

// Names no row can hold are new files in the walk's order: a folder's own files before those of
// its subfolders, whether a row could name them or not.
TEST_F(NewFilesTest, UnnameableFilesAreNewInTheWalksOrder) {
    // The FLS lies outside the tree, so no exclude is needed.
    Load(Create(tree, PrefixOption::Absolute, dir.File("list.fls")));
    dir.Write("tree/odd/quo\"te", "q");
    dir.Write("tree/odd/deeper/z.txt", "z");
    dir.Write("tree/odd/deeper/deepest/line\nbreak", "l");
    const std::vector<std::string> expected{tree + "odd/quo\"te", tree + "odd/deeper/z.txt",
                                            tree + "odd/deeper/deepest/line\nbreak"};
    // The folder's own quo"te comes before deeper/z.txt, which comes before deepest/line\nbreak.
    // Each file sorts by its folder's depth, whether or not it can be named.
    EXPECT_EQ(NewFiles({}, tree + "odd"), expected);
    // Both the quote and the newline make a name unnameable; the plain z.txt does not.
    EXPECT_EQ(result.unnameable, (std::vector<std::string>{expected[0], expected[2]}));

    // The panel's summary lists them among the new files.
    const NewFilesSummary summary = SummariseNewFiles(table, rows, NewFilesSearch{}, 2).summary;
    EXPECT_EQ(summary.folder, tree);
    EXPECT_EQ(summary.result.newFiles, 3);
    EXPECT_EQ(summary.first, (std::vector<std::string>{"odd/quo\"te", "odd/deeper/z.txt"}));
}

// Read while the walk runs, the rows give what they give read before it: the files met before
// they are in are held and handed on in the walk's order. Refused rows hand nothing on and end
// the walk.
TEST_F(NewFilesTest, RowsReadWhileTheWalkRunsGiveTheSameNewFiles) {
    // The list is created before the tree changes, so the rows do not know about any of the four
    // new files.
    const std::string fls = Create(tree, PrefixOption::Absolute, dir.File("list.fls"));
    dir.Write("tree/n1.txt", "n");
    dir.Write("tree/odd/quo\"te", "q");
    dir.Write("tree/odd/deeper/z.txt", "z");
    dir.Write("tree/sub/n2.txt", "n");
    Load(fls);
    // A plain search over rows read beforehand gives the reference order and unnameable list for
    // every run below.
    const std::vector<std::string> expected = NewFiles({}, tree);
    ASSERT_EQ(expected.size(), 4u);
    const std::vector<std::string> unnameable = result.unnameable;

    // With a 300 ms delay, the walk meets files before any rows exist. With 0 the two overlap
    // unpredictably. Both timings must give the reference result.
    for (const int delayMs : {0, 300}) {
        for (const bool accept : {true, false}) {
            SCOPED_TRACE(std::to_string(delayMs) + (accept ? " accepted" : " refused"));
            FlsTable read;
            bool asked = false;
            // The first function fills the table and returns its row count, or nothing if the read
            // fails. The second sees the rows once they are read and returns whether the search
            // may go on.
            const ListInReading list{[&](FlsTable& into) -> std::optional<int> {
                                         // Late rows: the whole walk is held first.
                                         std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                                         const FlsResult rows = ReadFls(into, fls, 0, kTypedFile);
                                         return rows ? std::optional<int>(*rows) : std::nullopt;
                                     },
                                     [&](const FlsTable& rows) {
                                         asked = true;
                                         // The rows come from an absolute (type 2) list, and the
                                         // judge sees them already read.
                                         EXPECT_EQ(rows.FlsType, 2);
                                         return accept;
                                     }};
            std::vector<std::string> found;
            TestRun run;
            // Arguments: the table to fill, the list's own settings rows, the reader and judge, an
            // empty base, the tree and the FLS to exclude. New paths go to the callback, and
            // run.Context() is what a stop request reaches.
            const std::optional<NewFilesResult> r = FindNewFilesWhileReading(
                read, ReadListSettings(fls), list, {}, tree, fls,
                [&](const std::string& path) { found.push_back(path); }, run.Context());
            EXPECT_TRUE(asked);
            EXPECT_EQ(r.has_value(), accept);
            // A refusal comes back both as an empty result and as a stop request on the run.
            EXPECT_EQ(run.Stop().Requested(), !accept);
            if (!accept) {
                // The files met before the refusal were held back, so none of them reached the
                // callback.
                EXPECT_TRUE(found.empty());
                continue;
            }
            EXPECT_EQ(found, expected);
            EXPECT_EQ(r->newFiles, 4);
            EXPECT_EQ(r->unnameable, unnameable);
            EXPECT_EQ(r->outcome, NewFilesOutcome::Done);
        }
    }
    // Rows that could not be read are still put to the caller, who refuses them.
    bool asked = false;
    TestRun run;
    FlsTable read;
    // The reader fails, but the judge is still asked. No file reaches the callback and no result
    // comes back.
    const std::optional<NewFilesResult> r = FindNewFilesWhileReading(
        read, {},
        {[](FlsTable&) { return std::optional<int>(); }, [&](const FlsTable&) { return asked = true; }}, {},
        tree, {}, [](const std::string&) { ADD_FAILURE(); }, run.Context());
    EXPECT_TRUE(asked);
    EXPECT_FALSE(r);
}

// Rows are tried in the walk's order first; rows in any other order are known all the same, and
// a new file among them is still found.
TEST_F(NewFilesTest, RowsInAnotherOrderThanTheWalksAreKnown) {
    // A second file in sub and in sub/deep means a reversed list orders those rows differently
    // from the walk.
    dir.Write("tree/sub/b2.txt", "b");
    dir.Write("tree/sub/deep/c2.txt", "c");
    const std::string text = TempDir::Read(Create(tree, PrefixOption::Absolute, dir.File("walk.fls")));
    std::vector<std::string> lines = Lines(text);
    // The header stays first, and the rows follow from last to first. The loop stops before rend()
    // - 1, so the header is not added twice.
    std::string reversed = lines.front();
    for (auto line = lines.rbegin(); line + 1 != lines.rend(); ++line)
        reversed += *line;
    Load(dir.Write("reversed.fls", reversed));
    // A list in reversed order still knows every file.
    EXPECT_TRUE(NewFiles({}, tree).empty());
    dir.Write("tree/sub/new.txt", "n");
    EXPECT_EQ(NewFiles({}, tree), std::vector<std::string>{tree + "sub/new.txt"});
    // The same new file is found with the rows in walk order as well.
    Load(dir.File("walk.fls"));
    EXPECT_EQ(NewFiles({}, tree), std::vector<std::string>{tree + "sub/new.txt"});
}

TEST_F(NewFilesTest, ACommentedRowsFileIsKnown) {
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        // Type 2 rows carry the tree's absolute path. Type 3 rows are relative and are joined to
        // the base passed to NewFiles.
        const std::string prefix = type == 2 ? tree : std::string();
        const std::string fls = dir.Write("list" + std::to_string(type) + ".fls",
                                          Header(type) + Q({"#" + prefix + "a.txt", "3", "3", kAbc, kAbc}) +
                                              Q({prefix + "sub/b.txt", "2", "2", "X", "X"}) +
                                              Q({"#just a note", "0", "0", "X", "X"}));
        // a.txt's row is commented out but still names it; sub/b.txt has a row, and "#just a note"
        // names no file. Only sub/deep/c.txt, which no row names, is new.
        Load(fls);
        EXPECT_EQ(NewFiles(tree, tree), std::vector<std::string>{tree + "sub/deep/c.txt"});
    }
}

TEST_F(NewFilesTest, Type3RowsAreTakenBelowTheFolderGiven) {
    // A type 3 list names files relative to the tree, so it also describes a copy placed anywhere
    // else.
    Load(Create(tree, PrefixOption::Relative, dir.File("relative.fls")));
    const std::string copy = dir.File("copy/");
    std::filesystem::copy(tree, copy, std::filesystem::copy_options::recursive);
    dir.Write("copy/sub/extra.txt", "e");

    // Based at the copy, the list knows the copied files, and only the added extra.txt is new,
    // whether the search starts at the copy or at its sub/.
    EXPECT_EQ(NewFiles(copy, copy), std::vector<std::string>{copy + "sub/extra.txt"});
    EXPECT_EQ(NewFiles(copy, copy + "sub/"), std::vector<std::string>{copy + "sub/extra.txt"});
    EXPECT_TRUE(NewFiles(tree, tree).empty());
    // Against the wrong folder nothing is known.
    EXPECT_EQ(NewFiles(tree, copy).size(), 4u);

    // Relative rows made on Windows separate their levels with "\".
    dir.Write("windows.fls", Header(3) + Q({"a.txt", "3", "3", kAbc, kAbc}) +
                                 Q({"sub\\b.txt", "2", "2", "X", "X"}) +
                                 Q({"sub\\deep\\c.txt", "1", "1", "X", "X"}));
    // Backslash-separated rows name the same three files, so nothing is new.
    Load(dir.File("windows.fls"));
    EXPECT_TRUE(NewFiles(tree, tree).empty());
}

TEST_F(NewFilesTest, StopEndsTheWalk) {
    // A list with only a header: every file in the tree is new.
    Load(dir.Write("empty.fls", Header(2)));
    int calls = 0;
    TestRun run;
    result = FindNewFiles(
        table, rows, {}, tree, {},
        [&](const std::string&) {
            ++calls;
            // The stop is requested from inside the first report, so the walk must end before it
            // reports another file.
            run.Stop().Request();
        },
        run.Context());
    EXPECT_EQ(result.outcome, NewFilesOutcome::Stopped);
    EXPECT_EQ(calls, 1);
}

// RowsCommonFolder gives the longest folder, ending in "/", that holds every row not commented
// out. Type 3 rows are first joined to the base, adding a "/" if the base lacks one: "/m" with
// "x/y.txt" and "x/z/w" gives "/m/x/". A single row gives its own folder; comment rows alone give
// "".
TEST(RowsCommonFolder, LongestFolderOfTheMeasuredRows) {
    struct Case {
        int type;
        std::string base;
        std::vector<std::string> items;
        std::string expected;
    };
    const Case cases[] = {
        {2, "", {"/a/b/c.txt", "/a/b/d/e.txt"}, "/a/b/"},
        {2, "", {"/a/b/c.txt"}, "/a/b/"},
        {2, "", {"/a/bc/x", "/a/b/y"}, "/a/"},  // a common start of a name is no common folder
        {2, "", {"#/z/q", "/a/b/c", "/a/b/d"}, "/a/b/"},
        {2, "", {"/etc/a", "/home/b"}, "/"},
        {2, "", {"#/a/b"}, ""},
        {3, "/m", {"x/y.txt", "x/z/w"}, "/m/x/"},
        {3, "/m/", {"top.txt", "x/y"}, "/m/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FlsTable table;
        table.FlsType = c.type;
        // Rows are made before their Item values are set. The count passed to RowsCommonFolder is
        // the number of items.
        table.EnsureRows(static_cast<int>(c.items.size()));
        for (std::size_t i = 0; i < c.items.size(); ++i)
            table.Item.Set(i, c.items[i]);
        EXPECT_EQ(RowsCommonFolder(table, static_cast<int>(c.items.size()), c.base), c.expected);
    }
}

TEST_F(NewFilesTest, AddedRowsAreTheRowsTheCreationWrites) {
    for (const PrefixOption option : {PrefixOption::Absolute, PrefixOption::Relative}) {
        SCOPED_TRACE(static_cast<int>(option));
        const std::string name = std::to_string(static_cast<int>(option));
        // Each prefix option gets its own list name, so the second option's run does not collide
        // with the first's files.
        const std::string fls = Create(tree, option, dir.File(name + ".fls"));
        const std::string before = TempDir::Read(fls);
        dir.Write("tree/sub/new" + name + ".txt", "abc");
        // An empty file as well as one with content, so both kinds of row are appended.
        dir.Write("tree/sub/empty" + name, "");
        // What the creation would write now for the whole tree.
        const std::vector<std::string> all =
            Lines(TempDir::Read(Create(tree, option, dir.File(name + "-all.fls"))));

        Load(fls);
        const std::string sub = tree + "sub/";
        // Type 2 gives sub's absolute path; type 3 gives "sub/" relative to the tree.
        const auto prefix = AddedRowPrefix(table.FlsType, tree, sub);
        ASSERT_TRUE(prefix);
        const std::vector<std::string> found = NewFiles(tree, sub);
        ASSERT_EQ(found.size(), 2u);
        // The return value is the number of rows appended.
        EXPECT_EQ(AppendCreatedRows(fls, sub, *prefix, found), 2);

        const std::vector<std::string> after = Lines(TempDir::Read(fls));
        // The old rows plus the appended ones make as many lines as a full re-creation. The file
        // must keep its old text as its start, and each added line must appear in the re-creation.
        ASSERT_EQ(after.size(), all.size());
        EXPECT_TRUE(TempDir::Read(fls).starts_with(before));
        for (std::size_t i = Lines(before).size(); i < after.size(); ++i)
            EXPECT_NE(std::find(all.begin(), all.end(), after[i]), all.end()) << after[i];
        Load(fls);
        // After reloading, the appended rows make the whole tree known.
        EXPECT_TRUE(NewFiles(tree, tree).empty());
    }
}

TEST_F(NewFilesTest, AddingLeavesAReadOnlyFileAloneAndEndsAnUnfinishedLastRow) {
    // Type 2 ignores the base and adds the missing "/". Type 3 gives the folder relative to the
    // base, "" when the two are equal, and no value when the folder is not below the base.
    EXPECT_EQ(AddedRowPrefix(2, "", tree + "sub"), tree + "sub/");
    EXPECT_EQ(AddedRowPrefix(3, tree, tree), "");
    EXPECT_EQ(AddedRowPrefix(3, tree, tree + "sub"), "sub/");
    EXPECT_FALSE(AddedRowPrefix(3, tree + "sub/", tree));

    const std::vector<std::string> created =
        Lines(TempDir::Read(Create(tree, PrefixOption::Relative, dir.File("all.fls"))));
    const auto rowOfB = std::find_if(created.begin(), created.end(), [](const std::string& line) {
        return line.starts_with("\"sub/b.txt\"");
    });
    ASSERT_NE(rowOfB, created.end());

    // The last row without its line end, as another program may leave it.
    const std::string unfinished = Header(3) + "\"a.txt\",\"3\",\"3\",\"" + kAbc + "\",\"" + kAbc + "\"";
    const std::string fls = dir.Write("out/list.fls", unfinished);
    EXPECT_EQ(AppendCreatedRows(fls, tree, "", {tree + "sub/b.txt"}), 1);
    // Appending first ends the unfinished row with CRLF, then writes the new row exactly as the
    // creation would.
    EXPECT_EQ(TempDir::Read(fls), unfinished + "\r\n" + *rowOfB);

    const std::string kept = TempDir::Read(fls);
    ASSERT_EQ(chmod(fls.c_str(), 0444), 0);
    // A read-only list is refused with -1. Its text is unchanged, and its folder holds no other
    // file afterward.
    EXPECT_EQ(AppendCreatedRows(fls, tree, "", {tree + "a.txt"}), -1);
    EXPECT_EQ(TempDir::Read(fls), kept);
    EXPECT_EQ(EntriesIn(dir.File("out")), std::vector<std::string>{"list.fls"});

    // A stop during the rows adds nothing either.
    ASSERT_EQ(chmod(fls.c_str(), 0644), 0);
    TestRun run;
    run.Stop().Request();
    // The stop was requested before the call, so it returns -1 and the list and its folder are
    // left as they were.
    EXPECT_EQ(AppendCreatedRows(fls, tree, "", {tree + "a.txt"}, nullptr, run.Context()), -1);
    EXPECT_EQ(TempDir::Read(fls), kept);
    EXPECT_EQ(EntriesIn(dir.File("out")), std::vector<std::string>{"list.fls"});
}
