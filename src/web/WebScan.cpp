#include "web/WebScan.h"

#include <exception>

#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "local/ChangedSinceLoad.h"
#include "local/EngineSupport.h"
#include "local/ProgressText.h"

namespace {
constexpr const char* kCrLf = "\r\n";
constexpr const char* kUndefined = "undefined";
// How long one Poll may wait for the probe before the window gets its events again.
constexpr int kPollMs = 10;

bool IsErrorMarker(const std::string& cell) {
    return cell == kErrorMarker || cell == kForcedErrorMarker;
}

// The cell's leading decimal number without its leading zeros: "" is 0. Sizes of any length
// compare exactly this way, with no 64-bit overflow.
std::string NumericValue(const std::string& cell) {
    std::size_t end = 0;
    while (end < cell.size() && cell[end] >= '0' && cell[end] <= '9')
        ++end;
    std::size_t begin = 0;
    while (begin < end && cell[begin] == '0')
        ++begin;
    return cell.substr(begin, end - begin);
}
}  // namespace

WebScan::WebScan(AppState& state, Host& host, WebScanObserver& observer, WebProbeFactory probes)
    : m_state(state),
      m_host(host),
      m_observer(observer),
      m_probes(std::move(probes)),
      m_ending(observer, host, ScannedItems::Links) {}

void WebScan::Stop() {
    m_stopRequested = true;
    // Type 1 closes its sockets now: no event of a request in flight is handled any more.
    if (m_probe && m_probe->StopAbandonsAll())
        m_probe->AbandonAll();
}

bool WebScan::StopSeen() const {
    return m_stopRequested || m_state.Closing;
}

bool WebScan::ClipboardScan() const {
    return m_request.fromClipboard;
}

WebScanResult WebScan::StartWebScan(const WebScanRequest& request) {
    if (OtherOperationRuns(m_state, RunningOperation::WebScan)) {
        WebScanResult busy;
        busy.outcome = ScanOutcome::Busy;
        return busy;
    }
    RunningMark mark(m_state, RunningOperation::WebScan);
    m_stopRequested = false;
    m_request = request;
    m_ending.Reset();
    WebScanResult result;
    try {
        Scan(result);
    } catch (const std::exception&) {
        m_ending.Fail(result, ScanError::Unexpected);
    }
    if (m_probe)
        m_probe->AbandonAll();
    m_probe.reset();
    result.counters = m_counters;
    m_observer.OnFinished(result);
    return result;
}

bool WebScan::Load(WebScanResult& result) {
    const std::string& path = m_request.path;
    if (path.empty()) {
        m_ending.Fail(result, ScanError::NoFile);
        return false;
    }
    FlsTable& table = m_state.table;
    const FlsResult read = ReadFls(table, path, 0, kAnyType, TableColumns::All, m_context);
    if (!read) {
        result.problem = read.Error().cause;
        m_ending.Fail(result, LoadError(read.Error()), "File " + path + ": " + result.problem);
        return false;
    }
    const int rows = *read;
    if (rows == 0) {
        m_ending.Fail(result, ScanError::NoData);
        return false;
    }
    result.rows = rows;
    result.flsType = table.FlsType;
    // Local rows are no links, and a web type without a probe kind cannot be measured.
    m_probe = IsWebType(table.FlsType) && m_probes ? m_probes(table.FlsType, m_settings) : nullptr;
    if (!m_probe) {
        m_ending.Fail(result, ScanError::WrongType);
        return false;
    }
    return true;
}

void WebScan::Scan(WebScanResult& result) {
    const std::string& path = m_request.path;
    m_observer.OnReset();
    if (!Load(result))
        return;
    if (StopSeen())
        return m_ending.Stopped(result);
    // The last hint and the loaded line are each followed by an empty line.
    m_observer.OnMessage(kLinkErrorHints[0]);
    m_observer.OnMessage(kLinkErrorHints[1]);
    m_observer.OnMessage(std::string(kLinkErrorHints[2]) + kCrLf);
    m_observer.OnMessage("File " + path + " has been loaded." + kCrLf);

    FlsTable& table = m_state.table;
    m_lastRow = result.rows - 1;
    m_observer.OnRunning(true);
    for (int row = 0; row <= m_lastRow; ++row)
        if (!IsCommentItem(table.Item[static_cast<std::size_t>(row)]))
            table.OldSize[static_cast<std::size_t>(row)] = kUndefined;
    m_counters = WebScanCounters();
    m_finishedRows = 0;
    m_nextRow = 0;
    m_recordNext = 0;
    m_ready.clear();
    m_arrived.clear();
    m_observer.OnStatus("Scanning...");

    if (!RunRows())
        return m_ending.Stopped(result);
    EndScan(result);
}

bool WebScan::RunRows() {
    const int rows = m_lastRow + 1;
    m_context.YieldThrice();
    HandOutRows();
    m_context.YieldThrice();
    for (;;) {
        RecordReadyRows();
        if (m_finishedRows == rows)
            return true;
        // A stop takes effect where the next row would be handed out. Once every row is out,
        // the rows in flight finish and the scan saves, as when one row ran at a time.
        if (StopSeen()) {
            if (m_nextRow <= m_lastRow || m_probe->StopAbandonsAll()) {
                m_probe->AbandonAll();
                return false;
            }
        } else {
            HandOutRows();
        }
        Collect(m_probe->Poll(kPollMs));
        m_context.Yield();
    }
}

void WebScan::HandOutRows() {
    // A loop, not a call per row: a table of any length must not nest a call per row.
    while (m_nextRow <= m_lastRow && m_probe->CanStart() && !StopSeen())
        StartRowProbe(m_nextRow++);
}

