#include "cli/ScanFailureText.h"

#include "base/FlsLock.h"
#include "local/ProgressText.h"

std::string ScanFailureText(const ScanEndResult& result, int rows, int errorCount, const std::string& fls,
                            const std::string& logPath, const ScanFailureWords& words) {
    switch (result.outcome) {
        case ScanOutcome::Canceled:
            return std::to_string(FloorPercent(errorCount, rows)) + "% of scanned " + words.erroredItems +
                   "; nothing was written (give --yes to save anyway)";
        case ScanOutcome::Stopped:
            return "stopped; nothing was written";
        default:
            break;
    }
    const std::string cause = result.problem.empty() ? std::string() : ": " + result.problem;
    std::string unreadable = fls + (cause.empty() ? ": cannot read it as an FLS file" : cause);
    switch (result.error) {
        case ScanError::WrongType:
            return fls + ": wrong type: " + words.wrongType;
        case ScanError::NoData:
            return fls + ": no data in file";
        case ScanError::NoBaseFolder:
            if (words.needsBaseFolder)
                return fls + ": a type 3 file needs --base FOLDER";
            return unreadable;
        case ScanError::NoFile:
        case ScanError::Unreadable:
            return unreadable;
        case ScanError::ListInUse:
            return ListInUseText(fls, result.listHolder);
        case ScanError::LockFailed:
            return "cannot lock " + fls + cause;
        case ScanError::LogNotWritten:
            return "cannot write the log " + logPath + cause;
        case ScanError::FlsNotRewritten:
            return "cannot rewrite " + fls + cause;
        case ScanError::JournalUnusable:
            return result.problem + "; " + fls + " was left as it was";
        case ScanError::None:
        case ScanError::Unexpected:
            break;
    }
    // Something unforeseen: named by how far the scan came.
    if (rows == 0)
        return unreadable;
    if (!result.logWritten)
        return "cannot write the log " + logPath + cause;
    return "cannot rewrite " + fls + cause;
}
