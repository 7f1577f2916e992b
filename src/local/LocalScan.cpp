#include "local/LocalScan.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "base/AtomicFile.h"
#include "base/PlainText.h"
#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "local/ChangedSinceLoad.h"
#include "local/EngineSupport.h"
#include "local/OrderedDigests.h"
#include "local/PickFolder.h"
#include "local/ProgressText.h"
#include "local/RowPath.h"

namespace {
constexpr const char* kCrLf = "\r\n";

// Both names lead to the same place, compared as the file system resolves them.
bool SamePath(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    char* ra = realpath(a.c_str(), nullptr);
    char* rb = realpath(b.c_str(), nullptr);
    const bool same = ra != nullptr && rb != nullptr && std::string(ra) == rb;
    free(ra);
    free(rb);
    return same;
}

}  // namespace

std::string ManyErrorsQuestion(int percent) {
    return std::to_string(percent) +
           "% of scanned files had the file errors. Are you sure you want to save the resulting FLS file and "
           "log?";
}

LocalScan::LocalScan(AppState& state, Host& host, LocalScanObserver& observer, const RunContext& context)
    : m_state(state), m_host(host), m_observer(observer), m_context(context) {
    if (m_context.stop == nullptr)
        m_context.stop = &m_ownStop;
}

void LocalScan::Stop() {
    m_context.RequestStop();
    if (m_rowsRunning)
        ReportStopped();
}

void LocalScan::ReportStopped() {
    if (m_stopReported)
        return;
    m_stopReported = true;
    m_observer.OnStatus("Stopped.");
    m_observer.OnMessage("Stopped.");
    m_observer.OnRunning(false);
}

void LocalScan::ErrorEnd(LocalScanResult& result, const std::string& message, const std::string& detail) {
    result.outcome = ScanOutcome::Error;
    result.errorMessage = message;
    result.refreshMain = false;
    if (!detail.empty())
        m_observer.OnMessage(detail);
    m_observer.OnMessage(message);
    m_observer.OnStatus("Error!");
    m_observer.OnRunning(false);
}

void LocalScan::StoppedEnd(LocalScanResult& result) {
    result.outcome = ScanOutcome::Stopped;
    ReportStopped();
}

LocalScanResult LocalScan::Run(bool quick) {
    if (OtherOperationRuns(m_state, RunningOperation::LocalScan)) {
        LocalScanResult busy;
        busy.outcome = ScanOutcome::Busy;
        return busy;
    }
    RunningMark mark(m_state, RunningOperation::LocalScan);
    m_rowsRunning = false;
    m_stopReported = false;
    LocalScanResult result;
    try {
        Scan(quick, result);
    } catch (const std::exception&) {
        ErrorEnd(result, "Error!");
    }
    m_rowsRunning = false;
    m_observer.OnFinished(result);
    return result;
}

void LocalScan::Scan(bool quick, LocalScanResult& result) {
    m_observer.OnReset();
    // Cleared before the load, which offers turns: a stop (or the window closing) from then on
    // ends the scan before it writes anything.
    m_context.ResetStop(m_state.Closing);
    if (m_context.StopRequested())
        return StoppedEnd(result);
    if (m_state.FlsPath.empty())
        return ErrorEnd(result, "Error!");

    FlsTable& table = m_state.table;
    const int rows =
        ReadFls(table, m_state.FlsPath, 0, kTypedFile, &result.problem, TableColumns::All, m_context);
    const std::string cause = "File " + m_state.FlsPath + ": " + result.problem;
    if (rows == -2)
        return ErrorEnd(result, "Wrong type!", cause);
    if (rows < 0)
        return ErrorEnd(result, "Error!", cause);
    if (rows == 0)
        return ErrorEnd(result, "No data in file!");
    const int flsType = table.FlsType;
    // A typed web file would be read as local rows it does not hold.
    if (!IsLocalType(flsType))
        return ErrorEnd(result, "Wrong type!");
    result.rows = rows;
    if (m_context.StopRequested())
        return StoppedEnd(result);
    m_observer.OnMessage("File " + m_state.FlsPath + " has been loaded." + kCrLf);

    std::string baseFolder;
    if (flsType == 3) {
        baseFolder = PickFolder(m_host, kBaseFolderTitle, std::string());
        if (baseFolder.empty())
            return ErrorEnd(result, "Error!");
        result.baseFolder = baseFolder;
        if (m_context.StopRequested())
            return StoppedEnd(result);
    }

    m_logList.clear();
    m_rowsRunning = true;
    m_observer.OnRunning(true);
    m_observer.OnStatus("Scanning...");
    if (!MeasureRows(quick, rows, flsType, baseFolder, result))
        return StoppedEnd(result);
    if (m_context.StopRequested())
        return StoppedEnd(result);

    const int errorPercent = static_cast<int>(static_cast<std::int64_t>(result.errorCount) * 100 / rows);
    if (errorPercent > 50 && !m_host.AskYesNo(ManyErrorsQuestion(errorPercent))) {
        result.outcome = ScanOutcome::Canceled;
        m_observer.OnStatus("Canceled.");
        m_observer.OnMessage(kSaveCanceledMessage);
        m_observer.OnRunning(false);
        return;
    }
    // The question pumps no events here, but a front end's may have let Stop through.
    if (m_context.StopRequested())
        return StoppedEnd(result);

    if (!WriteLog(flsType, rows, result))
        return m_context.StopRequested()
                   ? StoppedEnd(result)
                   : ErrorEnd(result, "Error!",
                              "Cannot write the log " + m_state.LastScanLogPath() + ": " + result.problem);
    // From here the save is one step: a later Stop is no longer promised to write nothing.
    m_rowsRunning = false;
    result.logWritten = true;
    result.loggedRows = static_cast<int>(m_logList.size());
    m_observer.OnMessage("Created log file: " + m_state.LastScanLogPath() + " with " +
                         std::to_string(result.loggedRows) + " records." + kCrLf);
    table.FlsType = flsType;

    if (!SaveDecision(quick, rows, result))
        return ErrorEnd(result, "Error!", "Cannot rewrite " + m_state.FlsPath + ": " + result.problem);
    result.outcome = ScanOutcome::Done;
    result.refreshMain = m_state.ScanFromMain && !quick;
    m_observer.OnStatus("Done.");
    m_observer.OnRunning(false);
}

