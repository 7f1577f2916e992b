#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "local/FlsCreation.h"
#include "local/LocalScan.h"
#include "support/CliProcess.h"
#include "support/DeepTree.h"
#include "support/FlsText.h"
#include "support/ListDigest.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {
const std::string kAbc = "EC0405C5AEF93E771CD80E0DB180B88B";        // DVXN of "abc"
const std::string kEmptyDvxn = "D41D8CD98F00B204E9800998ECF8427E";  // the MD5 of no bytes

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

QStringList ToList(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    return list;
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The process holds a file open in the folder: a temporary one, named or not, while it writes.
bool WritesInto(qint64 pid, const std::string& folder) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.rfind(folder, 0) == 0)
            return true;
    }
    return false;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the built program with HOME in a folder of the test's own, so the scan's working
// folder (Documents/Calvenor/) never touches the user's.
class CreateScanCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/sub/c.txt", "hello");
        dir.Write("tree/sub/deeper/d.bin", std::string(1500000, 'd'));
        dir.Write("tree/b.txt", "bb");
        dir.Write("tree/.hidden/h.txt", "h");
        std::filesystem::create_directories(dir.File("out"));
    }

    // program: another program to start instead of dovrex-cli (a shell that sets limits first).
    QProcess* Start(const std::vector<std::string>& args, const std::string& workingDir = {},
                    const std::string& program = DOVREX_CLI_PATH) {
        auto* process = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.Path()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File(".config")));
        env.remove("XDG_DOCUMENTS_DIR");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(workingDir.empty() ? dir.Path() : workingDir));
        process->start(QString::fromStdString(program), ToList(args));
        return process;
    }

    Outcome Run(const std::vector<std::string>& args, const std::string& workingDir = {},
                const std::string& program = DOVREX_CLI_PATH) {
        std::unique_ptr<QProcess> process(Start(args, workingDir, program));
        Outcome r;
        if (!process->waitForFinished(120000) || process->exitStatus() != QProcess::NormalExit)
            return r;
        r.status = process->exitCode();
        r.out = process->readAllStandardOutput().toStdString();
        r.err = process->readAllStandardError().toStdString();
        return r;
    }

    std::string CliLog() const { return home.File("Documents/Calvenor/Dovrex_lastscan.log"); }

    TempDir dir;
    TempDir home;
};

