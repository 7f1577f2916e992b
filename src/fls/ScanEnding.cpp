/*
 * Ends a local or web scan. Finish asks the many-errors question through the host and then runs
 * Declined or Commit. Commit writes the list, when it is rewritten, and the log, commits the
 * journal, and commits the files. Every end, whether Fail, Stopped, Declined or success, sets the
 * sink's status and then reports OnRunning(false). m_stopReported keeps "Stopped." from repeating
 * until Reset. The error code goes into the result, and the texts shown are made from it.
 */
#include "fls/ScanEnding.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "fls/FlsFile.h"

namespace {
constexpr const char* kCrLf = "\r\n";

int FloorPercent(int count, int rows) {
    // The 64-bit product keeps count*100 from overflowing int. For example, 2 errors of 3 rows
    // gives 66, and 0 rows gives 0.
    return rows > 0 ? static_cast<int>(static_cast<std::int64_t>(count) * 100 / rows) : 0;
}
}  // namespace

std::string ScanErrorText(ScanError error) {
    switch (error) {
        case ScanError::WrongType:
            return "Wrong type!";
        case ScanError::NoData:
            return "No data in file!";
        default:
            return "Error!";
    }
}

std::string ManyErrorsQuestion(int percent) {
    return std::to_string(percent) +
           "% of scanned files had the file errors. Are you sure you want to save the resulting FLS file and "
           "log?";
}

std::string ManyLinkErrorsQuestion(int percent) {
    return std::to_string(percent) +
           "% of scanned links had the link errors. Are you sure you want to save the resulting FLS file and "
           "log?";
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Equal strings match without touching the disk. Otherwise equivalent reports a missing path
    // through error and returns false rather than throwing.
    return a == b || std::filesystem::equivalent(a, b, error);
}

// The first matching case wins: quick before keepFls before the log-is-the-list case. changed is
// called only when none of these apply.
SaveChoice DecideSave(const SaveFacts& facts, const std::function<bool()>& changed) {
    if (facts.quick)
        return SaveChoice::QuickCheck;
    if (facts.keepFls)
        return SaveChoice::KeepFls;
    // Either the Main panel's checked path is the log's string, or the scanned file resolves to
    // the same file as the log.
    if (facts.checkedFlsPath == facts.logPath || SameFile(facts.flsPath, facts.logPath))
        return SaveChoice::ScannedLog;
    return changed() ? SaveChoice::Rewrite : SaveChoice::NoChanges;
}

// For example, a quick scan whose log is another file gives false, and a full scan that keeps
// nothing back gives true.
bool ScanMayWriteScannedFile(bool quick, bool keepFls, bool logIsScannedFile) {
    return !keepFls && (!quick || logIsScannedFile);
}

ScanEnding::ScanEnding(ScanEndSink& sink, Host& host, ScannedItems items)
    : m_sink(sink), m_host(host), m_items(items) {}

void ScanEnding::Fail(ScanEndResult& result, ScanError error, const std::string& cause) {
    result.outcome = ScanOutcome::Error;
    result.error = error;
    result.errorMessage = ScanErrorText(error);
    m_sink.OnFailure(cause, result.errorMessage);
    m_sink.OnStatus("Error!");
    m_sink.OnRunning(false);
}

// On success the lock moves into the caller's lock. InUse records the holder and is reported both
// through the sink and in the host's message box. Any other failure keeps its cause in problem.
bool ScanEnding::LockList(ScanEndResult& result, const std::string& flsPath, FlsLock& lock) {
    Result<FlsLock, FlsLockError> taken = FlsLock::Take(flsPath);
    if (taken) {
        lock = std::move(*taken);
        return true;
    }
    const FlsLockError& error = taken.Error();
    if (error.code != FlsLockCode::InUse) {
        result.problem = error.cause;
        Fail(result, ScanError::LockFailed, "Cannot lock " + flsPath + ": " + error.cause);
        return false;
    }
    result.listHolder = static_cast<int>(error.holder);
    const std::string inUse = ListInUseText(flsPath, error.holder);
    Fail(result, ScanError::ListInUse, inUse);
    m_host.ShowMessage(ListInUseMessage(flsPath, error.holder));
    return false;
}

void ScanEnding::Stopped(ScanEndResult& result) {
    result.outcome = ScanOutcome::Stopped;
    ReportStopped();
}

void ScanEnding::ReportStopped() {
    if (m_stopReported)
        return;
    m_stopReported = true;
    m_sink.OnStatus("Stopped.");
    m_sink.OnMessage("Stopped.");
    m_sink.OnRunning(false);
}

void ScanEnding::Finish(ScanEndResult& result, const ScanFinish& finish) {
    // Yes saves a scan that mostly failed: No is what a stray Enter should pick.
    if (const std::optional<std::string> question = SaveQuestion(finish);
        question && !m_host.AskYesNo(*question, DefaultAnswer::No))
        return Declined(result);
    Commit(result, finish);
}

