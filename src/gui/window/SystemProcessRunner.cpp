/*
 * Runs real processes with QProcess, converting each std::string to and from QString in the local
 * 8-bit encoding. Both waiting calls give the child null standard input. RunBriefly waits in short
 * slices and yields to its event pump between them, while ReadOutput blocks for its whole timeout.
 */
#include "gui/window/SystemProcessRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

namespace {
// RunBriefly's longest single wait, so a 1500 ms timeout makes at most about 75 slices; ReadOutput
// also gives a killed child this long to end.
constexpr int kWaitSliceMs = 20;

QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList LocalList(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args)
        list << Local(arg);
    return list;
}
}  // namespace

std::string SystemProcessRunner::FindProgram(const std::string& name) {
    return QStandardPaths::findExecutable(Local(name)).toLocal8Bit().toStdString();
}

std::string SystemProcessRunner::Environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

std::optional<std::string> SystemProcessRunner::ReadOutput(const std::string& program,
                                                           const std::vector<std::string>& args,
                                                           int timeoutMs) {
    QProcess process;
    // With null input, a child that reads standard input sees end of file instead of waiting until
    // the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Local(program), LocalList(args));
    // A timeout, a crash and a non-zero exit code all give nothing.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(kWaitSliceMs);
        return std::nullopt;
    }
    return process.readAllStandardOutput().toStdString();
}

ProcessRunner::Outcome SystemProcessRunner::RunBriefly(const std::string& program,
                                                       const std::vector<std::string>& args, int timeoutMs) {
    // Owned by the application, so a program still running after the wait is not killed when
    // this call returns; it is deleted once it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(Local(program), LocalList(args));
    // A program that cannot be found or executed is freed at once.
    if (!process->waitForStarted()) {
        delete process;
        return Outcome::NotStarted;
    }
    QElapsedTimer clock;
    clock.start();
    // The wait returns as soon as the child ends, and only a slice that ran out yields.
    while (process->state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        if (!process->waitForFinished(kWaitSliceMs))
            m_pump.Yield();
    }
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return Outcome::StillRunning;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok ? Outcome::Succeeded : Outcome::Failed;
}

bool SystemProcessRunner::StartDetached(const std::string& program, const std::vector<std::string>& args) {
    return QProcess::startDetached(Local(program), LocalList(args));
}
