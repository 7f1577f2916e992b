#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include "base/Gcc12Restrict.h"
#include "local/Md5Path.h"
#include "support/CliProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProgram(const QString& program, const QStringList& arguments, const std::string& folder = {},
                         const std::string& input = {}) {
    QProcess process;
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(program, arguments);
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    ProcessResult run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

ProcessResult RunCli(const QStringList& arguments) {
    return RunProgram(DOVREX_CLI_PATH, QStringList{"dvxn"} + arguments);
}

// The DVXN by plain arithmetic with md5sum: each block of 1,000,000 bytes is hashed, its
// lowercase hex is appended to the running chain, and the chain text is hashed again. An
// existing empty file has the MD5 of no bytes.
const char* const kReference = R"(
for f in "$@"; do
    if [ -f "$f" ]; then size=$(stat -L -c %s "$f"); else size=0; fi
    chain=""
    blocks=$(( (size + 999999) / 1000000 ))
    for ((k = 0; k < blocks; k++)); do
        block=$(dd if="$f" bs=1000000 skip=$k count=1 iflag=fullblock 2>/dev/null | md5sum | cut -c1-32)
        chain=$(printf '%s%s' "$chain" "$block" | md5sum | cut -c1-32)
    done
    if [ -n "$chain" ]; then dvxn=$(printf '%s' "$chain" | tr a-f A-F)
    elif [ -f "$f" ]; then dvxn=$(md5sum < /dev/null | cut -c1-32 | tr a-f A-F)
    else dvxn=ERROR; fi
    printf '%s %s %s\n' "$size" "$dvxn" "$f"
done
)";

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

}  // namespace

TEST(CliDvxnTest, AgreesWithMd5sumArithmetic) {
    TempDir dir;
    QStringList files;
    unsigned seed = 1;
    for (const std::size_t size : {0, 3, 999999, 1000000, 1000001, 2500000, 10000001}) {
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        files << QString::fromStdString(
            dir.Write("f" + std::to_string(size) + ".bin", Pattern(size, seed++)));
        DOVREX_GCC12_RESTRICT_ON
    }
    files << QString::fromStdString(dir.File("missing.bin")) << QString::fromStdString(dir.Path() + "sub");
    dir.Write("sub/inner.txt", "x");

    const ProcessResult reference = RunProgram("bash", QStringList{"-c", kReference, "reference"} + files);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    // One file at a time, the default (one thread per processor) and more threads than files.
    for (const QStringList& threads :
         {QStringList{"--threads", "1"}, QStringList{}, QStringList{"--threads=12"}}) {
        const ProcessResult cli = RunCli(threads + files);
        // The empty, the missing file and the folder got no DVXN.
        EXPECT_EQ(cli.exitCode, 1) << cli.err;
        EXPECT_EQ(cli.out, reference.out) << threads.join(" ").toStdString();
    }
    EXPECT_NE(reference.out.find("2500000 "), std::string::npos);
    EXPECT_NE(reference.out.find("\n0 ERROR " + dir.File("missing.bin") + "\n"), std::string::npos);
    EXPECT_EQ(reference.out.rfind("0 D41D8CD98F00B204E9800998ECF8427E " + dir.File("f0.bin") + "\n", 0), 0u);
}

