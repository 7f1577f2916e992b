#include "cli/ScanSummary.h"

#include <cstdio>

#include "base/FileSha256.h"
#include "cli/EscapedPath.h"
#include "cli/JsonLines.h"
#include "cli/StandardOutput.h"

std::string ListDigestLine(const std::string& path, const std::string& sha256) {
    return "SHA256 (" + PrintablePath(path) + ") = " + sha256;
}

int EndScanReport(const FindingWriter& writer, bool quiet, const AppState& state, const ScanEndResult& result,
                  const ScanSummary& summary, int status) {
    // The list as the command leaves it: a copy of this line kept elsewhere tells whether the list
    // was changed behind the program's back.
    const Result<std::string, std::string> sha256 = FileSha256(state.FlsPath);
    if (!writer.Json()) {
        if (!quiet && writer.Counts().Total() > 0)
            std::printf("%s\n", writer.CountsText().c_str());
        // A refused or failed scan's output stays its error alone.
        if (!quiet && sha256 && status != 2)
            std::printf("%s\n", ListDigestLine(state.FlsPath, *sha256).c_str());
        FlushStandardOutput();
        return status;
    }
    QJsonObject fields;
    fields.insert("counts", writer.CountsJson());
    fields.insert("rows", summary.rows);
    PutName(fields, "fls", state.FlsPath);
    fields.insert("fls_sha256",
                  sha256 ? QJsonValue(QString::fromStdString(*sha256)) : QJsonValue(QJsonValue::Null));
    PutName(fields, "log", state.LastScanLogPath());
    fields.insert("log_written", result.logWritten);
    fields.insert("fls_rewritten", result.flsRewritten);
    fields.insert("check", summary.check);
    fields.insert("problem", summary.problem.empty() ? QJsonValue(QJsonValue::Null)
                                                     : QJsonValue(TextValue(summary.problem)));
    return PrintJsonSummary(summary.command, status, fields);
}