bool LocalScan::MeasureRows(bool quick, int rows, int flsType, const std::string& baseFolder,
                            LocalScanResult& result) {
    FlsTable& table = m_state.table;
    // Files are measured ahead on the digest pool and recorded here in row order; quick mode
    // reads no contents and measures each size when its row is reached.
    RunContext measuring = m_context;
    if (quick)
        measuring.pool = nullptr;
    OrderedDigests measured(measuring, rows,
                            [&table, &baseFolder, flsType](int row) -> std::optional<std::string> {
                                const std::string& item = table.Item[static_cast<std::size_t>(row)];
                                if (IsCommentItem(item))
                                    return std::nullopt;
                                return RowPath(baseFolder, item, flsType);
                            });
    for (int i = 0; i < rows; ++i) {
        if (m_context.StopRequested())
            return false;
        const auto r = static_cast<std::size_t>(i);
        const std::string path = RowPath(baseFolder, table.Item[r], flsType);
        const auto [folder, name] = SplitAtLastSlash(path);
        m_observer.OnRowStarted(i, rows, folder, name);

        if (!IsCommentItem(table.Item[r]) && !m_context.StopRequested()) {
            std::string& size = table.OldSize[r];
            std::string& digest = table.OldDvxn[r];
            size = measured.Size(i);
            m_observer.OnFileSize(size);
            digest = quick ? "UNCHECKED" : measured.Dvxn(&m_observer);
            bool logged = false;
            if (digest.empty() || (quick && size == "0")) {
                digest = "ERROR";
                size = "ERROR";
                ++result.errorCount;
                m_logList.push_back(i);
                logged = true;
            }
            if (table.NewSize[r] != size || (!quick && table.NewDvxn[r] != digest)) {
                ++result.diffCount;
                if (!logged)
                    m_logList.push_back(i);
            }
        }
        if (m_context.StopRequested())
            return false;

        ScanRowProgress progress;
        progress.rowsDone = i + 1;
        progress.rows = rows;
        progress.percent = RoundedPercent(i + 1, rows);
        progress.diffCount = result.diffCount;
        progress.errorCount = result.errorCount;
        m_observer.OnRowDone(progress);
        m_context.YieldThrice();
    }
    return true;
}

bool LocalScan::WriteLog(int flsType, int rows, LocalScanResult& result) {
    if (m_state.WorkFolder.empty()) {
        result.problem = "there is no working folder";
        return false;
    }
    EnsureWorkFolder(m_state.WorkFolder);
    AtomicFileWriter writer(m_state.LastScanLogPath());
    const auto fail = [&] {
        result.problem = writer.Problem();
        return false;
    };
    if (!writer.Open())
        return fail();
    const std::string total = " from " + std::to_string(rows);
    std::string text = "\"Type\"," + std::to_string(flsType) + kCrLf;
    text +=
        FormatFields({"#Different files:" + std::to_string(result.diffCount) + total, "#", "#", "#", "#"}) +
        kCrLf;
    text += FormatFields({"#File errors:" + std::to_string(result.errorCount) + total, "#", "#", "#", "#"}) +
            kCrLf;
    if (!writer.Write(text))
        return fail();
    // Fresh values first, as the rewritten FLS will hold them.
    for (int row : m_logList) {
        if (!writer.Write(FormatFlsRow(m_state.table, row, flsType, true) + kCrLf))
            return fail();
        m_context.YieldThrice();
        if (m_context.StopRequested())
            return false;  // the writer drops its temporary file: the previous log stays
    }
    return writer.Commit() || fail();
}

bool LocalScan::SaveDecision(bool quick, int rows, LocalScanResult& result) {
    const std::string logPath = m_state.LastScanLogPath();
    if (quick) {
        m_observer.OnMessage(kQuickModeMessage);
    } else if (m_state.CheckedFlsPath == logPath || SamePath(m_state.FlsPath, logPath)) {
        // The scanned file was the log, replaced a moment ago: writing the table over it would
        // destroy the new log.
        m_observer.OnMessage(kScannedLogMessage);
    } else if (result.diffCount > 0 || ChangedSinceLoad(m_state.table, rows, m_context) == -1) {
        if (WriteFls(m_state.table, rows, m_state.FlsPath, true, &result.problem, m_context) != 0)
            return false;
        result.flsRewritten = true;
        m_observer.OnMessage("Output file " + m_state.FlsPath + " has been changed!");
    } else {
        m_observer.OnMessage(kNoChangesMessage);
    }
    return true;
}