TEST(CliDvxnTest, OptionsAndUsageErrors) {
    const ProcessResult help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: dovrex-cli dvxn"), std::string::npos);

    const ProcessResult unknown = RunCli({"--bogus", "/etc/hostname"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_EQ(unknown.out, "");

    for (const QStringList& threads :
         {QStringList{"--threads", "0"}, QStringList{"--threads=x"}, QStringList{"--threads"}}) {
        const ProcessResult bad = RunCli(threads + QStringList{"/etc/hostname"});
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_NE(bad.err.find("--threads"), std::string::npos) << bad.err;
        EXPECT_EQ(bad.out, "");
    }

    const ProcessResult none = RunCli({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_FALSE(none.err.empty());

    TempDir dir;
    dir.Write("-abc", "abc");
    const ProcessResult afterDashes = RunProgram(DOVREX_CLI_PATH, {"dvxn", "--", "-abc"}, dir.Path());
    EXPECT_EQ(afterDashes.exitCode, 0);
    EXPECT_EQ(afterDashes.out, "3 EC0405C5AEF93E771CD80E0DB180B88B -abc\n");
}

// DOVREX_MD5 picks the path that --version names and the digests run; a name that is no path is
// refused before any work.
TEST(CliDvxnTest, ForcedMd5Path) {
    TempDir dir;
    const std::string file = dir.Write("two-blocks.bin", std::string(1000001, '\0'));
    for (const Md5Path path : {Md5Path::OpenSsl, Md5Path::Avx2, Md5Path::Avx512}) {
        if (!Md5PathSupported(path))
            continue;
        ScopedEnvironment env;
        env.Set("DOVREX_MD5", Md5PathName(path));
        const ProcessResult version = RunProgram(DOVREX_CLI_PATH, {"--version"});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out.rfind("dovrex-cli ", 0), 0u) << version.out;
        EXPECT_NE(version.out.find("\nMD5: " + std::string(Md5PathName(path)) + ", "), std::string::npos)
            << version.out;
        const ProcessResult dvxn = RunCli({QString::fromStdString(file)});
        EXPECT_EQ(dvxn.out, "1000001 60E2755FF429B5F59ED8E50AF6B2579F " + file + "\n") << Md5PathName(path);
    }
    ScopedEnvironment env;
    env.Set("DOVREX_MD5", "sse");
    for (const QStringList& arguments :
         {QStringList{"--version"}, QStringList{"dvxn", QString::fromStdString(file)}}) {
        const ProcessResult refused = RunProgram(DOVREX_CLI_PATH, arguments);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("DOVREX_MD5=sse: unknown MD5 path"), std::string::npos) << refused.err;
    }
}

// As md5sum does: every file that gets no DVXN is named on standard error with its cause, the
// others are still measured, and the status is 1.
TEST(CliDvxnTest, FailuresNameTheirCauseAndGiveOne) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = dir.Write("locked.txt", "abc");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    struct Case {
        std::string path;
        std::string cause;
    };
    std::vector<Case> cases = {
        {dir.File("missing.bin"), "no such file"},
        {dir.File("locked.txt/x"), "no such file"},
        {dir.Path() + "sub", "not a regular file"},
        {fifo, "not a regular file"},
    };
    // root reads every file, whatever its mode.
    if (::geteuid() != 0)
        cases.push_back({locked, "permission denied"});
    dir.Write("sub/inner.txt", "x");
    const std::string good = dir.Write("good.txt", "abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ProcessResult r = RunCli({QString::fromStdString(good), QString::fromStdString(c.path)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "3 EC0405C5AEF93E771CD80E0DB180B88B " + good + "\n0 ERROR " + c.path + "\n");
        EXPECT_EQ(r.err, "dovrex-cli dvxn: " + c.path + ": " + c.cause + "\n");
    }
    const ProcessResult allGood = RunCli({QString::fromStdString(good)});
    EXPECT_EQ(allGood.exitCode, 0);
    EXPECT_EQ(allGood.err, "");
}

// "-" is standard input, measured in the same blocks as a file: a pipe hands the bytes over in
// pieces, and the chain must not see those pieces as blocks.
TEST(CliDvxnTest, DashReadsStandardInput) {
    TempDir dir;
    for (const std::size_t size : {std::size_t{1}, std::size_t{1000000}, std::size_t{2500001}}) {
        SCOPED_TRACE(size);
        DOVREX_GCC12_RESTRICT_OFF
        const std::string bytes = Pattern(size, 7);
        DOVREX_GCC12_RESTRICT_ON
        const std::string file = dir.Write("input.bin", bytes);
        const ProcessResult fromFile = RunCli({QString::fromStdString(file)});
        const ProcessResult fromInput =
            RunProgram(DOVREX_CLI_PATH, {"dvxn", "--threads", "1", "-"}, {}, bytes);
        EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
        ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
        EXPECT_EQ(fromInput.out, fromFile.out.substr(0, fromFile.out.size() - file.size() - 1) + "-\n");
    }
    // Nothing on standard input is an empty file: the MD5 of no bytes.
    const ProcessResult empty = RunProgram(DOVREX_CLI_PATH, {"dvxn", "-"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "0 D41D8CD98F00B204E9800998ECF8427E -\n");
    // After "--" a "-" is still standard input, in its place among the files.
    const std::string abc = dir.Write("abc", "abc");
    const ProcessResult mixed =
        RunProgram(DOVREX_CLI_PATH, {"dvxn", "--", QString::fromStdString(abc), "-"}, {}, "abc");
    EXPECT_EQ(mixed.out,
              "3 EC0405C5AEF93E771CD80E0DB180B88B " + abc + "\n3 EC0405C5AEF93E771CD80E0DB180B88B -\n");
}

// A name with a line break or a backslash is printed as md5sum prints it: the line begins with a
// backslash and the name holds "\n" and "\\", so each file stays on one line.
TEST(CliDvxnTest, NamesWithLineBreaksOrBackslashesAreEscapedAsMd5sumDoes) {
    TempDir dir;
    const std::string names[] = {"line\nbreak", "back\\slash", "both\\\n", "plain name"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        dir.Write(name, "abc");
        const ProcessResult cli =
            RunProgram(DOVREX_CLI_PATH, {"dvxn", QString::fromStdString(name)}, dir.Path());
        const ProcessResult md5 = RunProgram("md5sum", {QString::fromStdString(name)}, dir.Path());
        ASSERT_EQ(md5.exitCode, 0);
        EXPECT_EQ(cli.exitCode, 0) << cli.err;
        // md5sum: [\]HASH, two blanks, NAME; here: [\]SIZE DVXN NAME.
        const bool escaped = md5.out[0] == '\\';
        const std::string md5Name = md5.out.substr(md5.out.find("  ") + 2);
        EXPECT_EQ(cli.out,
                  std::string(escaped ? "\\" : "") + "3 EC0405C5AEF93E771CD80E0DB180B88B " + md5Name);
        EXPECT_EQ(escaped, name != "plain name");
    }
    const ProcessResult missing = RunProgram(DOVREX_CLI_PATH, {"dvxn", "gone\nfile"}, dir.Path());
    EXPECT_EQ(missing.out, "\\0 ERROR gone\\nfile\n");
    EXPECT_EQ(missing.err, "dovrex-cli dvxn: \\gone\\nfile: no such file\n");
}

// A failed write of standard output is named and gives 2, however many files were measured.
TEST(CliDvxnTest, OutputThatCannotBeWrittenGivesTwo) {
    TempDir dir;
    TempDir home;
    std::vector<std::string> args{"dvxn"};
    for (int i = 0; i < 300; ++i) {
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        args.push_back(dir.Write("f" + std::to_string(i), "abc"));
        DOVREX_GCC12_RESTRICT_ON
    }
    for (const BrokenOutput output : {BrokenOutput::FullDisk, BrokenOutput::ClosedPipe}) {
        const CliOutcome r = RunCliWithBrokenOutput(DOVREX_CLI_PATH, args, home.Path(), output);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("dovrex-cli dvxn: cannot write standard output: ") +
                             (output == BrokenOutput::FullDisk ? "the disk is full\n" : "broken pipe\n"));
    }
}
