#include "web/WebScan.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "local/ChangedSinceLoad.h"
#include "local/EngineSupport.h"
#include "local/ProgressText.h"

namespace {
constexpr const char* kCrLf = "\r\n";
constexpr const char* kUndefined = "undefined";
constexpr int kClipboardPanel = 2;
constexpr int kWebScanPanel = 0;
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

// Both names lead to the same file (hard and symbolic links included).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}
}  // namespace

std::string ManyLinkErrorsQuestion(int percent) {
    return std::to_string(percent) +
           "% of scanned links had the link errors. Are you sure you want to save the resulting FLS file and "
           "log?";
}

WebScan::WebScan(AppState& state, Host& host, WebScanObserver& observer, WebProbeFactory probes)
    : m_state(state), m_host(host), m_observer(observer), m_probes(std::move(probes)) {}

WebScan::~WebScan() {
    if (m_probe)
        m_probe->AbandonAll();
    if (m_running)
        m_state.running = RunningOperation::None;
}

void WebScan::Stop() {
    m_stopRequested = true;
    if (!m_running || m_ended)
        return;
    // Type 1 closes its sockets now: no event of a request in flight is handled any more.
    if (m_probe && m_probe->StopAbandonsAll())
        m_probe->AbandonAll();
    // A step running now (Stop pressed from one of its reports) sees the stop itself.
    if (!m_stepping)
        Guarded([this] { Step(); });
}

bool WebScan::StopSeen() const {
    return m_stopRequested || m_state.Closing;
}

bool WebScan::ClipboardScan() const {
    return m_state.ShownPanel == kClipboardPanel;
}

void WebScan::ErrorEnd(const std::string& message) {
    m_result.outcome = ScanOutcome::Error;
    m_result.errorMessage = message;
    m_result.refreshMain = false;
    m_observer.OnMessage(message);
    m_observer.OnStatus("Error!");
    m_observer.OnRunning(false);
    Finish();
}

void WebScan::StoppedEnd() {
    m_result.outcome = ScanOutcome::Stopped;
    m_observer.OnStatus("Stopped.");
    m_observer.OnMessage("Stopped.");
    m_observer.OnRunning(false);
    Finish();
}

void WebScan::Guarded(const std::function<void()>& part) {
    try {
        part();
    } catch (const std::exception&) {
        if (m_running)
            ErrorEnd("Error!");
    }
}

void WebScan::StartWebScan(const std::string& path, FinishedCallback finished) {
    if (m_running || OtherOperationRuns(m_state, RunningOperation::WebScan)) {
        WebScanResult busy;
        busy.outcome = ScanOutcome::Busy;
        if (finished)
            finished(busy);
        return;
    }
    m_state.running = RunningOperation::WebScan;
    m_running = true;
    m_ended = false;
    m_stopRequested = false;
    m_finished = std::move(finished);
    m_result = WebScanResult();
    if (m_probe)
        m_probe->AbandonAll();
    m_probe.reset();
    Guarded([this, &path] { Begin(path); });
}

void WebScan::Finish() {
    m_ended = true;
    if (m_probe)
        m_probe->AbandonAll();
    m_result.counters = m_counters;
    const WebScanResult result = m_result;
    FinishedCallback finished = std::move(m_finished);
    m_finished = nullptr;
    m_observer.OnFinished(result);
    m_running = false;
    m_state.running = RunningOperation::None;
    if (finished)
        finished(result);
}

bool WebScan::Load(const std::string& path) {
    if (path.empty()) {
        ErrorEnd("Error!");
        return false;
    }
    FlsTable& table = m_state.table;
    const int rows = ReadFls(table, path, 0, kAnyType);
    if (rows == -2 || rows == -1 || rows == 0) {
        ErrorEnd(rows == -2 ? "Wrong type!" : rows == -1 ? "Error!" : "No data in file!");
        return false;
    }
    m_result.rows = rows;
    m_result.flsType = table.FlsType;
    // Local rows are no links, and a web type without a probe kind cannot be measured.
    m_probe = IsWebType(table.FlsType) && m_probes ? m_probes(table.FlsType, m_settings) : nullptr;
    if (!m_probe) {
        ErrorEnd("Wrong type!");
        return false;
    }
    return true;
}

void WebScan::Begin(const std::string& path) {
    m_observer.OnReset();
    m_observer.OnLabels(IdleWebLabels());
    if (!Load(path))
        return;
    if (StopSeen())
        return StoppedEnd();
    // The last hint and the loaded line are each followed by an empty line.
    m_observer.OnMessage(kLinkErrorHints[0]);
    m_observer.OnMessage(kLinkErrorHints[1]);
    m_observer.OnMessage(std::string(kLinkErrorHints[2]) + kCrLf);
    m_observer.OnMessage("File " + path + " has been loaded." + kCrLf);

    FlsTable& table = m_state.table;
    m_lastRow = m_result.rows - 1;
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

    const std::weak_ptr<int> alive = m_alive;
    WebProbeEvents events;
    events.rowFinished = [this, alive](WebRowOutcome outcome) {
        if (!alive.expired())
            Guarded([this, &outcome] { RowArrived(std::move(outcome)); });
    };
    events.requestRepeated = [this, alive] {
        if (!alive.expired())
            ++m_counters.RetryCount;
    };
    m_probe->SetEvents(std::move(events));
    Step();
}