void WebScan::StartRowProbe(int row) {
    FlsTable& table = m_state.table;
    const auto r = static_cast<std::size_t>(row);
    if (IsCommentItem(table.Item[r])) {
        // Swapped now so that the swapped write at the end puts both cells back in place.
        std::swap(table.NewSize[r], table.OldSize[r]);
        Ready ready;
        ready.outcome.row = row;
        ready.outcome.labels = m_probe->CommentRowLabels(table.Item[r]);
        ready.comment = true;
        if (m_probe->RecordsInRowOrder())
            m_ready.emplace(row, std::move(ready));
        else
            m_arrived.push_back(std::move(ready));
        return;
    }
    WebRowRequest request;
    request.row = row;
    request.item = table.Item[r];
    request.options = m_state.WebOptions;  // read afresh for every row
    request.clipboardScan = ClipboardScan();
    m_probe->Start(request);
}

void WebScan::Collect(const WebProbeProgress& progress) {
    m_counters.RetryCount += progress.retries;
    for (const WebRowOutcome& outcome : progress.finished) {
        Ready ready{outcome, false};
        if (m_probe->RecordsInRowOrder())
            m_ready.emplace(outcome.row, std::move(ready));
        else
            m_arrived.push_back(std::move(ready));
    }
}

void WebScan::RecordReadyRows() {
    for (const Ready& ready : m_arrived)
        RecordOutcome(ready);
    m_arrived.clear();
    for (auto it = m_ready.find(m_recordNext); it != m_ready.end(); it = m_ready.find(m_recordNext)) {
        RecordOutcome(it->second);
        m_ready.erase(it);
        ++m_recordNext;
    }
}

void WebScan::RecordOutcome(const Ready& ready) {
    const WebRowOutcome& outcome = ready.outcome;
    if (ready.comment)
        return RowFinished(outcome.labels);
    FlsTable& table = m_state.table;
    const auto r = static_cast<std::size_t>(outcome.row);
    table.OldSize[r] = outcome.size;
    if (ClipboardScan() && outcome.copyInClipboardScan)
        table.NewSize[r] = outcome.size;
    if (outcome.application)
        ++m_counters.AppCount;
    if (outcome.size == kErrorMarker) {
        ++m_counters.ErrorCount;
        m_counters.LogList.push_back(outcome.row);
    } else if (outcome.size == kForcedErrorMarker) {
        ++m_counters.ForcedCount;
        m_counters.LogList.push_back(outcome.row);
    }
    RecordRowResult(outcome.row);
    RowFinished(outcome.labels);
}

void WebScan::RecordRowResult(int row) {
    const FlsTable& table = m_state.table;
    const auto r = static_cast<std::size_t>(row);
    const std::string& fresh = table.OldSize[r];
    const std::string& previous = table.NewSize[r];
    if (previous != fresh) {
        ++m_counters.DiffCount;
        // Error rows are in the log already; "0123" and "123" differ as texts but not as sizes.
        if (!IsErrorMarker(fresh) && NumericValue(previous) != NumericValue(fresh))
            m_counters.LogList.push_back(row);
    }
    if (NumericValue(fresh).empty() && !IsErrorMarker(fresh))
        ++m_counters.UnknownCount;
}

void WebScan::RowFinished(const std::optional<UrlLabels>& labels) {
    if (labels)
        m_lastUrl = *labels;
    ++m_finishedRows;
    WebRowProgress progress;
    WebLabelCounts& counts = progress.counts;
    counts.finishedRows = m_finishedRows;
    counts.rows = m_lastRow + 1;
    counts.errorCount = m_counters.ErrorCount;
    counts.diffCount = m_counters.DiffCount;
    counts.unknownCount = m_counters.UnknownCount;
    counts.appCount = m_counters.AppCount;
    counts.forcedCount = m_counters.ForcedCount;
    counts.retryCount = m_counters.RetryCount;
    progress.percent = RoundedPercent(m_finishedRows, counts.rows);
    progress.url = m_lastUrl;
    progress.flsType = m_state.table.FlsType;
    progress.forcedErrors = m_state.WebOptions.ForcedErrors;
    progress.clipboardScan = ClipboardScan();
    m_observer.OnRowFinished(progress);
}

void WebScan::EndScan(WebScanResult& result) {
    m_probe->AbandonAll();
    const int rows = m_lastRow + 1;
    ScanFinish finish;
    finish.rows = rows;
    finish.errorCount = m_counters.ErrorCount;
    finish.askBeforeSaving = m_request.askBeforeSaving;
    finish.save = {false, m_state.CheckedFlsPath, m_state.FlsPath, m_state.LastScanLogPath()};
    finish.table = &m_state.table;
    finish.context = m_context;
    finish.changed = [this, rows] {
        return m_counters.DiffCount > 0 || ChangedSinceLoad(m_state.table, rows, m_context) == -1;
    };
    // Once every row is out a stop no longer holds the save back.
    finish.writeLog = [this](std::string& why, int& logged) {
        logged = static_cast<int>(m_counters.LogList.size());
        return WriteLog(why);
    };
    m_ending.Finish(result, finish);
    if (result.outcome == ScanOutcome::Done)
        result.refreshMain = m_state.ScanFromMain;
}

bool WebScan::WriteLog(std::string& why) {
    if (m_state.WorkFolder.empty()) {
        why = "there is no working folder";
        return false;
    }
    EnsureWorkFolder(m_state.WorkFolder);
    const FlsWriteResult written =
        WriteWebScanLog(m_state.LastScanLogPath(), m_state.table, m_lastRow + 1, m_counters, m_context);
    if (!written)
        why = written.Error().cause;
    return written.HasValue();
}
