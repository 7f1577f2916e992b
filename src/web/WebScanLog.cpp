/*
 * Writes a web scan's last-scan log into an atomic writer that the caller commits. The head holds
 * a type line for type 4 and six count records; then comes one FLS row for each number in LogList,
 * in its order. Every failure returns CannotWrite with the writer's own problem text.
 */
#include "web/WebScanLog.h"

#include "base/AtomicFile.h"
#include "fls/FlsFile.h"
#include "local/EngineSupport.h"

namespace {
constexpr const char* kCrLf = "\r\n";

// A count record has its text followed by two "#" fields and ends with CRLF.
std::string CountRecord(const std::string& text) {
    return FormatFields({text, "#", "#"}) + kCrLf;
}
}  // namespace

FlsWriteResult WriteWebScanLog(AtomicFileWriter& writer, const FlsTable& table, int rows,
                               const WebScanCounters& counters) {
    const auto fail = [&writer] {
        return MakeUnexpected(FlsError{FlsErrorCode::CannotWrite, writer.Problem()});
    };
    if (!writer.Open())
        return fail();
    // Five counts are out of every row, comment rows included; Repeated tries gets no "from" part.
    const std::string from = " from " + std::to_string(rows);
    std::string head = table.FlsType == 4 ? std::string("\"Type\",4") + kCrLf : std::string();
    head += CountRecord("#Link errors:" + std::to_string(counters.ErrorCount) + from);
    head += CountRecord("#Different filesizes:" + std::to_string(counters.DiffCount) + from);
    head += CountRecord("#Unknown filesizes:" + std::to_string(counters.UnknownCount) + from);
    head += CountRecord("#Applications:" + std::to_string(counters.AppCount) + from);
    head += CountRecord("#Forced errors:" + std::to_string(counters.ForcedCount) + from);
    head += CountRecord("#Repeated tries:" + std::to_string(counters.RetryCount));
    // The whole head goes out in one Write, before any row.
    if (!writer.Write(head))
        return fail();
    // The new value first, as the rewritten FLS will hold it.
    for (int row : counters.LogList) {
        if (!writer.Write(FormatFlsRow(table, row, table.FlsType, true) + kCrLf))
            return fail();
    }
    return {};
}
