#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <csignal>
#include <string>
#include <vector>

// What a finished run of the built dovrex-cli gave; status -1 when it did not end normally.
struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The program's environment and arguments as RunCliProgram sets them up.
inline void PrepareCliProcess(QProcess& process, const std::vector<std::string>& args,
                              const std::string& home, const std::string& workingFolder, QStringList& list) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home));
    env.insert("XDG_CONFIG_HOME", QDir::cleanPath(QString::fromStdString(home) + "/.config"));
    env.remove("XDG_DOCUMENTS_DIR");
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(name);
    process.setProcessEnvironment(env);
    if (!workingFolder.empty())
        process.setWorkingDirectory(QString::fromStdString(workingFolder));
    for (const std::string& a : args)
        list << QString::fromStdString(a);
}

inline CliOutcome FinishedCli(QProcess& process) {
    CliOutcome r;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = process.exitCode();
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

// Runs the program with HOME in the test's own folder (so its working folder is
// home/Documents/Calvenor/ and its settings home/.config), no proxy, the given working folder
// (the test's current one when empty) and input on standard input.
inline CliOutcome RunCliProgram(const char* program, const std::vector<std::string>& args,
                                const std::string& home, const std::string& workingFolder = {},
                                const std::string& input = {}) {
    QProcess process;
    QStringList list;
    PrepareCliProcess(process, args, home, workingFolder, list);
    process.start(program, list);
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    return FinishedCli(process);
}

// Standard output that no write can reach.
enum class BrokenOutput {
    FullDisk,    // /dev/full: every write fails with ENOSPC
    ClosedPipe,  // a pipe whose reader is gone before the program starts, as after `| head -1`
};

// The same run with standard output broken; out stays empty. SIGPIPE is at its default in the
// program, as a shell leaves it, whatever this test process does with it.
inline CliOutcome RunCliWithBrokenOutput(const char* program, const std::vector<std::string>& args,
                                         const std::string& home, BrokenOutput output,
                                         const std::string& workingFolder = {}) {
    QProcess process;
    QStringList list;
    PrepareCliProcess(process, args, home, workingFolder, list);
    int pipeEnds[2] = {-1, -1};
    if (output == BrokenOutput::FullDisk) {
        process.setStandardOutputFile("/dev/full");
    } else {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return {};
        ::close(pipeEnds[0]);
    }
    const int writeEnd = pipeEnds[1];
    process.setChildProcessModifier([writeEnd] {
        if (writeEnd >= 0)
            ::dup2(writeEnd, STDOUT_FILENO);
        std::signal(SIGPIPE, SIG_DFL);
    });
    process.start(program, list);
    process.closeWriteChannel();
    const CliOutcome r = FinishedCli(process);
    if (writeEnd >= 0)
        ::close(writeEnd);
    return r;
}