TEST_F(CreateScanCliTest, CreateWritesWhatTheEngineWrites) {
    struct Case {
        std::vector<std::string> options;
        std::string folderArg;  // as typed, relative to the working folder
        CreationSettings settings;
        std::string firstLine;  // header, or the first row of a type 1 file
        std::string itemOfA;    // first field of a.txt's row
    };
    const std::string tree = dir.File("tree/");
    const auto local = [](PrefixOption option, const std::string& prefix = {}) {
        CreationSettings s;
        s.prefixOption = option;
        s.prefixText = prefix;
        s.keepRoot = true;  // as the command line makes every local list
        return s;
    };
    const auto web = [](const std::string& url) {
        CreationSettings s;
        s.mode = CreationMode::Web;
        s.baseUrl = url;
        return s;
    };
    const Case cases[] = {
        {{}, "tree", local(PrefixOption::Absolute), Header(2), tree + "a.txt"},
        {{}, "./out/../tree/", local(PrefixOption::Absolute), Header(2), tree + "a.txt"},
        {{"--relative"}, "tree/", local(PrefixOption::Relative), Header(3), "a.txt"},
        {{"--prefix", "data/"},
         "tree",
         local(PrefixOption::EditablePrefix, "data/"),
         Header(3),
         "data/a.txt"},
        {{"--prefix=/mnt/copy/"},
         "tree",
         local(PrefixOption::EditablePrefix, "/mnt/copy/"),
         Header(2),
         "/mnt/copy/a.txt"},
        {{"--web", "http://h.test/site"},
         "tree",
         web("http://h.test/site"),
         Header(4),
         "http://h.test/site/a.txt"},
        // A scheme in capitals is that scheme: type 4, the base kept as written.
        {{"--web", "HTTP://h.test/site/"},
         "tree",
         web("HTTP://h.test/site/"),
         Header(4),
         "HTTP://h.test/site/a.txt"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderArg + " case " + std::to_string(k));
        const std::string name = "out/" + std::to_string(k++);
        AppState state;
        ScriptedHost host;
        CreationObserver observer;
        CreationSettings settings = c.settings;
        settings.folder = tree;
        // The command's default: links are rows of their own, and the list says so.
        settings.recordLinks = true;
        const CreationResult engine =
            FlsCreation(state, host, observer).RunTo(settings, dir.File(name + "e.fls"));
        ASSERT_EQ(engine.outcome, CreationOutcome::Done);

        std::vector<std::string> args{"create"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {c.folderArg, name + "c.fls"});
        const Outcome r = Run(args);
        const std::string bytes = TempDir::Read(dir.File(name + "c.fls"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "FLS filesize " + std::to_string(bytes.size()) + " bytes.\n");
        EXPECT_EQ(bytes, TempDir::Read(dir.File(name + "e.fls")));
        if (!c.firstLine.empty()) {
            EXPECT_EQ(bytes.substr(0, c.firstLine.size()), c.firstLine);
        }
        EXPECT_NE(bytes.find("\"" + c.itemOfA + "\",\"3\",\"3\""), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find("hidden"), std::string::npos);
        // A local list keeps the text before each path below the folder (its root), and that its
        // links are rows of their own.
        const bool localRows = c.settings.mode != CreationMode::Web;
        if (localRows) {
            const std::string root = c.itemOfA.substr(0, c.itemOfA.size() - 5);
            EXPECT_NE(bytes.find(Q({"#dovrex:root=" + root, "#", "#", "#", "#"})), std::string::npos)
                << bytes;
        }
        EXPECT_EQ(Lines(bytes), (c.firstLine.empty() ? 4 : 5) + (localRows ? 2 : 0));
    }
}

TEST_F(CreateScanCliTest, CreateRefusalsWriteNothing) {
    const std::string kept = dir.Write("out/kept.fls", "keep me");
    const Outcome exists = Run({"create", "tree", "out/kept.fls"});
    EXPECT_EQ(exists.status, 2);
    // The refusal names the file as it was typed: a script making many lists sees which one.
    EXPECT_EQ(
        exists.err,
        "dovrex-cli create: out/kept.fls: Overwriting the existing file is not allowed! If you want the "
        "same file name, first manually delete old one.\n");
    EXPECT_EQ(TempDir::Read(kept), "keep me");

    dir.Write("plain.txt", "x");
    const std::vector<std::vector<std::string>> failing = {
        {"--bogus", "tree", "out/new.fls"},
        {"--relative", "--prefix", "x/", "tree", "out/new.fls"},
        {"--web", "http://h", "--relative", "tree", "out/new.fls"},
        {"--relative=yes", "tree", "out/new.fls"},
        {"tree", "out/new.fls", "extra"},
        {"out/new.fls"},
        {"tree", "out/new.fls", "--web"},
        {"missing", "out/new.fls"},
        {"plain.txt", "out/new.fls"},
        {"tree", "no/such/folder/new.fls"},
        {"--threads", "0", "tree", "out/new.fls"},
        {"--threads=two", "tree", "out/new.fls"},
    };
    for (const auto& args : failing) {
        std::vector<std::string> full{"create"};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome r = Run(full);
        SCOPED_TRACE(args.front());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("dovrex-cli create: ", 0), 0u) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
    EXPECT_EQ(EntriesIn(dir.File("out")), std::vector<std::string>{"kept.fls"});
    EXPECT_FALSE(Exists(dir.File("no")));
}

TEST_F(CreateScanCliTest, ScanExitStatusAndMessagesFollowTheFiles) {
    ASSERT_EQ(Run({"create", "tree", "out/list.fls"}).status, 0);
    const std::string fls = dir.File("out/list.fls");
    const std::string created = TempDir::Read(fls);
    const std::string loaded = "File " + fls + " has been loaded.\n";
    const auto logLine = [&](int records) {
        return "Created log file: " + CliLog() + " with " + std::to_string(records) + " records.\n";
    };
    const std::string changed = "Output file " + fls + " has been changed!\n";
    const std::string unchanged =
        "There haven't been the changes. No need for output file to be overwritten!\n";

    Outcome r = Run({"scan", "out/list.fls"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, loaded + logLine(0) + unchanged + DigestLine(fls));
    EXPECT_EQ(TempDir::Read(fls), created);
    EXPECT_EQ(TempDir::Read(CliLog()), LogHead(2, 0, 0, 4));

    // The same size with new content: seen by the full scan only.
    dir.Write("tree/a.txt", "abd");
    r = Run({"scan", "--quick", fls});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loaded + logLine(0) + "No output file!\n" + DigestLine(fls));

    r = Run({"scan", fls});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, loaded + "changed: " + dir.File("tree/a.txt") + " (content, same size 3)\n" +
                         logLine(1) + changed + "1 changed.\n" + DigestLine(fls));
    EXPECT_NE(TempDir::Read(fls), created);
    // Columns 2 and 3 now differ, so the next scan rewrites the file once more without a difference.
    r = Run({"scan", fls});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loaded + logLine(0) + changed + DigestLine(fls));
    r = Run({"scan", fls});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loaded + logLine(0) + unchanged + DigestLine(fls));

    // A file that became empty is a different file in quick mode, not an error; one that is
    // gone is a file error, named with its cause. The FLS stays as it is.
    const std::string before = TempDir::Read(fls);
    dir.Write("tree/b.txt", "");
    std::filesystem::remove(dir.File("tree/a.txt"));
    r = Run({"scan", "--quick", fls});
    EXPECT_EQ(r.status, 1);
    // Each finding as its row is done, in the list's order; the counts after the scan's messages.
    EXPECT_TRUE(r.out.starts_with(loaded)) << r.out;
    EXPECT_TRUE(r.out.ends_with(logLine(2) + "No output file!\n1 changed, 1 error.\n" + DigestLine(fls)))
        << r.out;
    for (const std::string& finding : {"changed: " + dir.File("tree/b.txt") + " (size 2 -> 0)\n",
                                       "error: " + dir.File("tree/a.txt") + " (no such file)\n"})
        EXPECT_NE(r.out.find(finding), std::string::npos) << r.out;
    EXPECT_EQ(TempDir::Read(fls), before);
    const std::string log = TempDir::Read(CliLog());
    EXPECT_NE(log.find(LogHead(2, 2, 1, 4)), std::string::npos) << log;
    EXPECT_NE(log.find("\"" + dir.File("tree/b.txt") + "\",\"0\",\"2\",\"UNCHECKED\","), std::string::npos)
        << log;
}

