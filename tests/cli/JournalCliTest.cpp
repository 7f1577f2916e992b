#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/WatchedAttributes.h"
#include "support/CliAsNobody.h"
#include "support/CliProcess.h"
#include "support/TempDir.h"

namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kYear2020 = 1577836800;  // 2020-01-01T00:00:00Z

void SetTimes(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// CAP_NET_RAW permitted and effective, as `setcap cap_net_raw+ep` writes it.
const std::string kNetRawCapability =
    std::string("\x01\x00\x00\x02\x00\x20\x00\x00", 8) + std::string(12, '\0');
constexpr const char* kNetRawCapabilityHex = "0100000200200000000000000000000000000000";

bool SetCapability(const std::string& path) {
    return setxattr(path.c_str(), "security.capability", kNetRawCapability.data(), kNetRawCapability.size(),
                    0) == 0;
}

// A tree as a sysadmin's: an executable, a plain file, a link to it, then a list made of it.
class JournalCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/tool", "#!/bin/sh\n");
        ASSERT_EQ(chmod((tree + "tool").c_str(), 0755), 0);
        dir.Write("tree/data.txt", "data");
        SetTimes(tree + "data.txt", kYear2020);
        fs::create_symlink("data.txt", tree + "link");
        list = dir.File("list.fls");
    }

    CliOutcome Cli(const std::vector<std::string>& args) const {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path(), dir.Path());
    }
    CliOutcome Create(std::vector<std::string> options = {}) const {
        options.insert(options.begin(), "create");
        options.push_back(tree);
        options.push_back(list);
        return Cli(options);
    }
    std::string Journal() const { return list + ".journal"; }

    // The items of the list's rows, in the list's order.
    std::vector<std::string> ListItems() const {
        std::vector<std::string> items;
        std::istringstream rows(TempDir::Read(list));
        for (std::string line; std::getline(rows, line);) {
            if (line.rfind("\"#", 0) == 0 || line.rfind("\"Type\"", 0) == 0)
                continue;
            items.push_back(line.substr(1, line.find('"', 1) - 1));
        }
        return items;
    }
    // The items the journal keeps attributes for, in the list's order when they are the same.
    std::vector<std::string> JournalRows(const std::string& what = "item") const {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(Journal().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const std::string sql = "SELECT " + what + " FROM attributes ORDER BY id";
        sqlite3_exec(
            db, sql.c_str(),
            [](void* into, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(into)->emplace_back(values[0] ? values[0] : "");
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
        return rows;
    }
    std::vector<std::string> Sorted(std::vector<std::string> items) const {
        std::sort(items.begin(), items.end());
        return items;
    }

    TempDir dir;
    TempDir home;
    std::string tree;
    std::string list;
};

// Each change a sysadmin's integrity checker names, made to a recorded tree and named by
// `scan --check` as such, with status 1; nothing else is said of the tree.
TEST_F(JournalCliTest, EachKindOfChangeIsNamed) {
    struct Case {
        const char* name;
        std::function<void(const std::string& tree)> change;
        std::vector<std::string> options;
        std::string finding;  // with the tree's path in front
    };
    const std::vector<Case> cases = {
        {"setuid",
         [](const std::string& t) { chmod((t + "tool").c_str(), 04755); },
         {},
         "tool (mode 0755 -> 4755)"},
        {"file to link",
         [](const std::string& t) {
             fs::remove(t + "data.txt");
             fs::create_symlink("tool", t + "data.txt");
         },
         {},
         "data.txt (now a symbolic link to tool)"},
        {"retarget",
         [](const std::string& t) {
             fs::remove(t + "link");
             fs::create_symlink("tool", t + "link");
         },
         {},
         "link (link target data.txt -> tool)"},
        {"link to file",
         [](const std::string& t) {
             fs::remove(t + "link");
             std::ofstream(t + "link") << "data";
         },
         {},
         "link (now a file)"},
        {"mtime watched",
         [](const std::string& t) { SetTimes(t + "data.txt", kYear2020 + 60); },
         {"--attributes", "+mtime"},
         "data.txt (mtime 2020-01-01T00:00:00.000000000Z -> 2020-01-01T00:01:00.000000000Z)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree);
        fs::remove(list);
        fs::remove(Journal());
        SetUp();
        ASSERT_EQ(Create().status, 0);
        c.change(tree);
        std::vector<std::string> args = {"scan", "--check", "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(list);
        const CliOutcome r = Cli(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "changed: " + tree + c.finding + "\n");
    }
}

// A capability granted to a program is named; one granted to a file nobody may run grants
// nothing and is not looked for until the file becomes a program, which is named with it.
TEST_F(JournalCliTest, CapabilitiesOfProgramsAreWatched) {
    if (geteuid() != 0)
        GTEST_SKIP() << "granting a file capability needs root";
    ASSERT_EQ(Create().status, 0);
    ASSERT_TRUE(SetCapability(tree + "tool"));
    ASSERT_TRUE(SetCapability(tree + "data.txt"));
    CliOutcome r = Cli({"scan", "--check", "-q", list});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string caps = std::string(" (capabilities none -> ") + kNetRawCapabilityHex + ")\n";
    EXPECT_EQ(r.out, "changed: " + tree + "tool" + caps);
    ASSERT_EQ(chmod((tree + "data.txt").c_str(), 0755), 0);
    r = Cli({"scan", "--check", "-q", list});
    EXPECT_EQ(r.out, "changed: " + tree + "data.txt (mode 0644 -> 0755)\nchanged: " + tree + "data.txt" +
                         caps + "changed: " + tree + "tool" + caps);
}

TEST_F(JournalCliTest, TimesAndOwnersAsAskedFor) {
    ASSERT_EQ(Create().status, 0);
    SetTimes(tree + "data.txt", kYear2020 + 60);
    // Times change on every write: not watched unless asked for.
    CliOutcome r = Cli({"scan", "--check", "-q", list});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    if (geteuid() == 0) {
        ASSERT_EQ(lchown((tree + "tool").c_str(), 65534, 65534), 0);
        r = Cli({"scan", "--check", "-q", "--json", list});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("\"attribute\":\"owner\",\"cause\":\"owner\",\"kind\":\"changed\",\"new\":\"" +
                             OwnerText(65534) + "\""),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("\"old\":\"root\""), std::string::npos) << r.out;
    }
}

// Links are rows of their own, never followed; dangling ones and links to folders too, and a
// FIFO neither blocks the walk nor is opened; a FIFO made later is new, named as one.
TEST_F(JournalCliTest, LinksAndSpecialFilesAreRows) {
    fs::create_symlink("gone", tree + "dangling");
    fs::create_directories(tree + "sub");
    fs::create_symlink("sub", tree + "tosub");
    ASSERT_EQ(mkfifo((tree + "pipe").c_str(), 0644), 0);
    const CliOutcome made = Create();
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const std::string fls = TempDir::Read(list);
    EXPECT_NE(fls.find("\"#dovrex:links=record\",\"#\",\"#\",\"#\",\"#\"\r\n"), std::string::npos);
    // The target text's length and MD5: "data.txt" is 8 bytes.
    EXPECT_NE(fls.find("\"" + tree + "link\",\"8\",\"8\",\"70F5B20D30A0CEA2B1B573401B61BCFC\""),
              std::string::npos)
        << fls;
    EXPECT_NE(fls.find("\"" + tree + "dangling\",\"4\",\"4\""), std::string::npos);
    EXPECT_NE(fls.find("\"" + tree + "tosub\",\"3\",\"3\""), std::string::npos);
    EXPECT_NE(fls.find("\"" + tree + "pipe\",\"0\",\"0\",\"D41D8CD98F00B204E9800998ECF8427E\""),
              std::string::npos);

    ASSERT_EQ(mkfifo((tree + "sub/later").c_str(), 0644), 0);
    fs::create_symlink("nowhere", tree + "sub/dangling2");
    const CliOutcome r = Cli({"scan", "-q", "--new-files", tree, list});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("new: " + tree + "sub/later (FIFO)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("new: " + tree + "sub/dangling2\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("changed"), std::string::npos) << r.out;
}

// A list made the old way (or before) follows links exactly as before: no links marker, the link's
// row measures its target, a dangling link is left out, and an unchanged scan leaves the list's
// bytes as they were.
TEST_F(JournalCliTest, FollowedLinksAsBefore) {
    fs::create_symlink("gone", tree + "dangling");
    const CliOutcome made = Create({"--follow-links"});
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find("left out: " + tree + "dangling: symbolic link whose target is missing"),
              std::string::npos)
        << made.err;
    const std::string fls = TempDir::Read(list);
    EXPECT_EQ(fls.find("#dovrex:links="), std::string::npos) << fls;
    EXPECT_NE(fls.find("\"" + tree + "link\",\"4\",\"4\""), std::string::npos) << fls;

    CliOutcome r = Cli({"scan", list});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(TempDir::Read(list), fls);
    dir.Write("tree/data.txt", "longer data");
    r = Cli({"scan", "--check", "-q", list});
    EXPECT_EQ(r.status, 1);
    // Rows in the walk's order, which is the file system's.
    EXPECT_NE(r.out.find("changed: " + tree + "data.txt (size 4 -> 11)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("changed: " + tree + "link (size 4 -> 11)\n"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
}

// A list without its journal (copied, or made before) scans as it always did; the next scan that
// accepts makes the journal, and from then on attributes are compared.
TEST_F(JournalCliTest, MissingJournalIsMadeByTheNextAcceptingScan) {
    ASSERT_EQ(Create().status, 0);
    ASSERT_TRUE(fs::remove(Journal()));
    chmod((tree + "tool").c_str(), 04755);
    CliOutcome r = Cli({"scan", "--check", "-q", list});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(Journal()));
    r = Cli({"scan", "-q", list});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(Journal()));
    chmod((tree + "tool").c_str(), 0700);
    r = Cli({"scan", "-q", list});
    EXPECT_EQ(r.out, "changed: " + tree + "tool (mode 4755 -> 0700)\n");
    r = Cli({"history", list, tree + "tool"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Z changed: " + tree + "tool (mode 4755 -> 0700)\n"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

// A journal that cannot be written is a named error, and the list and the log stay as they were.
TEST_F(JournalCliTest, UnwritableJournalLeavesTheListAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const std::string& journal)> spoil;
        const char* words;
    };
    sqlite3* holder = nullptr;
    const std::vector<Case> cases = {
        {"locked",
         [&holder](const std::string& journal) {
             ASSERT_EQ(sqlite3_open(journal.c_str(), &holder), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         "is locked by another process"},
        {"corrupt",
         [](const std::string& journal) {
             std::ofstream(journal, std::ios::trunc) << std::string(4096, 'x');
         },
         "is damaged or no journal"},
        {"another database",
         [](const std::string& journal) {
             fs::remove(journal);
             sqlite3* other = nullptr;
             sqlite3_open(journal.c_str(), &other);
             sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
             sqlite3_close(other);
         },
         "is damaged or no journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(list);
        fs::remove(Journal());
        ASSERT_EQ(Create().status, 0);
        dir.Write("tree/data.txt", "changed content");
        const std::string before = TempDir::Read(list);
        c.spoil(Journal());
        const CliOutcome r = Cli({"scan", list});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("the journal " + Journal() + " " + c.words), std::string::npos) << r.err;
        EXPECT_EQ(TempDir::Read(list), before);
        if (holder != nullptr) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            holder = nullptr;
        }
        dir.Write("tree/data.txt", "data");
    }
}

TEST_F(JournalCliTest, ReadOnlyJournalLeavesTheListAsItWas) {
    ASSERT_EQ(Create().status, 0);
    dir.Write("tree/data.txt", "changed content");
    const std::string before = TempDir::Read(list);
    ASSERT_EQ(chmod(Journal().c_str(), 0444), 0);
    // Root writes any file: the scan runs as nobody then, in a folder and on a list opened to it.
    const CliAsNobody nobody(DOVREX_CLI_PATH, dir.Path(), {dir.Path(), home.Path()});
    ASSERT_TRUE(nobody.Ready());
    chmod(list.c_str(), 0666);
    const CliOutcome r = nobody.Run({"scan", list}, home.Path());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("the journal " + Journal() + " cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(TempDir::Read(list), before);
}

// new --add on a recording list: a link is a row measured by its target text, a FIFO a row of
// nothing, as the creation makes them; and each added row's attributes and a "new" entry go into
// the journal with it.
TEST_F(JournalCliTest, NewAddKeepsLinksAsRowsAndTheJournalInStep) {
    ASSERT_EQ(Create().status, 0);
    fs::create_symlink("tool", tree + "added-link");
    fs::create_symlink("gone", tree + "added-dangling");
    ASSERT_EQ(mkfifo((tree + "added-pipe").c_str(), 0644), 0);
    dir.Write("tree/added.txt", "more");
    const CliOutcome r = Cli({"new", "--add", "-q", tree, list});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string fls = TempDir::Read(list);
    // MD5("tool") and MD5("gone"), 4 bytes each; the FIFO is never opened.
    EXPECT_NE(fls.find("\"" + tree + "added-link\",\"4\",\"4\",\"39AB32C5AEB56C9F5AE17F073CE31023\""),
              std::string::npos)
        << fls;
    EXPECT_NE(fls.find("\"" + tree + "added-dangling\",\"4\",\"4\""), std::string::npos) << fls;
    EXPECT_NE(fls.find("\"" + tree + "added-pipe\",\"0\",\"0\",\"D41D8CD98F00B204E9800998ECF8427E\""),
              std::string::npos)
        << fls;
    EXPECT_EQ(JournalRows(), ListItems());
    const std::vector<std::string> kinds = JournalRows("item || ' ' || kind || ' ' || target");
    for (const std::string& row : {tree + "added-link link tool", tree + "added-dangling link gone",
                                   tree + "added-pipe fifo ", tree + "added.txt file "})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), row), kinds.end()) << row;
    const CliOutcome history = Cli({"history", list});
    for (const char* name : {"added-link", "added-dangling", "added-pipe", "added.txt"})
        EXPECT_NE(history.out.find("Z new: " + tree + name + " (added)\n"), std::string::npos) << history.out;
    EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 4);
    // The rows added read back unchanged.
    EXPECT_EQ(Cli({"scan", "--check", "-q", list}).out, "");
}

// rules --apply drops the rows the rules exclude from the journal too, with a "dropped" entry.
TEST_F(JournalCliTest, RulesApplyDropsTheRowsFromTheJournal) {
    ASSERT_EQ(Create().status, 0);
    const CliOutcome r = Cli({"rules", "--add", "*.txt", "--apply", list});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Sorted(ListItems()), (std::vector<std::string>{tree + "link", tree + "tool"}));
    EXPECT_EQ(JournalRows(), ListItems());
    const CliOutcome history = Cli({"history", list});
    EXPECT_NE(history.out.find("Z dropped: " + tree + "data.txt (excluded by the rules)\n"),
              std::string::npos)
        << history.out;
    EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 1);
}

