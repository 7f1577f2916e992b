#include "cli/ScanSummary.h"

#include <cstdio>

#include "cli/JsonLines.h"
#include "cli/StandardOutput.h"

int EndScanReport(const FindingWriter& writer, bool quiet, const AppState& state, const ScanEndResult& result,
                  const ScanSummary& summary, int status) {
    if (!writer.Json()) {
        if (!quiet && writer.Counts().Total() > 0) {
            std::printf("%s\n", writer.CountsText().c_str());
            FlushStandardOutput();
        }
        return status;
    }
    QJsonObject fields;
    fields.insert("counts", writer.CountsJson());
    fields.insert("rows", summary.rows);
    PutName(fields, "fls", state.FlsPath);
    PutName(fields, "log", state.LastScanLogPath());
    fields.insert("log_written", result.logWritten);
    fields.insert("fls_rewritten", result.flsRewritten);
    fields.insert("check", summary.check);
    fields.insert("problem", summary.problem.empty() ? QJsonValue(QJsonValue::Null)
                                                     : QJsonValue(TextValue(summary.problem)));
    return PrintJsonSummary(summary.command, status, fields);
}
