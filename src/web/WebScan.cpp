/*
 * Drives a web scan as steps of the event loop. StartWebScan marks the operation busy and calls
 * Begin, which loads the list, sets each link row's OldSize cell (where its outcome is written) to
 * "undefined" and wires the probe's events. Step then records the finished rows and hands out new
 * ones, turn by turn, until every row is recorded or a stop is seen. Outcomes wait in m_ready,
 * keyed by row, when the probe records in row order, or in m_arrived otherwise. EndScan may wait
 * until no box is open, FinishRows hands the save, journal commit and log write to the scan
 * ending, and Finish releases the lock, clears the busy mark and reports the result.
 */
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
// Both markers count as errors, not sizes: they are neither logged as size changes nor counted as
// unknown.
bool IsErrorMarker(const std::string& cell) {
    return cell == kErrorMarker || cell == kForcedErrorMarker;
}
}  // namespace

WebScan::WebScan(AppState& state, Host& host, WebScanObserver& observer, WebProbeFactory probes)
    : m_state(state),
      m_host(host),
      m_observer(observer),
      m_probes(std::move(probes)),
      m_ending(observer, host, ScannedItems::Links) {}

// Abandoning first stops every request, so no probe reports into a scan being destroyed; queued
// host work does nothing once m_alive is gone.
WebScan::~WebScan() {
    if (m_probe)
        m_probe->AbandonAll();
    if (m_running)
        m_state.running = RunningOperation::None;
}

void WebScan::Stop() {
    m_stopRequested = true;
    // There is nothing to abandon or step when no scan runs or its rows are over; the flag still
    // makes StopSeen true.
    if (!m_running || m_ended)
        return;
    // The requests in flight close now: no event of theirs is handled any more, and no row
    // waits for a server that may never end.
    if (m_probe)
        m_probe->AbandonAll();
    // A step running now (Stop pressed from one of its reports) sees the stop itself.
    if (!m_stepping)
        Guarded([this] { Step(); });
}

bool WebScan::StopSeen() const {
    // Once the window's token is closed, this stays true for the running scan and for every scan
    // started later.
    return m_stopRequested || (m_closing != nullptr && m_closing->Closed());
}

bool WebScan::ClipboardScan() const {
    return m_request.fromClipboard;
}

// Only std::exception is caught. Because Finish clears m_running, an exception thrown after the
// scan has finished is swallowed without a second Finish.
void WebScan::Guarded(const std::function<void()>& part) {
    try {
        part();
    } catch (const std::exception&) {
        if (m_running) {
            m_ending.Fail(m_result, ScanError::Unexpected);
            Finish();
        }
    }
}

void WebScan::StartWebScan(const WebScanRequest& request, WebScanFinished finished) {
    // Busy goes straight to this call's own callback and leaves the running scan untouched; the
    // m_running check also refuses a start from inside a running scan.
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
    m_request = request;
    m_finished = std::move(finished);
    m_result = WebScanResult();
    m_ending.Reset();
    // The old probe is abandoned before it is destroyed, so it reports nothing more.
    if (m_probe)
        m_probe->AbandonAll();
    m_probe.reset();
    Guarded([this] { Begin(); });
}

void WebScan::Finish() {
    // m_ended is set first, so any outcome or Stop that arrives during the reports below returns
    // early.
    m_ended = true;
    if (m_probe)
        m_probe->AbandonAll();
    m_result.counters = m_counters;
    const WebScanResult result = m_result;
    // The callback is moved out and cleared before it runs, so a later Finish has nothing left to
    // call.
    WebScanFinished finished = std::move(m_finished);
    m_finished = nullptr;
    // Whatever was not committed with the list is dropped.
    m_contentJournal.Rollback();
    m_lock.Release();
    m_observer.OnFinished(result);
    // m_running is cleared only after OnFinished, so the observer still sees the scan running; the
    // caller's callback comes last, once the busy mark is gone.
    m_running = false;
    m_state.running = RunningOperation::None;
    if (finished)
        finished(result);
}