// A followed move takes the row's attributes to its new item, by new --add and by scan alike: the
// next scan compares the moved file with what was kept of it.
TEST_F(JournalCliTest, FollowedMovesTakeTheAttributesAlong) {
    const std::vector<std::vector<std::string>> commands = {
        {"new", "--add", "--follow-moves", "-q", "TREE", "LIST"},
        {"scan", "--new-files", "TREE", "--follow-moves", "-q", "LIST"},
        {"update", "--new-files", "TREE", "-q", "LIST"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        fs::remove_all(tree);
        fs::remove(list);
        fs::remove(Journal());
        SetUp();
        ASSERT_EQ(Create().status, 0);
        fs::create_directories(tree + "bin");
        fs::rename(tree + "tool", tree + "bin/tool");
        std::vector<std::string> args = command;
        for (std::string& arg : args)
            arg = arg == "TREE" ? tree : arg == "LIST" ? list : arg;
        const CliOutcome r = Cli(args);
        // update accepts what it finds: nothing is left to report.
        EXPECT_EQ(r.status, command[0] == "update" ? 0 : 1) << r.out << r.err;
        ASSERT_NE(TempDir::Read(list).find("\"" + tree + "bin/tool\""), std::string::npos);
        EXPECT_EQ(Sorted(JournalRows()), Sorted(ListItems()));
        const CliOutcome history = Cli({"history", list, tree + "bin/tool"});
        EXPECT_NE(history.out.find("Z moved: " + tree + "bin/tool (item " + tree + "tool -> " + tree +
                                   "bin/tool)\n"),
                  std::string::npos)
            << history.out;
        chmod((tree + "bin/tool").c_str(), 04755);
        EXPECT_EQ(Cli({"scan", "--check", "-q", list}).out,
                  "changed: " + tree + "bin/tool (mode 0755 -> 4755)\n");
    }
}

// A journal that cannot be written refuses each rewrite by name, and the list stays as it was.
TEST_F(JournalCliTest, ReadOnlyJournalRefusesEachRewrite) {
    const std::vector<std::vector<std::string>> commands = {
        {"new", "--add", "TREE", "LIST"},
        {"new", "--add", "--follow-moves", "TREE", "LIST"},
        {"rules", "--add", "*.txt", "--apply", "LIST"},
        {"update", "--new-files", "TREE", "LIST"},
    };
    // Root writes any file: the command runs as nobody then, in a folder opened to it.
    const CliAsNobody nobody(DOVREX_CLI_PATH, dir.Path(), {dir.Path(), home.Path()});
    ASSERT_TRUE(nobody.Ready());
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[2]);
        fs::remove_all(tree);
        fs::remove(list);
        fs::remove(Journal());
        SetUp();
        ASSERT_EQ(Create().status, 0);
        dir.Write("tree/added.txt", "more");
        fs::rename(tree + "tool", tree + "moved-tool");
        const std::string before = TempDir::Read(list);
        ASSERT_EQ(chmod(Journal().c_str(), 0444), 0);
        chmod(list.c_str(), 0666);
        std::vector<std::string> args = command;
        for (std::string& arg : args)
            arg = arg == "TREE" ? tree : arg == "LIST" ? list : arg;
        const CliOutcome r = nobody.Run(args, home.Path());
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("the journal " + Journal() + " cannot be written"), std::string::npos) << r.err;
        EXPECT_EQ(TempDir::Read(list), before);
    }
}

// update drops the rows whose files are gone and adds the new files' rows, the journal with them.
TEST_F(JournalCliTest, UpdateKeepsTheJournalInStep) {
    ASSERT_EQ(Create().status, 0);
    fs::remove(tree + "data.txt");
    fs::create_symlink("tool", tree + "added-link");
    const CliOutcome r = Cli({"update", "--new-files", tree, "-q", list});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Sorted(ListItems()),
              (std::vector<std::string>{tree + "added-link", tree + "link", tree + "tool"}));
    EXPECT_EQ(Sorted(JournalRows()), Sorted(ListItems()));
    EXPECT_NE(TempDir::Read(list).find("\"" + tree + "added-link\",\"4\",\"4\""), std::string::npos);
    const CliOutcome history = Cli({"history", list});
    EXPECT_NE(history.out.find("Z dropped: " + tree + "data.txt (gone)\n"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("Z new: " + tree + "added-link (added)\n"), std::string::npos) << history.out;
}
}  // namespace
