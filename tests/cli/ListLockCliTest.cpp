// Two dovrex-cli processes on one list: a writer that finds the list held is refused (or waits
// with --wait) and names the holder, readers go on, and a holder that dies frees the list.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/TempDir.h"

namespace {
// A sparse file the holder's scan takes a while to digest, so that it can be caught holding.
constexpr std::uintmax_t kSlowFileBytes = 400u * 1000 * 1000;

class ListLockCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/slow.bin", "");
        std::filesystem::resize_file(tree + "slow.bin", kSlowFileBytes);
        fls = dir.File("list.fls");
        ASSERT_EQ(Cli({"create", tree, fls}).status, 0);
    }
    void TearDown() override {
        if (holder.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
            holder.waitForFinished(10000);
        }
    }

    CliOutcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }

    // Starts `dovrex-cli scan` of the list (a.txt changed, so that it rewrites the list) and
    // freezes it with SIGSTOP as soon as its lock file names it: it holds the list until it goes
    // on. Returns its pid, 0 when it was not seen holding the list.
    pid_t StartStoppedHolder() {
        dir.Write("tree/a.txt", "abcd");
        QStringList list;
        PrepareCliProcess(holder, {"scan", fls}, home.Path(), {}, list);
        holder.start(DOVREX_CLI_PATH, list);
        if (!holder.waitForStarted(10000))
            return 0;
        const auto pid = static_cast<pid_t>(holder.processId());
        const std::string named = std::to_string(pid) + "\n";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && holder.state() == QProcess::Running) {
            std::ifstream in(fls + ".lock");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text == named) {
                ::kill(pid, SIGSTOP);
                return pid;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return 0;
    }

    TempDir dir;
    TempDir home;
    std::string tree;
    std::string fls;
    QProcess holder;
};
}  // namespace

TEST_F(ListLockCliTest, AWriterIsRefusedNamingTheHolderWhileReadersGoOn) {
    const pid_t pid = StartStoppedHolder();
    ASSERT_GT(pid, 0) << "the scan was never seen holding the list";
    const std::string before = TempDir::Read(fls);
    dir.Write("tree/b.txt", "bb");
    const std::string inUse = fls + " is in use by process " + std::to_string(pid);
    struct Writer {
        std::vector<std::string> args;
        const char* name;
    };
    for (const Writer& writer :
         {Writer{{"new", "--add", tree, fls}, "dovrex-cli new: "},
          Writer{{"rules", "--add", "*.tmp", fls}, "dovrex-cli rules: "},
          Writer{{"scan", fls}, "dovrex-cli scan: "},
          Writer{{"rules", "--wait", "1", "--add", "*.tmp", fls}, "dovrex-cli rules: "}}) {
        const CliOutcome refused = Cli(writer.args);
        EXPECT_EQ(refused.status, 2) << writer.args[0] << " " << writer.args[1];
        EXPECT_EQ(refused.err.rfind(writer.name + inUse, 0), 0u) << refused.err;
        EXPECT_EQ(TempDir::Read(fls), before);
    }
    EXPECT_NE(Cli({"new", "--add", tree, fls}).err.find("(give --wait SECONDS to wait for it)"),
              std::string::npos);
    EXPECT_NE(Cli({"rules", "--wait", "1", "--add", "*.tmp", fls}).err.find(" after a wait of 1 second\n"),
              std::string::npos);

    // Readers neither wait nor are refused.
    EXPECT_EQ(Cli({"show", fls}).status, 0);
    const CliOutcome check = Cli({"scan", "--check", "-q", fls});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(Cli({"new", tree, fls}).status, 1);
}

TEST_F(ListLockCliTest, AWriterThatWaitsPastTheHolderAddsToItsResult) {
    const pid_t pid = StartStoppedHolder();
    ASSERT_GT(pid, 0) << "the scan was never seen holding the list";
    dir.Write("tree/b.txt", "bb");
    QProcess adder;
    QStringList list;
    PrepareCliProcess(adder, {"new", "--add", "--wait", "60", tree, fls}, home.Path(), {}, list);
    adder.start(DOVREX_CLI_PATH, list);
    ASSERT_TRUE(adder.waitForStarted(10000));
    // The adder is waiting now, not done: it may not write before the scan has.
    EXPECT_FALSE(adder.waitForFinished(1500));
    ::kill(pid, SIGCONT);
    const CliOutcome scanned = FinishedCli(holder);
    const CliOutcome added = FinishedCli(adder);
    EXPECT_EQ(scanned.status, 1) << scanned.err;
    EXPECT_EQ(added.status, 1) << added.err;
    EXPECT_NE(added.out.find("Added 1 row"), std::string::npos) << added.out;
    // The scan's new value of a.txt and the row added after it are both in the list.
    const std::string text = TempDir::Read(fls);
    EXPECT_NE(text.find("\"" + tree + "a.txt\",\"4\",\"3\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + tree + "b.txt\",\"2\",\"2\""), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(fls + ".lock"));
}

TEST_F(ListLockCliTest, AHolderKilledOutrightLeavesTheListFree) {
    const pid_t pid = StartStoppedHolder();
    ASSERT_GT(pid, 0) << "the scan was never seen holding the list";
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(10000));
    // Its lock file stays behind, naming the dead process; the kernel has let go of the lock.
    EXPECT_TRUE(std::filesystem::exists(fls + ".lock"));
    const CliOutcome changed = Cli({"rules", "--add", "*.tmp", fls});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(TempDir::Read(fls).find("#dovrex:exclude=*.tmp"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(fls + ".lock"));
}

TEST_F(ListLockCliTest, WaitIsRefusedWhereNothingIsWritten) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan", "--check", "--wait", "5", fls},
          std::vector<std::string>{"new", "--wait", "5", tree, fls},
          std::vector<std::string>{"rules", "--wait", "5", fls},
          std::vector<std::string>{"rules", "--wait", "x", "--add", "*.tmp", fls}}) {
        const CliOutcome refused = Cli(args);
        EXPECT_EQ(refused.status, 2) << args[0] << " " << args[2];
        EXPECT_NE(refused.err.find("--wait"), std::string::npos) << refused.err;
    }
}