bool WebScan::Load() {
    const std::string& path = m_request.path;
    // Each false return has already recorded its failure in m_result through m_ending; Begin then
    // calls Finish.
    if (path.empty()) {
        m_ending.Fail(m_result, ScanError::NoFile);
        return false;
    }
    // Held from before the read until the scan has ended: see LocalScan.
    const bool writesList = !m_request.keepFls || SameFile(path, m_state.LastScanLogPath());
    if (writesList && !m_ending.LockList(m_result, path, m_lock))
        return false;
    FlsTable& table = m_state.table;
    const FlsResult read = ReadFls(table, path, 0, kAnyType, TableColumns::All);
    if (!read) {
        m_result.problem = read.Error().cause;
        m_ending.Fail(m_result, LoadError(read.Error()), "File " + path + ": " + m_result.problem);
        return false;
    }
    const int rows = *read;
    // An empty table fails as NoData, so from here on there is at least one row and m_lastRow is 0
    // or more.
    if (rows == 0) {
        m_ending.Fail(m_result, ScanError::NoData);
        return false;
    }
    m_result.rows = rows;
    m_result.flsType = table.FlsType;
    // Local rows are no links, and a web type without a probe kind cannot be measured.
    m_probe = IsWebType(table.FlsType) && m_probes
                  ? m_probes(table.FlsType, ProbeSettingsFor(m_settings, table.Settings))
                  : nullptr;
    if (!m_probe) {
        m_ending.Fail(m_result, ScanError::WrongType);
        return false;
    }
    if (m_request.content) {
        // The journal is opened only for content scans. Any failure to open it ends the scan
        // before a single row is measured.
        if (const auto opened = m_contentJournal.Open(path, !m_request.keepFls); !opened) {
            m_result.problem = JournalErrorText(m_contentJournal.Path(), opened.Error());
            m_ending.Fail(m_result, ScanError::JournalUnusable, m_result.problem);
            return false;
        }
    }
    return true;
}

void WebScan::Begin() {
    const std::string& path = m_request.path;
    m_observer.OnReset();
    if (!Load())
        return Finish();
    // A stop or a closed window seen during the load ends the scan before any row is handed out.
    if (StopSeen()) {
        m_ending.Stopped(m_result);
        return Finish();
    }
    // The last hint and the loaded line are each followed by an empty line.
    m_observer.OnMessage(kLinkErrorHints[0]);
    m_observer.OnMessage(kLinkErrorHints[1]);
    m_observer.OnMessage(std::string(kLinkErrorHints[2]) + kCrLf);
    m_observer.OnMessage("File " + path + " has been loaded." + kCrLf);

    FlsTable& table = m_state.table;
    // m_lastRow is an index; row counts below are m_lastRow + 1.
    m_lastRow = m_result.rows - 1;
    m_observer.OnRunning(true);
    // Comment rows keep their cells: StartRowProbe swaps those instead.
    for (int row = 0; row <= m_lastRow; ++row)
        if (!IsCommentItem(table.Item[static_cast<std::size_t>(row)]))
            table.OldSize.Set(static_cast<std::size_t>(row), kUndefined);
    m_counters = WebScanCounters();
    m_finishedRows = 0;
    m_nextRow = 0;
    m_recordNext = 0;
    m_ready.clear();
    m_arrived.clear();
    m_observer.OnStatus("Scanning...");

    // The events hold only a weak copy of m_alive, so once the scan is destroyed they do nothing,
    // even if a probe still calls them.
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
    // An outcome that arrives after the end or a stop is dropped.
    if (!m_running || m_ended)
        return;
    const int row = outcome.row;
    Ready ready{std::move(outcome), false};
    if (m_probe->RecordsInRowOrder())
        m_ready.emplace(row, std::move(ready));
    else
        m_arrived.push_back(std::move(ready));
    // An outcome reported while Step is on the stack, for example during an observer's modal box,
    // is only queued here. The running Step's loop records it, so Step never nests.
    if (!m_stepping)
        Step();
}

