#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "base/Gcc12Restrict.h"
#include "support/TempDir.h"

namespace {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProgram(const QString& program, const QStringList& arguments,
                         const std::string& folder = {}) {
    QProcess process;
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(program, arguments);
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
        EXPECT_EQ(cli.exitCode, 0) << cli.err;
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