std::optional<std::string> ScanEnding::SaveQuestion(const ScanFinish& finish) const {
    // A check never saves: its errors are findings to report, not a save to confirm.
    const int percent = FloorPercent(finish.errorCount, finish.rows);
    // Exactly half never asks: 50 errors of 100 rows gives 50 and no question, while 51 asks.
    if (percent <= 50 || !finish.askBeforeSaving || finish.save.keepFls)
        return std::nullopt;
    return m_items == ScannedItems::Files ? ManyErrorsQuestion(percent) : ManyLinkErrorsQuestion(percent);
}

void ScanEnding::Declined(ScanEndResult& result) {
    result.outcome = ScanOutcome::Canceled;
    m_sink.OnStatus("Canceled.");
    m_sink.OnMessage(kSaveCanceledMessage);
    m_sink.OnRunning(false);
}

void ScanEnding::Commit(ScanEndResult& result, const ScanFinish& finish) {
    // An empty stopSeen counts as no stop.
    const auto stopped = [&finish] { return finish.stopSeen && finish.stopSeen(); };
    // A stop that came while the question was open ends the scan here.
    if (stopped())
        return Stopped(result);

    // The list is written first, to its temporary file: a list that cannot be replaced (read-only,
    // a folder it cannot be written in, no room) is found before anything is written, and the log
    // stays as it was too. Both files are renamed into place only when both are complete.
    const SaveChoice choice = DecideSave(finish.save, finish.changed);
    // The list's writer is made for every choice, but it is written, prepared and committed only
    // for Rewrite.
    AtomicFileWriter list(finish.save.flsPath);
    const auto listFailed = [&] {
        return Fail(result, ScanError::FlsNotRewritten,
                    "Cannot rewrite " + finish.save.flsPath + ": " + result.problem);
    };
    if (choice == SaveChoice::Rewrite) {
        if (const FlsWriteResult written = WriteFlsContent(list, *finish.table, finish.rows, true);
            !written) {
            result.problem = written.Error().cause;
            return listFailed();
        }
    }
    AtomicFileWriter log(finish.save.logPath);
    const auto logFailed = [&] {
        return Fail(result, ScanError::LogNotWritten,
                    "Cannot write the log " + finish.save.logPath + ": " + result.problem);
    };
    int logged = 0;
    // writeLog also returns false when stopped, so a stop seen here ends as Stopped rather than as
    // a log failure.
    if (!finish.writeLog(log, result.problem, logged)) {
        if (stopped())
            return Stopped(result);
        return logFailed();
    }
    // A list kept has a journal to commit only where its caller accepts (LocalScan::AcceptJournal).
    const bool accepts =
        choice == SaveChoice::Rewrite || choice == SaveChoice::NoChanges || choice == SaveChoice::KeepFls;
    if (accepts && finish.commitJournal) {
        // Everything that may fail for want of room or rights is done for both files first, so a
        // list that cannot be replaced is named as always; then the journal, before the renames.
        if (choice == SaveChoice::Rewrite && !list.Prepare()) {
            result.problem = list.Problem();
            return listFailed();
        }
        if (!log.Prepare()) {
            result.problem = log.Problem();
            return logFailed();
        }
        if (!finish.commitJournal(result.problem))
            return Fail(result, ScanError::JournalUnusable, result.problem);
    }
    // Every choice but Rewrite commits the log alone. The list file is left untouched.
    if (choice != SaveChoice::Rewrite) {
        if (!log.Commit()) {
            result.problem = log.Problem();
            return logFailed();
        }
    } else {
        // Neither reports the list's problem when it has one, else the log's. FirstOnly means the
        // FLS was replaced but the log was not, so flsRewritten is set even though the end is a
        // failure.
        switch (CommitBoth(list, log)) {
            case CommittedFiles::Both:
                break;
            case CommittedFiles::Neither:
                result.problem = list.Problem().empty() ? log.Problem() : list.Problem();
                return list.Problem().empty() ? logFailed() : listFailed();
            case CommittedFiles::FirstOnly:
                result.flsRewritten = true;
                result.problem = log.Problem();
                return logFailed();
        }
        result.flsRewritten = true;
    }
    result.logWritten = true;
    m_sink.OnMessage("Created log file: " + finish.save.logPath + " with " + std::to_string(logged) +
                     " records." + kCrLf);
    // Rewrite names the changed file here, which is why SayKept does nothing for it.
    if (choice == SaveChoice::Rewrite)
        m_sink.OnMessage("Output file " + finish.save.flsPath + " has been changed!");
    else
        SayKept(choice);
    result.outcome = ScanOutcome::Done;
    m_sink.OnStatus("Done.");
    m_sink.OnRunning(false);
}

void ScanEnding::SayKept(SaveChoice choice) {
    switch (choice) {
        case SaveChoice::QuickCheck:
            m_sink.OnMessage(kQuickModeMessage);
            break;
        case SaveChoice::KeepFls:
            m_sink.OnMessage(kKeptFlsMessage);
            break;
        case SaveChoice::ScannedLog:
            m_sink.OnMessage(kScannedLogMessage);
            break;
        case SaveChoice::NoChanges:
            m_sink.OnMessage(kNoChangesMessage);
            break;
        case SaveChoice::Rewrite:
            break;
    }
}
