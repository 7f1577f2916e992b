/*
 * Tests the walk that lists a folder's files, the folder picker, and FlsCreation, which turns a
 * walked folder into an FLS list file. Each creation test builds a tree in a temporary folder and
 * runs a fresh FlsCreation through CreationRun. A ScriptedHost answers its dialogs, and a
 * CreationRecorder logs its statuses, row labels and percents. The written file is then compared
 * byte for byte. Local and Web build the settings, while ListingOrder and FilesBelow give the
 * orders the walk is checked against. Stops go through the TestRun's StopToken, which reaches the
 * walk and the creation through run.Context().
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingObservers.h"
#include "base/Gcc12Restrict.h"
#include "fls/FlsFile.h"
#include "local/FlsCreation.h"
#include "local/PickFolder.h"
#include "local/WalkFolder.h"
#include "support/DeepTree.h"
#include "support/FlsText.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {
// DVXN of a file holding the three bytes "abc".
const std::string kAbcDvxn = "EC0405C5AEF93E771CD80E0DB180B88B";

// Names of a folder's visible entries in the file system's listing order.
std::vector<std::string> ListingOrder(const std::string& folder) {
    // readdir gives entries in the file system's own order, not sorted, so the expected walk order
    // has to be read from the same listings rather than written down.
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // Any name starting with '.' is dropped, which removes "." and ".." as well as the hidden
    // entries the walk also skips.
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(dir);
    return names;
}

// Walks with an empty excluded path and strips the folder prefix from each result, so
// "root/sub/c.txt" comes back as "sub/c.txt". Each path in walk.files must begin with the folder
// for substr to cut the right amount.
std::vector<std::string> FilesBelow(const std::string& folder) {
    WalkResult walk;
    WalkFolder(folder, std::string(), walk);
    std::vector<std::string> rel;
    for (const auto& path : walk.files)
        rel.push_back(path.substr(folder.size()));
    return rel;
}

// Bundles one temporary tree with the state, host and recorder a creation needs. Every Create call
// builds a new FlsCreation over the same state and observer, so the recorder's statuses and labels
// pile up across calls in one test.
struct CreationRun {
    TempDir dir;
    AppState state;
    ScriptedHost host;
    CreationRecorder observer;
    TestRun run;

    // RunTo writes to the given target and opens no save dialog; the dialog path through Run is
    // tested on its own further down.
    CreationResult Create(const CreationSettings& settings, const std::string& target) {
        FlsCreation creation(state, host, observer, run.Context());
        return creation.RunTo(settings, target);
    }
};

// Settings for a list of local paths. Unlike Web it sets no mode, and prefixText only matters for
// PrefixOption::EditablePrefix.
CreationSettings Local(const std::string& folder, PrefixOption option, const std::string& prefix = {}) {
    CreationSettings s;
    s.folder = folder;
    s.prefixOption = option;
    s.prefixText = prefix;
    return s;
}

// Settings for a web list whose rows are URLs under baseUrl; prefixOption is left as it stands.
CreationSettings Web(const std::string& folder, const std::string& baseUrl) {
    CreationSettings s;
    s.mode = CreationMode::Web;
    s.folder = folder;
    s.baseUrl = baseUrl;
    return s;
}
}  // namespace

TEST(WalkFolder, OwnFilesBeforeSubfoldersDepthFirstInListingOrder) {
    TempDir dir;
    const std::string root = dir.File("root/");
    dir.Write("root/a.txt", "a");
    dir.Write("root/sub/c.txt", "c");
    dir.Write("root/sub/deep/d.txt", "d");
    dir.Write("root/sub2/e.txt", "e");
    dir.Write("root/b.txt", "b");

    // Expected order built from the listings: files of a folder first, then each subfolder in turn.
    std::vector<std::string> expected;
    // Recursive lambda that mirrors the rule under test. It collects a folder's files in listing
    // order, then descends into each subfolder in the same order. The std::function is needed
    // because a lambda cannot name itself.
    std::function<void(const std::string&)> expect = [&](const std::string& rel) {
        std::vector<std::string> subs;
        for (const auto& name : ListingOrder(root + rel)) {
            if (std::filesystem::is_directory(root + rel + name))
                subs.push_back(rel + name + "/");
            else
                expected.push_back(rel + name);
        }
        for (const auto& sub : subs)
            expect(sub);
    };
    expect("");

    const auto files = FilesBelow(root);
    EXPECT_EQ(files, expected);
    // The tree holds five files, and the two at the root, a.txt and b.txt, must come first, so
    // neither of the first two results holds a '/'.
    ASSERT_EQ(files.size(), 5u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(files[i].find('/'), std::string::npos) << files[i];
    // sub's own file comes before sub/deep's.
    const auto c = std::find(files.begin(), files.end(), "sub/c.txt");
    const auto d = std::find(files.begin(), files.end(), "sub/deep/d.txt");
    // Depth first: sub's own file is listed before anything in sub/deep.
    EXPECT_LT(c, d);
}

// One tree holds each kind of entry the walk must pass over: hidden files, a hidden folder, a
// hidden file in a subfolder, a link looping back to a parent, a dangling link, a FIFO and the
// excluded output file. Only the three regular files survive, one of them reached through a link
// to a file.
TEST(WalkFolder, SkipsHiddenEntriesLinkedFoldersFifosAndExcludedPath) {
    TempDir dir;
    const std::string root = dir.File("root/");
    dir.Write("root/visible.txt", "v");
    dir.Write("root/.hidden.txt", "h");
    dir.Write("root/.git/config", "x");
    dir.Write("root/sub/.profile", "p");
    dir.Write("root/sub/seen.txt", "s");
    dir.Write("root/out.fls", "old");
    ASSERT_EQ(symlink("..", (root + "sub/loop").c_str()), 0);  // link loop
    ASSERT_EQ(symlink("../visible.txt", (root + "sub/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (root + "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((root + "pipe").c_str(), 0600), 0);

    WalkResult walk;
    // The second argument is a path to exclude, here the list being written, so an old out.fls
    // inside the tree is never listed as one of its own rows.
    WalkFolder(root, root + "out.fls", walk);
    std::vector<std::string> files;
    for (const auto& p : walk.files)
        files.push_back(p.substr(root.size()));
    // Sorted because listing order differs between file systems and this test checks only which
    // files are kept.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"sub/link.txt", "sub/seen.txt", "visible.txt"}));
    // A link that leads nowhere may have named a file: it is left out with a word, not skipped.
    ASSERT_EQ(walk.leftOut.size(), 1u);
    // Only the dangling link is reported. The loop "sub/loop" points at a folder and is dropped
    // without a word, like the FIFO and the hidden entries.
    EXPECT_EQ(LeftOutText(walk.leftOut[0]), root + "dangling: symbolic link whose target is missing");
}

// Five files at the root and one below. The observer requests a stop on the first file found, and
// the walk must notice before taking another entry.
TEST(WalkFolder, StopEndsTheWalkAtTheNextEntry) {
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.Write("root/f" + std::to_string(i), "x");
    dir.Write("root/sub/g", "x");
    TestRun run;
    struct StopAtFirst : WalkObserver {
        explicit StopAtFirst(StopToken& stop) : stop(stop) {}
        // The int argument is not used here; the stop is requested on the first call whatever it
        // holds.
        void OnFileFound(const std::string&, int) override { stop.Request(); }
        StopToken& stop;
    } observer(run.Stop());
    WalkResult walk;
    WalkFolder(dir.File("root/"), std::string(), walk, &observer, run.Context());
    EXPECT_EQ(walk.files.size(), 1u);
}

// Three queued answers, taken in order by three PickFolder calls. A chosen folder gets a trailing
// '/', "/" stays "/", and an empty answer means cancel, which returns the third argument
// unchanged.
TEST(Pickers, FolderGetsTrailingSlashAndCancelKeepsCurrent) {
    ScriptedHost host;
    host.QueueFolder("/home/u/Data");
    host.QueueFolder("/");
    host.QueueFolder("");
    EXPECT_EQ(PickFolder(host, "Select folder to track", "n/a"), "/home/u/Data/");
    EXPECT_EQ(PickFolder(host, "Select folder to track", "n/a"), "/");
    EXPECT_EQ(PickFolder(host, "Select folder to track", "/kept/"), "/kept/");
    // Every call opened the folder dialog with the same title, whether it was answered or
    // cancelled.
    EXPECT_EQ(host.Texts("folder"), std::vector<std::string>(3, "Select folder to track"));
}

TEST(FlsCreation, PrefixOptionsGiveTheirRowsAndTypes) {
    // Absolute keeps the folder and Relative gives no prefix. EditablePrefix drops the leading
    // '/', so "/" alone becomes "".
    EXPECT_EQ(DefaultPrefixText(PrefixOption::Absolute, "/home/u/Data/"), "/home/u/Data/");
    EXPECT_EQ(DefaultPrefixText(PrefixOption::Relative, "/home/u/Data/"), "");
    EXPECT_EQ(DefaultPrefixText(PrefixOption::EditablePrefix, "/home/u/Data/"), "home/u/Data/");
    EXPECT_EQ(DefaultPrefixText(PrefixOption::EditablePrefix, "/"), "");

    struct Case {
        PrefixOption option;
        std::string prefix;  // for the editable option; "@" stands for the default text
        std::string firstField;
        std::string header;
    };
    // Each case writes the same one-file tree, img/logo.gif holding "abc", to its own output file.
    // Only the first field and the type line differ between them.
    CreationRun run;
    const std::string folder = run.dir.File("Data/");
    run.dir.Write("Data/img/logo.gif", "abc");
    const std::string noSlash = folder.substr(1);
    // The fourth case shows the prefix text trimmed of blanks at both ends. The fifth shows that a
    // prefix starting with '/' gives type 2, like Absolute, while every other prefix gives type 3.
    const Case cases[] = {
        {PrefixOption::Absolute, "", folder + "img/logo.gif", "\"Type\",2"},
        {PrefixOption::Relative, "", "img/logo.gif", "\"Type\",3"},
        {PrefixOption::EditablePrefix, "@", noSlash + "img/logo.gif", "\"Type\",3"},
        {PrefixOption::EditablePrefix, "  backup/ ", "backup/img/logo.gif", "\"Type\",3"},
        {PrefixOption::EditablePrefix, " /srv/site/", "/srv/site/img/logo.gif", "\"Type\",2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // "@" is swapped for what the dialog would offer, e.g. "/tmp/x/Data/" becomes
        // "tmp/x/Data/", so the row reads "tmp/x/Data/img/logo.gif".
        const std::string prefix = c.prefix == "@" ? DefaultPrefixText(c.option, folder) : c.prefix;
        const std::string out = run.dir.File("out" + std::to_string(n++) + ".fls");
        const CreationResult r = run.Create(Local(folder, c.option, prefix), out);
        ASSERT_EQ(r.outcome, CreationOutcome::Done) << c.firstField;
        EXPECT_EQ(TempDir::Read(out), c.header + "\r\n\"" + c.firstField + "\",\"3\",\"3\",\"" + kAbcDvxn +
                                          "\",\"" + kAbcDvxn + "\"\r\n");
        // Takes the expected type from the header's last character, e.g. "\"Type\",3" ends in '3',
        // giving 3.
        EXPECT_EQ(r.flsType, c.header.back() - '0');
    }
}

TEST(FlsCreation, WebRowsAndTypeFollowTheBaseUrl) {
    struct Case {
        std::string base;
        std::string expected;
    };
    // A base with an http or https scheme, in any letter case, gives a "Type",4 header. A base
    // without one gives no header line at all. Blanks around the base are trimmed, and any
    // trailing slashes join the item with exactly one '/'.
    const Case cases[] = {
        {"http://myhost:80/site", "\"Type\",4\r\n\"http://myhost:80/site/img/logo.gif\",\"3\",\"3\"\r\n"},
        {" https://myhost ", "\"Type\",4\r\n\"https://myhost/img/logo.gif\",\"3\",\"3\"\r\n"},
        // A base ending in "/" joins with one slash: many servers do not merge "//".
        {"http://myhost/site/", "\"Type\",4\r\n\"http://myhost/site/img/logo.gif\",\"3\",\"3\"\r\n"},
        {"https://myhost//", "\"Type\",4\r\n\"https://myhost/img/logo.gif\",\"3\",\"3\"\r\n"},
        {"myhost/pub/", "\"myhost/pub/img/logo.gif\",\"3\",\"3\"\r\n"},
        // A scheme in capitals is that scheme: type 4, the base as written.
        {"HTTP://myhost/site", "\"Type\",4\r\n\"HTTP://myhost/site/img/logo.gif\",\"3\",\"3\"\r\n"},
        {"myhost:8080/pub", "\"myhost:8080/pub/img/logo.gif\",\"3\",\"3\"\r\n"},
    };
    CreationRun run;
    const std::string folder = run.dir.File("site/");
    run.dir.Write("site/img/logo.gif", "abc");
    int n = 0;
    for (const auto& c : cases) {
        const std::string out = run.dir.File("web" + std::to_string(n++) + ".fls");
        const CreationResult r = run.Create(Web(folder, c.base), out);
        ASSERT_EQ(r.outcome, CreationOutcome::Done);
        EXPECT_EQ(TempDir::Read(out), c.expected) << c.base;
        // The type reported by the run is the one WebCreationType derives from the base alone.
        EXPECT_EQ(r.flsType, WebCreationType(c.base));
    }
    EXPECT_EQ(WebCreationType("Https://x"), 4);
    // "https:/" with a single slash is not taken as the scheme, so the type is 1 rather than 4.
    EXPECT_EQ(WebCreationType("https:/x"), 1);

    // Here "/" is the only separator: a backslash belongs to the file's name and is encoded with it.
    CreationRun named;
    // The name holds a real backslash character, written in C++ as "\\".
    named.dir.Write("s/back\\slash.txt", "abc");
    const std::string out = named.dir.File("named.fls");
    ASSERT_EQ(named.Create(Web(named.dir.File("s/"), "h"), out).outcome, CreationOutcome::Done);
    EXPECT_EQ(TempDir::Read(out), "\"h/back%5Cslash.txt\",\"3\",\"3\"\r\n");

    // Each name is encoded where a URL needs it, the "/" between names and the base are kept.
    const std::pair<std::string, std::string> items[] = {
        {"what?.txt", "http://h/b/what%3F.txt"},
        {"100%/a%41#x.txt", "http://h/b/100%25/a%2541%23x.txt"},
        {"a b/\xc3\xbc\t\x7f\"<>[]^`{|}.txt",
         "http://h/b/a%20b/%C3%BC%09%7F%22%3C%3E%5B%5D%5E%60%7B%7C%7D.txt"},
        {"keep-._~!$&'()*+,;=:@Az09", "http://h/b/keep-._~!$&'()*+,;=:@Az09"},
    };
    // WebRowItem joins base and relative path with '/' and percent-encodes the bytes of each name,
    // e.g. '?' as %3F and '%' as %25. It keeps the unreserved and sub-delimiter characters listed
    // in the last item as they are.
    for (const auto& [rel, item] : items)
        EXPECT_EQ(WebRowItem("http://h/b", rel), item) << rel;
}

TEST(FlsCreation, EmptyFolderGivesHeaderOnlyFileAndZeroByteFileGetsTheDigestOfNoBytes) {
    CreationRun run;
    const std::string empty = run.dir.File("empty/");
    std::filesystem::create_directories(empty);
    // One empty folder, four settings. A header alone, "\"Type\",N\r\n", is 10 bytes: the quoted
    // word takes 6, then the comma, the digit and CR LF. The web base "h" has no scheme, so it has
    // no header and the file is 0 bytes.
    const struct {
        CreationSettings settings;
        std::string status;
    } cases[] = {
        {Local(empty, PrefixOption::Absolute), "FLS filesize 10 bytes."},
        {Local(empty, PrefixOption::Relative), "FLS filesize 10 bytes."},
        {Web(empty, "http://h"), "FLS filesize 10 bytes."},
        {Web(empty, "h"), "FLS filesize 0 bytes."},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        const std::string out = run.dir.File("e" + std::to_string(n++) + ".fls");
        DOVREX_GCC12_RESTRICT_ON
        const CreationResult r = run.Create(c.settings, out);
        EXPECT_EQ(r.outcome, CreationOutcome::Done);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(run.observer.statuses.back(), c.status);
        // The size reported by the run must match the file actually on disk.
        EXPECT_EQ(std::filesystem::file_size(out), r.fileSize);
    }

    // A zero-byte file is still a row, with sizes "0" and the digest of no bytes in both digest
    // fields.
    run.dir.Write("zero/nothing.dat", "");
    const std::string out = run.dir.File("zero.fls");
    ASSERT_EQ(run.Create(Local(run.dir.File("zero/"), PrefixOption::Relative), out).outcome,
              CreationOutcome::Done);
    EXPECT_EQ(TempDir::Read(out), "\"Type\",3\r\n\"nothing.dat\",\"0\",\"0\",\"" +
                                      std::string(kEmptyFileDvxn) + "\",\"" + kEmptyFileDvxn + "\"\r\n");
}

// Three files, one at the root and two in sub, so percents run 100*1/3 = 33, 100*2/3 = 66 and 100.
// Statuses come in three steps: walking, writing, then the final size.
TEST(FlsCreation, StatusesAndRowLabelsOfARun) {
    CreationRun run;
    run.dir.Write("d/one", "abc");
    run.dir.Write("d/sub/two", "abc");
    run.dir.Write("d/sub/three", "abc");
    const CreationResult r =
        run.Create(Local(run.dir.File("d"), PrefixOption::Relative), run.dir.File("d.fls"));
    ASSERT_EQ(r.outcome, CreationOutcome::Done);
    EXPECT_EQ(r.rows, 3);
    // The recorder's reset count shows the progress display was cleared once, at the start of the
    // run.
    EXPECT_EQ(run.observer.resets, 1);
    ASSERT_EQ(run.observer.statuses.size(), 3u);
    EXPECT_EQ(run.observer.statuses[0], "Creating the file list for FLS file...");
    EXPECT_EQ(run.observer.statuses[1], "Creating the FLS file...");
    EXPECT_EQ(run.observer.statuses[2], "FLS filesize " + std::to_string(r.fileSize) + " bytes.");
    ASSERT_EQ(run.observer.rowLabels.size(), 3u);
    EXPECT_EQ(run.observer.rowLabels[0], "1/3 |one");
    // Only the first eight characters are compared, because the order of two and three within sub
    // follows the listing order.
    EXPECT_EQ(run.observer.rowLabels[1].substr(0, 8), "2/3 sub/");
    EXPECT_EQ(run.observer.percents, (std::vector<int>{33, 66, 100}));
    // A finished creation makes the new file the current list and leaves no operation marked as
    // running.
    EXPECT_EQ(run.state.FlsPath, run.dir.File("d.fls"));
    EXPECT_EQ(run.state.running, RunningOperation::None);
}

// Every entry that cannot become a row is named in r.leftOut and counted by kind in the final
// status. Only "good" is written.
TEST(FlsCreation, EverythingLeftOutIsNamedAndCounted) {
    CreationRun run;
    run.dir.Write("d/good", "abc");
    run.dir.Write("d/bad\nname", "x");
    run.dir.Write("d/odd\rone", "x");
    // Inside a quoted field the double quote would be read back as a field delimiter, so this name
    // would turn into "good".
    run.dir.Write("d/go\"od", "x");  // would be written as "good" and scanned as that file
    ASSERT_EQ(symlink(run.dir.File("gone").c_str(), run.dir.File("d/broken").c_str()), 0);
    ASSERT_EQ(symlink("self", run.dir.File("d/self").c_str()), 0);  // a loop: leads nowhere either
    // DeepTree builds a folder below d/ whose path is too long; TooLongFolder gives the folder
    // expected in the report.
    const DeepTree deep(run.dir.File("d/"));
    // A process running as root can read a folder with mode 0, so the permission case is set up
    // only for other users.
    const bool root = geteuid() == 0;  // root reads every folder: the permission case needs a user
    if (!root) {
        run.dir.Write("d/locked/inside", "x");
        ASSERT_EQ(chmod(run.dir.File("d/locked").c_str(), 0), 0);
    }
    const std::string out = run.dir.File("d.fls");
    const CreationResult r = run.Create(Local(run.dir.File("d/"), PrefixOption::Relative), out);
    // Puts the permissions back before any assertion can end the test early.
    if (!root)
        chmod(run.dir.File("d/locked").c_str(), 0755);
    ASSERT_EQ(r.outcome, CreationOutcome::Done);
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(TempDir::Read(out),
              "\"Type\",3\r\n\"good\",\"3\",\"3\",\"" + kAbcDvxn + "\",\"" + kAbcDvxn + "\"\r\n");

    std::vector<std::string> texts;
    for (const LeftOutEntry& entry : r.leftOut)
        texts.push_back(LeftOutText(entry));
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected = {
        run.dir.File("d/bad\nname") + ": its name holds a line break or a double quote",
        run.dir.File("d/go\"od") + ": its name holds a line break or a double quote",
        run.dir.File("d/odd\rone") + ": its name holds a line break or a double quote",
        deep.TooLongFolder() + ": path too long",
        run.dir.File("d/broken") + ": symbolic link whose target is missing",
        run.dir.File("d/self") +
            ": symbolic link whose target cannot be reached (too many levels of "
            "symbolic links)",
    };
    // The unreadable folder is reported with a trailing '/', and only when it was made unreadable.
    if (!root)
        expected.push_back(run.dir.File("d/locked/") + ": folder cannot be read (permission denied)");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    // Counts follow the kinds: three names, two dangling links (the broken link and the self loop)
    // and one long path. The unreadable folder appears only when not running as root.
    EXPECT_EQ(r.status, "FLS filesize " + std::to_string(r.fileSize) +
                            " bytes. Left out: 3 names with line breaks or double quotes, " +
                            (root ? "" : "1 folder that cannot be read, ") +
                            "1 path too long, 2 dangling links.");
}

// An item beginning with "#" would read back as a comment row: it names its file another way.
TEST(FlsCreation, ItemsNeverBeginWithTheCommentMark) {
    // Both files begin with "#", one at the root and one below sub. For each prefix, the list is
    // read back as type 3 and must give both items exactly as written.
    CreationRun run;
    run.dir.Write("d/#notes.txt", "abc");
    run.dir.Write("d/sub/#deep.txt", "abc");
    const struct {
        PrefixOption option;
        std::string prefix;
        std::vector<std::string> items;
    } cases[] = {
        {PrefixOption::Relative, "", {"./#notes.txt", "sub/#deep.txt"}},
        {PrefixOption::EditablePrefix, "", {"./#notes.txt", "sub/#deep.txt"}},
        {PrefixOption::EditablePrefix, "#old/", {"./#old/#notes.txt", "./#old/sub/#deep.txt"}},
        {PrefixOption::EditablePrefix, "x", {"x#notes.txt", "xsub/#deep.txt"}},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string out = run.dir.File(std::to_string(k++) + ".fls");
        ASSERT_EQ(run.Create(Local(run.dir.File("d/"), c.option, c.prefix), out).outcome,
                  CreationOutcome::Done);
        FlsTable table;
        const FlsResult read = ReadFls(table, out, 0, ExpectedFlsType::Exactly(3));
        // The read must succeed and give exactly 2 rows; a row taken as a comment would leave
        // fewer.
        ASSERT_TRUE(read && *read == 2) << c.prefix;
        EXPECT_EQ(table.Item.Strings(2), c.items) << c.prefix;
    }
}

// An existing target, hidden or not, is refused with Exists and an overwrite message, and its
// content stays as it was.
TEST(FlsCreation, RefusesExistingFilesAndReportsCancel) {
    CreationRun run;
    run.dir.Write("d/f", "abc");
    const std::string existing = run.dir.Write("old.fls", "keep me");
    const std::string hidden = run.dir.Write(".hidden.fls", "keep me too");
    for (const auto& target : {existing, hidden}) {
        const CreationResult r = run.Create(Local(run.dir.File("d/"), PrefixOption::Absolute), target);
        EXPECT_EQ(r.outcome, CreationOutcome::Exists);
        EXPECT_EQ(r.status, "Error!");
    }
    EXPECT_EQ(run.host.Texts("message"), std::vector<std::string>(2, kOverwriteRefusedMessage));
    EXPECT_EQ(TempDir::Read(existing), "keep me");
    EXPECT_EQ(TempDir::Read(hidden), "keep me too");

    // Through the save dialog: cancelled, then a name completed to ".fls".
    FlsCreation creation(run.state, run.host, run.observer);
    run.host.QueueFile("");
    // The queued empty answer is a cancel. Nothing is written and FlsPath stays empty.
    CreationResult r = creation.Run(Local(run.dir.File("d/"), PrefixOption::Absolute));
    EXPECT_EQ(r.outcome, CreationOutcome::Canceled);
    EXPECT_EQ(run.observer.statuses.back(), "Canceled.");
    EXPECT_EQ(run.state.FlsPath, "");
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    run.host.QueueFile(" " + run.dir.File("new") + " ", 1);
    DOVREX_GCC12_RESTRICT_ON
    r = creation.Run(Local(run.dir.File("d/"), PrefixOption::Absolute));
    EXPECT_EQ(r.outcome, CreationOutcome::Done);
    EXPECT_TRUE(std::filesystem::exists(run.dir.File("new.fls")));
    EXPECT_EQ(run.host.Texts("file-save"), std::vector<std::string>(2, kSaveLocalFlsTitle));
}

// Three stop points: while the walk finds the second file, while row 2 runs, and while row 4, the
// last of four, runs. Each time the run ends as Stopped and leaves only the source tree.
TEST(FlsCreation, StopDuringWalkOrWritingLeavesNoFile) {
    // Stop while the walk finds the second file, while row 2 runs, or while the last row runs.
    for (const int stopRow : {0, 2, 4}) {
        const bool duringWalk = stopRow == 0;
        CreationRun run;
        for (int i = 0; i < 4; ++i)
            run.dir.Write("d/f" + std::to_string(i), "abc");
        StopToken& stop = run.run.Stop();
        if (duringWalk)
            run.observer.onFileFound = [&stop](int count) {
                if (count == 2)
                    stop.Request();
            };
        else
            run.observer.onRow = [&stop, stopRow](int row) {
                if (row == stopRow)
                    stop.Request();
            };
        const CreationResult r =
            run.Create(Local(run.dir.File("d/"), PrefixOption::Absolute), run.dir.File("d.fls"));
        EXPECT_EQ(r.outcome, CreationOutcome::Stopped);
        EXPECT_EQ(run.observer.statuses.back(), "Stopped.");
        // Only the tree itself: neither the FLS nor a temporary file.
        EXPECT_EQ(EntriesIn(run.dir.Path()), std::vector<std::string>{"d"}) << stopRow;
        // No row labels after the one running when Stop came.
        EXPECT_EQ(run.observer.rowLabels.size(), static_cast<std::size_t>(stopRow));
    }
}

// A target in a folder that does not exist fails as Error, and the folder is not created on the
// way.
TEST(FlsCreation, WriteFailureIsAnErrorAndLeavesNothing) {
    CreationRun run;
    run.dir.Write("d/f", "abc");
    const CreationResult r =
        run.Create(Local(run.dir.File("d/"), PrefixOption::Absolute), run.dir.File("missing-folder/x.fls"));
    EXPECT_EQ(r.outcome, CreationOutcome::Error);
    EXPECT_EQ(r.status, "Error!");
    EXPECT_FALSE(std::filesystem::exists(run.dir.File("missing-folder")));

    // A file put at the target while the rows were measured is not replaced.
    const std::string target = run.dir.File("late.fls");
    // Each row writes the target behind the creation's back. Since the file now exists, the
    // creation does not replace it, ends as Error, and leaves no temporary file behind.
    run.observer.onRow = [&](int) { std::ofstream(target) << "someone else's"; };
    const CreationResult late = run.Create(Local(run.dir.File("d/"), PrefixOption::Absolute), target);
    EXPECT_EQ(late.outcome, CreationOutcome::Error);
    EXPECT_EQ(TempDir::Read(target), "someone else's");
    EXPECT_EQ(EntriesIn(run.dir.Path()), (std::vector<std::string>{"d", "late.fls"}));
}
