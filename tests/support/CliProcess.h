#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>
#include <vector>

// What a finished run of the built dovrex-cli gave; status -1 when it did not end normally.
struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with HOME in the test's own folder (so its working folder is
// home/Documents/Calvenor/ and its settings home/.config), no proxy, the given working folder
// (the test's current one when empty) and input on standard input.
inline CliOutcome RunCliProgram(const char* program, const std::vector<std::string>& args,
                                const std::string& home, const std::string& workingFolder = {},
                                const std::string& input = {}) {
    QProcess process;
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
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    process.start(program, list);
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    CliOutcome r;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = process.exitCode();
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}