// An unchanged tree that holds an empty file scans clean in both modes; an FLS that holds
// "ERROR" for it (as creations used to write) differs once and is then stable.
TEST_F(CreateScanCliTest, EmptyFilesAreMeasured) {
    dir.Write("tree/empty.txt", "");
    ASSERT_EQ(Run({"create", "tree", "out/list.fls"}).status, 0);
    const std::string fls = dir.File("out/list.fls");
    const std::string created = TempDir::Read(fls);
    const std::string row = Q({dir.File("tree/empty.txt"), "0", "0", kEmptyDvxn, kEmptyDvxn});
    ASSERT_NE(created.find(row), std::string::npos) << created;
    const std::string loaded = "File " + fls + " has been loaded.\n";
    const std::string logLine = "Created log file: " + CliLog() + " with 0 records.\n";
    const std::string unchanged =
        "There haven't been the changes. No need for output file to be overwritten!\n";
    for (const std::vector<std::string>& quick : {std::vector<std::string>{}, {"--quick"}}) {
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), quick.begin(), quick.end());
        args.push_back(fls);
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  loaded + logLine + (quick.empty() ? unchanged : "No output file!\n") + DigestLine(fls));
        EXPECT_EQ(TempDir::Read(CliLog()), LogHead(2, 0, 0, 5));
    }
    EXPECT_EQ(TempDir::Read(fls), created);

    std::string old = created;
    old.replace(old.find(row), row.size(), Q({dir.File("tree/empty.txt"), "0", "0", "ERROR", "ERROR"}));
    dir.Write("out/list.fls", old);
    Outcome r = Run({"scan", fls});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(TempDir::Read(CliLog()),
              LogHead(2, 1, 0, 5) + Q({dir.File("tree/empty.txt"), "0", "0", kEmptyDvxn, "ERROR"}));
    for (int again = 0; again < 3; ++again) {
        r = Run({"scan", fls});
        EXPECT_EQ(r.status, 0) << again;
        EXPECT_EQ(TempDir::Read(CliLog()), LogHead(2, 0, 0, 5)) << again;
    }
    EXPECT_EQ(TempDir::Read(fls), created);
}