void WebScan::RowArrived(WebRowOutcome outcome) {
    if (!m_running || m_ended)
        return;
    const int row = outcome.row;
    Ready ready{std::move(outcome), false};
    if (m_probe->RecordsInRowOrder())
        m_ready.emplace(row, std::move(ready));
    else
        m_arrived.push_back(std::move(ready));
    if (!m_stepping)
        Step();
}

void WebScan::Step() {
    m_stepping = true;
    const int rows = m_lastRow + 1;
    for (;;) {
        RecordReadyRows();
        if (m_finishedRows == rows) {
            m_stepping = false;
            return EndScan();
        }
        // A stop takes effect where the next row would be handed out. Once every row is out,
        // the rows in flight finish and the scan saves, as when one row ran at a time.
        if (StopSeen()) {
            m_stepping = false;
            if (m_nextRow <= m_lastRow || m_probe->StopAbandonsAll()) {
                m_probe->AbandonAll();
                StoppedEnd();
            }
            return;
        }
        // Comment rows are ready as soon as they are handed out: record them in this step.
        const int handedOut = m_nextRow;
        HandOutRows();
        if (m_nextRow == handedOut && m_arrived.empty() && m_ready.find(m_recordNext) == m_ready.end())
            break;
    }
    m_stepping = false;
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
    WebLabelCounts counts;
    counts.finishedRows = m_finishedRows;
    counts.rows = m_lastRow + 1;
    counts.errorCount = m_counters.ErrorCount;
    counts.diffCount = m_counters.DiffCount;
    counts.unknownCount = m_counters.UnknownCount;
    counts.appCount = m_counters.AppCount;
    counts.forcedCount = m_counters.ForcedCount;
    counts.retryCount = m_counters.RetryCount;
    m_observer.OnLabels(FinishedRowLabels(counts, m_lastUrl, m_state.table.FlsType,
                                          m_state.WebOptions.ForcedErrors, ClipboardScan()));
}

void WebScan::EndScan() {
    m_ended = true;
    m_probe->AbandonAll();
    const int rows = m_lastRow + 1;
    const int errorPercent = FloorPercent(m_counters.ErrorCount, rows);
    if (errorPercent <= 50 || m_state.ShownPanel != kWebScanPanel)
        return SaveAfterQuestion(false);
    // Asked over no other box: a box the user has open is answered first.
    const std::weak_ptr<int> alive = m_alive;
    m_host.WhenNoDialogOpen([this, alive] {
        if (!alive.expired())
            Guarded([this] { SaveAfterQuestion(true); });
    });
}

void WebScan::SaveAfterQuestion(bool ask) {
    const int rows = m_lastRow + 1;
    if (ask && !m_host.AskYesNo(ManyLinkErrorsQuestion(FloorPercent(m_counters.ErrorCount, rows)))) {
        m_result.outcome = ScanOutcome::Canceled;
        m_observer.OnStatus("Canceled.");
        m_observer.OnMessage(kSaveCanceledMessage);
        m_observer.OnRunning(false);
        return Finish();
    }
    if (ClipboardScan())
        m_state.ShownPanel = kWebScanPanel;
    if (m_state.WorkFolder.empty())
        return ErrorEnd("Error!");
    EnsureWorkFolder(m_state.WorkFolder);
    if (!WriteWebScanLog(m_state.LastScanLogPath(), m_state.table, rows, m_counters))
        return ErrorEnd("Error!");
    m_result.logWritten = true;
    m_observer.OnMessage("Created log file: " + m_state.LastScanLogPath() + " with " +
                         std::to_string(m_counters.LogList.size()) + " records." + kCrLf);
    if (!SaveDecision())
        return ErrorEnd("Error!");
    m_result.outcome = ScanOutcome::Done;
    m_result.refreshMain = m_state.ScanFromMain;
    m_observer.OnStatus("Done.");
    m_observer.OnRunning(false);
    Finish();
}

bool WebScan::SaveDecision() {
    const int rows = m_lastRow + 1;
    const std::string logPath = m_state.LastScanLogPath();
    // The file to rewrite is the log just written: the table written over it would destroy it.
    if (m_state.CheckedFlsPath == logPath || SameFile(m_state.FlsPath, logPath)) {
        m_observer.OnMessage(kScannedLogMessage);
        return true;
    }
    if (m_counters.DiffCount == 0 && ChangedSinceLoad(m_state.table, rows) != -1) {
        m_observer.OnMessage(kNoChangesMessage);
        return true;
    }
    if (WriteFls(m_state.table, rows, m_state.FlsPath, true) != 0)
        return false;
    m_result.flsRewritten = true;
    m_observer.OnMessage("Output file " + m_state.FlsPath + " has been changed!");
    return true;
}