// Example with rows 0 to 2, where row 1 is a comment, and a type 4 probe: the first turn hands out
// all three, and row 1 waits in m_ready for row 0. The next turn hands out nothing and breaks.
// When row 0 arrives, Step records rows 0 and 1 and then waits for row 2.
void WebScan::Step() {
    m_stepping = true;
    const int rows = m_lastRow + 1;
    for (;;) {
        RecordReadyRows();
        // The end is tested before the stop, so a stop seen after the last row has been recorded
        // still lets the scan save.
        if (m_finishedRows == rows) {
            m_stepping = false;
            return EndScan();
        }
        // A stop ends the scan at once, the rows in flight included, and nothing is written.
        if (StopSeen()) {
            m_stepping = false;
            m_probe->AbandonAll();
            m_ending.Stopped(m_result);
            return Finish();
        }
        // Comment rows are ready as soon as they are handed out: they are recorded in this step.
        const int handedOut = m_nextRow;
        HandOutRows();
        // Nothing new was handed out, either because the probe is full or because no rows are
        // left. Further work waits for the probe's next report.
        if (m_nextRow == handedOut)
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
        SwapCells(table.NewSize, table.OldSize, r);
        Ready ready;
        ready.outcome.row = row;
        ready.outcome.labels = m_probe->CommentRowLabels(std::string(table.Item[r]));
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
    // Options changed during the scan apply from the next row that is handed out.
    request.options = m_state.WebOptions;  // read afresh for every row
    request.clipboardScan = ClipboardScan();
    request.content = m_request.content;
    m_probe->Start(request);
}

void WebScan::RecordReadyRows() {
    // Rows kept in finishing order are recorded all at once. Rows kept by number are recorded only
    // from m_recordNext upward while there is no gap: with rows 2 and 3 waiting and m_recordNext
    // at 1, nothing is recorded until row 1 arrives, and then rows 1, 2 and 3 are recorded in one
    // call.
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
    const std::string cell = LinkCellText(outcome);
    table.OldSize.Set(r, cell);
    // In a clipboard scan the new cell gets the same text unless the probe asked not to copy it.
    if (ClipboardScan() && outcome.copyInClipboardScan)
        table.NewSize.Set(r, cell);
    if (outcome.application)
        ++m_counters.AppCount;
    switch (outcome.reading) {
        case LinkReading::Error:
            ++m_counters.ErrorCount;
            m_counters.LogList.push_back(outcome.row);
            // Only link errors are reported with their fault; forced errors are logged and counted
            // but not reported.
            m_observer.OnLinkError(outcome.row, std::string(table.Item[r]), outcome.fault);
            break;
        case LinkReading::ForcedError:
            ++m_counters.ForcedCount;
            m_counters.LogList.push_back(outcome.row);
            break;
        case LinkReading::Size:
            break;
    }
    // Both calls read the row back from the table, so they must follow the writes above.
    RecordRowResult(outcome.row);
    RecordContent(outcome);
    RowFinished(outcome.labels);
}

void WebScan::RecordContent(const WebRowOutcome& outcome) {
    // Only Size readings that carry a stamp reach the journal, and only in a content scan whose
    // journal is open.
    if (!m_contentJournal.Active() || !outcome.content || outcome.reading != LinkReading::Size)
        return;
    const auto r = static_cast<std::size_t>(outcome.row);
    const FlsTable& table = m_state.table;
    LinkContentStamp fresh = *outcome.content;
    fresh.size = NumericSize(std::string(table.Fresh(r).size));
    // A size that changed is told as such; the stamp is kept for the next scan all the same.
    const bool sameSize = !fresh.size.empty() && NumericSize(std::string(table.Stored(r).size)) == fresh.size;
    // Row is called before the size test, so the journal is written even when the size differs.
    // Only a stamp reported with an unchanged numeric size counts as changed content.
    if (m_contentJournal.Row(table.Item[r], fresh) && sameSize) {
        ++m_result.contentChanged;
        m_observer.OnContentChanged(outcome.row, std::string(table.Item[r]));
    }
}

void WebScan::RecordRowResult(int row) {
    const FlsTable& table = m_state.table;
    const auto r = static_cast<std::size_t>(row);
    const std::string fresh(table.Fresh(r).size);
    const std::string previous(table.Stored(r).size);
    // Any difference in text counts as a diff. A row is logged only when its numeric size changed
    // and it is no error marker: "100" to "200" is counted and logged, while "100" to "ERROR" is
    // counted and was already logged by RecordOutcome.
    if (previous != fresh) {
        ++m_counters.DiffCount;
        // Error rows are in the log already; "0123" and "123" differ as texts but not as sizes.
        if (!IsErrorMarker(fresh) && NumericSize(previous) != NumericSize(fresh))
            m_counters.LogList.push_back(row);
    }
    // Unknown: the fresh value yields no numeric size and is not an error marker.
    if (NumericSize(fresh).empty() && !IsErrorMarker(fresh))
        ++m_counters.UnknownCount;
}

void WebScan::RowFinished(const std::optional<UrlLabels>& labels) {
    // Outcomes without labels keep m_lastUrl. Until a row with a URL is recorded, this is the
    // placeholder built with an empty host.
    if (labels)
        m_lastUrl = *labels;
    // Comment rows pass through here too, so finishedRows reaches the total row count and the
    // percentage is complete at the last row of any kind.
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
    // Read at each row, as the option stands then.
    progress.forcedErrors = m_state.WebOptions.ForcedErrors;
    progress.clipboardScan = ClipboardScan();
    m_observer.OnRowFinished(progress);
}

void WebScan::EndScan() {
    m_ended = true;
    m_probe->AbandonAll();
    // Ten rows with six errors give 60, which is above 50, so the save is asked about; with five
    // errors the value is exactly 50 and the scan goes straight on.
    const bool asks = FloorPercent(m_counters.ErrorCount, m_lastRow + 1) > 50 && m_request.askBeforeSaving &&
                      !m_request.keepFls;
    if (!asks)
        return FinishRows();
    // The question is asked over no other box: a box the user has open is answered first.
    const std::weak_ptr<int> alive = m_alive;
    // FinishRows runs later from the host, and does nothing if the scan is gone by then.
    m_host.WhenNoDialogOpen([this, alive] {
        if (!alive.expired())
            Guarded([this] { FinishRows(); });
    });
}

void WebScan::FinishRows() {
    const int rows = m_lastRow + 1;
    ScanFinish finish;
    finish.rows = rows;
    finish.errorCount = m_counters.ErrorCount;
    finish.askBeforeSaving = m_request.askBeforeSaving;
    finish.save = {false, m_state.CheckedFlsPath, m_state.FlsPath, m_state.LastScanLogPath(),
                   m_request.keepFls};
    finish.table = &m_state.table;
    // ScanEnding receives callbacks, not results, and decides when to call them. changed also
    // consults ChangedSinceLoad for the table's rows.
    finish.changed = [this, rows] {
        return m_counters.DiffCount > 0 || ChangedSinceLoad(m_state.table, rows);
    };
    // A journal commit is offered only when the journal says it must be committed; otherwise
    // Finish rolls back whatever it holds.
    if (m_contentJournal.MustCommit())
        finish.commitJournal = [this](std::string& why) {
            const auto committed = m_contentJournal.Commit();
            if (!committed)
                why = JournalErrorText(m_contentJournal.Path(), committed.Error());
            return static_cast<bool>(committed);
        };
    finish.writeLog = [this](AtomicFileWriter& log, std::string& why, int& logged) {
        // The count is set before writing, so ScanEnding receives it even when the write fails.
        logged = static_cast<int>(m_counters.LogList.size());
        return WriteLog(log, why);
    };
    m_ending.Finish(m_result, finish);
    Finish();
}

bool WebScan::WriteLog(AtomicFileWriter& log, std::string& why) {
    // A log chosen with --log goes where it was asked to, without the working folder.
    if (m_state.LogPath.empty()) {
        // With no log path given, a missing working folder is a failure with a reason; otherwise
        // the folder is created if needed.
        if (m_state.WorkFolder.empty()) {
            why = "there is no working folder";
            return false;
        }
        EnsureWorkFolder(m_state.WorkFolder);
    }
    const FlsWriteResult written = WriteWebScanLog(log, m_state.table, m_lastRow + 1, m_counters);
    if (!written)
        why = written.Error().cause;
    return written.HasValue();
}