// Each file error is named with its cause on the command line; the FLS and the log keep the
// marker alone. Root opens every file and folder, so then the program runs as nobody.
TEST_F(CreateScanCliTest, FileErrorsNameTheirCause) {
    dir.Write("tree/locked.txt", "abc");
    dir.Write("tree/shut/inner.txt", "abc");
    ASSERT_EQ(Run({"create", "tree", "out/list.fls"}).status, 0);
    const std::string fls = dir.File("out/list.fls");
    std::filesystem::remove(dir.File("tree/b.txt"));
    std::filesystem::remove(dir.File("tree/sub/c.txt"));
    std::filesystem::create_directories(dir.File("tree/sub/c.txt"));  // a folder where the file was
    ASSERT_EQ(chmod(dir.File("tree/locked.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.File("tree/shut").c_str(), 0), 0);
    std::vector<std::string> args{"scan", "--yes", fls};  // four errors in six rows: save all the same
    std::string program = DOVREX_CLI_PATH;
    if (geteuid() == 0) {
        for (const std::string& shared : {dir.Path(), dir.File("out"), home.Path()})
            ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(fls.c_str(), 0666), 0);
        ASSERT_EQ(chmod((fls + ".journal").c_str(), 0666), 0);
        // A copy nobody can run, wherever the build folder is.
        const std::string cli = dir.File("dovrex-cli");
        std::filesystem::copy_file(DOVREX_CLI_PATH, cli);
        ASSERT_EQ(chmod(cli.c_str(), 0755), 0);
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", cli});
        program = "/usr/bin/setpriv";
    }
    const Outcome r = Run(args, {}, program);
    chmod(dir.File("tree/shut").c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const auto named = [&](const std::string& rel, const std::string& cause) {
        return "error: " + dir.File("tree/" + rel) + " (" + cause + ")\n";
    };
    for (const std::string& line :
         {named("b.txt", "no such file"), named("locked.txt", "permission denied"),
          named("shut/inner.txt", "a folder on its path cannot be read (permission denied)"),
          named("sub/c.txt", "not a regular file")})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    const std::string log = TempDir::Read(CliLog());
    EXPECT_NE(log.find("#File errors:4 from 6"), std::string::npos) << log;
    EXPECT_NE(log.find(Q({dir.File("tree/locked.txt"), "ERROR", "3", "ERROR", kAbc})), std::string::npos)
        << log;
    EXPECT_EQ(log.find("permission"), std::string::npos) << log;
}

// A NUL byte in a row's name (only a hand-edited list holds one) names no file: the row is an
// error with that cause, its name printed escaped as other odd names are, and whole in JSON.
TEST_F(CreateScanCliTest, ANameHoldingANulByteIsAnErrorShownWhole) {
    const std::string nul = dir.File("tree/a") + std::string(1, '\0') + "b.txt";
    const std::string fls =
        dir.Write("out/nul.fls", Header(2) + Q({dir.File("tree/a.txt"), "3", "3", kAbc, kAbc}) +
                                     Q({nul, "3", "3", kAbc, kAbc}));
    Outcome r = Run({"scan", "--yes", fls});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("error: \\" + dir.File("tree/a") + "\\0b.txt (name holds a NUL byte)\n"),
              std::string::npos)
        << r.out;
    r = Run({"scan", "--yes", "--json", fls});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("\"cause\":\"name holds a NUL byte\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"path\":\"" + dir.File("tree/a") + "\\u0000b.txt\""), std::string::npos) << r.out;
}

TEST_F(CreateScanCliTest, ScanWritesWhatTheEngineWrites) {
    const std::string tree = dir.File("tree/");
    const std::string d = std::string(1500000, 'd');
    const std::string type2 = Header(2) + Q({tree + "a.txt", "3", "3", "OLD", "OLD"}) +
                              Q({tree + "missing.txt", "7", "7", "M", "M"}) +
                              Q({tree + "b.txt", "2", "9", "X", "Y"}) + Q({"#note", "1", "2", "A", "B"}) +
                              Q({tree + "sub/c.txt", "5", "5", "C", "C"});
    const std::string type3 = Header(3) + Q({"a.txt", "3", "3", kAbc, kAbc}) +
                              Q({"sub\\deeper\\d.bin", "1500000", "1500000", "D", "D"}) +
                              Q({"gone/x", "1", "1", "X", "X"});
    const std::string mostlyMissing = Header(2) + Q({tree + "a.txt", "3", "3", kAbc, kAbc}) +
                                      Q({tree + "gone1", "1", "1", "G", "G"}) +
                                      Q({tree + "gone2", "1", "1", "G", "G"});
    struct Case {
        std::string fls;
        std::vector<std::string> options;
        bool quick;
        std::string base;  // the folder the engine's dialog answers with
        bool yes;          // the answer the engine's question gets
        bool flsRewritten;
    };
    const Case cases[] = {
        {type2, {}, false, "", false, true},
        {type2, {"--quick"}, true, "", false, false},
        {type3, {"--base", "tree"}, false, tree, false, true},
        {mostlyMissing, {"--yes"}, false, "", true, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(k));
        const std::string name = "out/" + std::to_string(k++);
        const std::string engineFls = dir.Write(name + "e.fls", c.fls);
        const std::string cliFls = dir.Write(name + "c.fls", c.fls);

        AppState state;
        state.WorkFolder = dir.File("work/");
        state.FlsPath = state.CheckedFlsPath = engineFls;
        ScriptedHost host;
        if (!c.base.empty())
            host.QueueFolder(c.base);
        if (c.yes)
            host.QueueAnswer(true);
        LocalScanObserver observer;
        const LocalScanResult engine = LocalScan(state, host, observer).Run(c.quick);
        ASSERT_EQ(engine.outcome, ScanOutcome::Done);
        EXPECT_TRUE(host.Drained());

        std::vector<std::string> args{"scan"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(name + "c.fls");
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(TempDir::Read(cliFls), TempDir::Read(engineFls));
        EXPECT_EQ(TempDir::Read(cliFls) != c.fls, c.flsRewritten);
        EXPECT_EQ(TempDir::Read(CliLog()), TempDir::Read(state.LastScanLogPath()));
        EXPECT_EQ(Lines(TempDir::Read(CliLog())), 3 + engine.loggedRows);
    }
}

TEST_F(CreateScanCliTest, ScanRefusalsWriteNothing) {
    const std::string previousLog = "previous log";
    const std::string tree = dir.File("tree/");
    const std::string halfMissing =
        Header(2) + Q({tree + "a.txt", "3", "3", kAbc, kAbc}) + Q({tree + "gone", "1", "1", "G", "G"});
    const std::string mostlyMissing = halfMissing + Q({tree + "gone2", "1", "1", "G", "G"});
    const std::string type3 = Header(3) + Q({"a.txt", "1", "1", "X", "X"});
    // Web files go to the web scan; its links stay on 127.0.0.1 (nothing listens on port 9).
    const std::string type4 = Header(4) + Q({"http://127.0.0.1:9/a", "1", "1"});
    const std::string type1 = Q({"127.0.0.1:9/a", "1", "1"});
    const std::string malformed = Header(2) + Q({tree + "a.txt", "1", "1"});
    struct Case {
        std::string fls;  // empty: no file there
        std::vector<std::string> options;
        std::string errPart;
        std::string errorWord = {};  // the scan's own word for a failure, before the line
    };
    const Case cases[] = {
        {type3, {}, "a type 3 file needs --base FOLDER", "Error!"},
        {mostlyMissing, {}, "66% of scanned files had file errors; nothing was written (give --yes"},
        {type4, {}, "100% of scanned links had link errors; nothing was written (give --yes"},
        {type1, {}, "100% of scanned links had link errors; nothing was written (give --yes"},
        {type1, {"--base", "tree"}, "--base, --quick and --new-files are for local FLS files"},
        {malformed, {}, "list.fls: not an FLS file: line 2 has 3 fields, type 2 rows have 5", "Error!"},
        {Header(2), {}, "no data in file", "No data in file!"},
        {"", {}, "list.fls: no such file or folder", "Error!"},
        {type3, {"--base", "nowhere"}, "nowhere: not a folder"},
        {halfMissing, {"--bogus"}, "unknown option '--bogus'"},
        {halfMissing, {"--quick=1"}, "unknown option '--quick=1'"},
        {halfMissing, {"--yes", "--yes"}, "option '--yes' given twice"},
        {halfMissing, {"extra.fls"}, "give one FLS file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errPart);
        std::filesystem::remove_all(dir.File("out"));
        std::filesystem::create_directories(dir.File("out"));
        home.Write("Documents/Calvenor/Dovrex_lastscan.log", previousLog);
        if (!c.fls.empty())
            dir.Write("out/list.fls", c.fls);
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("out/list.fls");
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2);
        // A failure is no result: its word goes to standard error, then the line naming the cause.
        const std::string word = c.errorWord.empty() ? "" : c.errorWord + "\n";
        EXPECT_EQ(r.err.substr(0, word.size()), word);
        const std::string line = r.err.substr(word.size());
        EXPECT_NE(line.find(c.errPart), std::string::npos) << r.err;
        EXPECT_EQ(line.rfind("dovrex-cli scan: ", 0), 0u) << r.err;
        EXPECT_EQ(Lines(line), 1) << r.err;
        if (!c.errorWord.empty()) {
            EXPECT_EQ(r.out.find(c.errorWord), std::string::npos) << r.out;
        }
        EXPECT_EQ(TempDir::Read(CliLog()), previousLog);
        EXPECT_EQ(EntriesIn(dir.File("out")),
                  c.fls.empty() ? std::vector<std::string>{} : std::vector<std::string>{"list.fls"});
        if (!c.fls.empty()) {
            EXPECT_EQ(TempDir::Read(dir.File("out/list.fls")), c.fls);
        }
    }

    // Exactly half of the files failing is no reason to ask.
    home.Write("Documents/Calvenor/Dovrex_lastscan.log", previousLog);
    dir.Write("out/list.fls", halfMissing);
    const Outcome half = Run({"scan", "out/list.fls"});
    EXPECT_EQ(half.status, 1) << half.err;
    EXPECT_NE(TempDir::Read(CliLog()), previousLog);
}

// What the creation leaves out it counts, lists on standard error and tells with status 1; the
// FLS is written all the same, and a file named like a comment is still watched.
TEST_F(CreateScanCliTest, CreateNamesWhatItLeavesOutAndWatchesEveryFileItWrites) {
    dir.Write("tree/#notes.txt", "abc");
    dir.Write("tree/line\nbreak", "x");
    ASSERT_EQ(symlink("gone.txt", dir.File("tree/sub/dangling.txt").c_str()), 0);
    const DeepTree deep(dir.File("tree/"));
    // Following links, as lists made before: a dangling link gets no row.
    const Outcome r = Run({"create", "--relative", "--follow-links", "tree", "out/list.fls"});
    const std::string fls = dir.File("out/list.fls");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "FLS filesize " + std::to_string(TempDir::Read(fls).size()) +
                         " bytes. Left out: 1 name with a line break or a double quote, 1 path too long, 1 "
                         "dangling link.\n");
    EXPECT_NE(r.err.find("dovrex-cli create: left out: " + dir.File("tree/sub/dangling.txt") +
                         ": symbolic link whose target is missing\n"),
              std::string::npos)
        << r.err;
    // Printed as every path is: escaped, with a backslash in front, so it stays on its line.
    EXPECT_NE(r.err.find("dovrex-cli create: left out: \\" + dir.File("tree/line\\nbreak") +
                         ": its name holds a line break or a double quote\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("dovrex-cli create: left out: " + deep.TooLongFolder() + ": path too long\n"),
              std::string::npos);
    EXPECT_EQ(Lines(r.err), 3);
    EXPECT_NE(TempDir::Read(fls).find(Q({"./#notes.txt", "3", "3", kAbc, kAbc})), std::string::npos);

    dir.Write("tree/#notes.txt", "abcd");
    const Outcome scan = Run({"scan", "--base", "tree", "out/list.fls"});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_NE(TempDir::Read(CliLog()).find("\"./#notes.txt\",\"4\",\"3\""), std::string::npos);
}

// A Windows editor's byte-order mark and old Mac line ends (CR alone) are no reason to refuse.
TEST_F(CreateScanCliTest, ScanReadsByteOrderMarkAndCrLineEnds) {
    ASSERT_EQ(Run({"create", "tree", "out/list.fls"}).status, 0);
    std::string text = TempDir::Read(dir.File("out/list.fls"));
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
        text.erase(at + 1, 1);
    dir.Write("out/list.fls", "\xEF\xBB\xBF" + text);
    const Outcome r = Run({"scan", "out/list.fls"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("There haven't been the changes."), std::string::npos) << r.out;
}

// Write failures name their cause on standard error: a file-size limit (SIGXFSZ ignored, so the
// write fails like on a full disk) and a read-only FLS the scan will not replace.
TEST_F(CreateScanCliTest, WriteFailuresSayWhy) {
    const std::string cli = DOVREX_CLI_PATH;
    const Outcome limited = Run(
        {"/bin/sh", "-c", "ulimit -f 1 && exec '" + cli + "' create tree out/new.fls"}, {}, "/usr/bin/env");
    EXPECT_EQ(limited.status, 2);
    EXPECT_EQ(limited.err, "dovrex-cli create: Cannot write " + dir.File("out/new.fls") +
                               ": the file-size limit is reached\n");
    EXPECT_TRUE(EntriesIn(dir.File("out")).empty());

    ASSERT_EQ(Run({"create", "tree", "out/list.fls"}).status, 0);
    const std::string fls = dir.File("out/list.fls");
    const std::string before = TempDir::Read(fls);
    ASSERT_EQ(chmod(fls.c_str(), 0444), 0);
    dir.Write("tree/a.txt", "abcd");
    const Outcome r = Run({"scan", "out/list.fls"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error!\ndovrex-cli scan: cannot rewrite " + fls + ": the file is read-only\n");
    EXPECT_EQ(TempDir::Read(fls), before);
}

TEST_F(CreateScanCliTest, HelpForTheProgramAndEachCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    const Case cases[] = {
        {{"--help"}, "usage: dovrex-cli COMMAND"},
        {{"create", "--help"},
         "usage: dovrex-cli create [--relative | --prefix TEXT] [--threads N] [--hidden]\n"
         "                         [--exclude PATTERN]... [--exclude-from FILE]... FOLDER OUTPUT.fls\n"},
        {{"scan", "-h"},
         "usage: dovrex-cli scan [--base FOLDER] [--quick] [--yes] [--threads N] [--wait SECONDS] FILE.fls"},
    };
    for (const Case& c : cases) {
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("xit status"), std::string::npos);
    }
    EXPECT_NE(Run({"scan", "--help"}).out.find(home.File("Documents/Calvenor/")), std::string::npos);
    const Outcome unknown = Run({"rescan", "x.fls"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
}

// A terminal gets the progress line on standard error; the messages stay on standard output.
TEST_F(CreateScanCliTest, ProgressLineOnlyOnATerminal) {
    ASSERT_EQ(Run({"create", "tree", "out/list.fls"}).status, 0);
    const std::string command = "'" + std::string(DOVREX_CLI_PATH) + "' scan out/list.fls > out/stdout.txt";
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.Path()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File(".config")));
    env.remove("XDG_DOCUMENTS_DIR");
    script.setProcessEnvironment(env);
    script.setWorkingDirectory(QString::fromStdString(dir.Path()));
    script.start("script", {"-qec", QString::fromStdString(command), "/dev/null"});
    ASSERT_TRUE(script.waitForFinished(60000));
    const std::string terminal = script.readAllStandardOutput().toStdString();
    EXPECT_EQ(script.exitCode(), 0) << terminal;
    EXPECT_NE(terminal.find("\r4/4 100% " + dir.File("tree/")), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("has been loaded"), std::string::npos);
    const std::string out = TempDir::Read(dir.File("out/stdout.txt"));
    EXPECT_EQ(out.rfind("File " + dir.File("out/list.fls") + " has been loaded.\n", 0), 0u);
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

// 8 GB that take no room (sparse) and digest for seconds: long enough to stop a run inside.
std::string SparseBigFile(TempDir& dir) {
    const std::string big = dir.File("bigtree/big.bin");
    std::filesystem::create_directories(dir.File("bigtree"));
    std::ofstream(big, std::ios::binary).close();
    std::filesystem::resize_file(big, 8'000'000'000);
    return big;
}

// SIGTERM and SIGHUP are the Stop button: the engine stops inside the digest of a big file, the
// scan writes no log and leaves the FLS, and the creation leaves no partial file.
TEST_F(CreateScanCliTest, SignalStopsAndLeavesNothingWritten) {
    const std::string big = SparseBigFile(dir);
    const std::string fls =
        dir.Write("out/list.fls", Header(2) + Q({big, "8000000000", "8000000000", "OLD", "OLD"}));
    home.Write("Documents/Calvenor/Dovrex_lastscan.log", "previous log");

    std::unique_ptr<QProcess> scan(Start({"scan", "out/list.fls"}));
    std::string out;
    while (out.find("has been loaded.") == std::string::npos && scan->waitForReadyRead(60000))
        out += scan->readAllStandardOutput().toStdString();
    ASSERT_NE(out.find("has been loaded."), std::string::npos);
    scan->terminate();
    ASSERT_TRUE(scan->waitForFinished(60000));
    out += scan->readAllStandardOutput().toStdString();
    EXPECT_EQ(scan->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scan->exitCode(), 2);
    EXPECT_NE(out.find("\nStopped.\n"), std::string::npos) << out;
    EXPECT_EQ(scan->readAllStandardError().toStdString(), "dovrex-cli scan: stopped; nothing was written\n");
    EXPECT_EQ(TempDir::Read(CliLog()), "previous log");
    EXPECT_EQ(TempDir::Read(fls), Header(2) + Q({big, "8000000000", "8000000000", "OLD", "OLD"}));
    EXPECT_EQ(EntriesIn(dir.File("out")), std::vector<std::string>{"list.fls"});

    // The creation opens its file beside the target before it digests the first row.
    std::unique_ptr<QProcess> create(Start({"create", "bigtree", "out/new.fls"}));
    QElapsedTimer waited;
    waited.start();
    while (!WritesInto(create->processId(), dir.File("out/")) && waited.elapsed() < 60000)
        QThread::msleep(5);
    ASSERT_TRUE(WritesInto(create->processId(), dir.File("out/")));
    // A dropped SSH session: the hang-up stops the creation as Stop does.
    ::kill(static_cast<pid_t>(create->processId()), SIGHUP);
    ASSERT_TRUE(create->waitForFinished(60000));
    EXPECT_EQ(create->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(create->exitCode(), 2);
    EXPECT_EQ(create->readAllStandardError().toStdString(),
              "dovrex-cli create: stopped; nothing was written\n");
    EXPECT_EQ(EntriesIn(dir.File("out")), std::vector<std::string>{"list.fls"});
}

}  // namespace

// Standard output that fails (a full disk, a reader gone as after `scan | head -1`) does not cut
// the scan short between its two files: the log and the FLS are both written, then the failure
// is named and the status is 2.
TEST_F(CreateScanCliTest, ScanWithFailingOutputWritesBothFilesThenGivesTwo) {
    for (const BrokenOutput output : {BrokenOutput::FullDisk, BrokenOutput::ClosedPipe}) {
        const bool full = output == BrokenOutput::FullDisk;
        SCOPED_TRACE(full ? "full disk" : "closed pipe");
        const std::string fls = dir.File(full ? "out/full.fls" : "out/pipe.fls");
        ASSERT_EQ(Run({"create", "tree", fls}).status, 0);
        const std::string created = TempDir::Read(fls);
        home.Write("Documents/Calvenor/Dovrex_lastscan.log", "previous log");
        dir.Write("tree/a.txt", full ? "abcd" : "abcde");
        const CliOutcome r =
            RunCliWithBrokenOutput(DOVREX_CLI_PATH, {"scan", fls}, home.Path(), output, dir.Path());
        dir.Write("tree/a.txt", "abc");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("dovrex-cli scan: cannot write standard output: ") +
                             (full ? "the disk is full\n" : "broken pipe\n"));
        const std::string size = full ? "4" : "5";
        const std::string row = "\"" + dir.File("tree/a.txt") + "\",\"" + size + "\",\"3\"";
        EXPECT_NE(TempDir::Read(CliLog()).find(row), std::string::npos) << TempDir::Read(CliLog());
        EXPECT_NE(TempDir::Read(fls), created);
        EXPECT_NE(TempDir::Read(fls).find(row), std::string::npos) << TempDir::Read(fls);
    }
}

// Ctrl-C stops as SIGTERM does, with the status shells expect of an interrupted program.
TEST_F(CreateScanCliTest, InterruptStopsWithStatus130) {
    const std::string big = SparseBigFile(dir);
    const std::string rows = Header(2) + Q({big, "8000000000", "8000000000", "OLD", "OLD"});
    const std::string fls = dir.Write("out/list.fls", rows);
    home.Write("Documents/Calvenor/Dovrex_lastscan.log", "previous log");

    std::unique_ptr<QProcess> scan(Start({"scan", "out/list.fls"}));
    std::string out;
    while (out.find("has been loaded.") == std::string::npos && scan->waitForReadyRead(60000))
        out += scan->readAllStandardOutput().toStdString();
    ASSERT_NE(out.find("has been loaded."), std::string::npos);
    ::kill(static_cast<pid_t>(scan->processId()), SIGINT);
    ASSERT_TRUE(scan->waitForFinished(60000));
    EXPECT_EQ(scan->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scan->exitCode(), 130);
    EXPECT_EQ(scan->readAllStandardError().toStdString(), "dovrex-cli scan: stopped; nothing was written\n");
    EXPECT_EQ(TempDir::Read(CliLog()), "previous log");
    EXPECT_EQ(TempDir::Read(fls), rows);
}

TEST_F(CreateScanCliTest, AnyThreadCountWritesTheSameFilesAndLog) {
    dir.Write("tree/sub/large.bin", std::string(6000001, 'L'));
    std::string created, scanned, log, out;
    for (const std::string threads : {"1", "2", "5"}) {
        SCOPED_TRACE(threads);
        const std::string fls = "out/t" + threads + ".fls";
        ASSERT_EQ(Run({"create", "--threads", threads, "--relative", "tree", fls}).status, 0);
        // A changed file and a vanished one, so the scan rewrites the file and logs rows.
        dir.Write("tree/b.txt", "changed");
        std::filesystem::rename(dir.File("tree/a.txt"), dir.File("a.txt"));
        const Outcome scan = Run({"scan", "--threads=" + threads, "--base", "tree", fls});
        std::filesystem::rename(dir.File("a.txt"), dir.File("tree/a.txt"));
        dir.Write("tree/b.txt", "bb");
        EXPECT_EQ(scan.status, 1) << scan.err;
        if (threads == "1") {
            created = TempDir::Read(dir.File(fls));  // rewritten by the scan
            log = TempDir::Read(CliLog());
            out = scan.out;
            continue;
        }
        EXPECT_EQ(TempDir::Read(dir.File(fls)), created);
        EXPECT_EQ(TempDir::Read(CliLog()), log);
        // The output names the list: loaded, changed, and its digest, which the same bytes share.
        std::string expected = out;
        for (auto at = expected.find("t1.fls"); at != std::string::npos; at = expected.find("t1.fls", at))
            expected.replace(at, 6, "t" + threads + ".fls");
        EXPECT_EQ(scan.out, expected);
    }
    EXPECT_NE(log.find("\"a.txt\",\"ERROR\""), std::string::npos) << log;
    const Outcome bad = Run({"scan", "--threads", "-1", "out/t1.fls"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--threads"), std::string::npos) << bad.err;
}

// links writes its list and its log whatever becomes of standard output, then names the failure.
TEST_F(CreateScanCliTest, LinksWithFailingOutputWritesItsFilesThenGivesTwo) {
    // Nothing listens on 127.0.0.1 port 9: the link fails at once.
    const std::string links = dir.Write("links.txt", "http://127.0.0.1:9/a.zip\n");
    const CliOutcome r = RunCliWithBrokenOutput(DOVREX_CLI_PATH, {"links", links}, home.Path(),
                                                BrokenOutput::ClosedPipe, dir.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dovrex-cli links: cannot write standard output: broken pipe\n");
    EXPECT_NE(TempDir::Read(CliLog()).find("\"http://127.0.0.1:9/a.zip\",\"ERROR\""), std::string::npos)
        << TempDir::Read(CliLog());
    EXPECT_NE(TempDir::Read(home.File("Documents/Calvenor/Dovrex_clipboard.txt")).find("\"ERROR\""),
              std::string::npos);
}

// The failure lines print their paths as every path is printed: a line break or a backslash in
// a name is escaped and marked, so each failure stays one line.
TEST_F(CreateScanCliTest, PathsInFailureLinesAreEscaped) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"create", "no\\pe", "out/x.fls"}, "dovrex-cli create: \\no\\\\pe: not a folder\n"},
        {{"new", "no\nfolder", "out/x.fls"}, "dovrex-cli new: \\no\\nfolder: not a folder\n"},
        {{"scan", "gone\nlist.fls"},
         "Error!\ndovrex-cli scan: \\" + dir.Path() + "gone\\nlist.fls: no such file or folder\n"},
        {{"links", "no\\file"}, "dovrex-cli links: \\no\\\\file: cannot be read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}
