#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/FlsLock.h"
#include "base/Host.h"
#include "base/RunContext.h"
#include "web/LinkContentJournal.h"
#include "web/WebRowProbe.h"
#include "web/WebScanObserver.h"
#include "web/WebScanRequest.h"

inline constexpr const char* kLinkErrorHints[] = {
    "The link errors or forced errors can mean the broken links or redirection.",
    "Text files stored on Unix have the different filesizes than original on Windows.",
    "Web server may not provide information on filesizes (unknown, zero length).",
};

// Re-measures every row of the web FLS at the request's path, records each outcome beside the
// previous value, counts link errors, different and unknown sizes, writes the last-scan log and
// rewrites the FLS, swapped, when anything changed. Runs as steps in the event loop: StartWebScan
// hands out the first rows and returns, each finished row is recorded and the next ones handed
// out as the probe reports it, and the last row ends the scan. A modal box's own loop keeps it
// going. Keeps state.running from the start to the end and refuses to start (Busy) while another
// operation runs.
class WebScan {
public:
    WebScan(AppState& state, Host& host, WebScanObserver& observer, WebProbeFactory probes = MakeWebRowProbe);
    ~WebScan();
    WebScan(const WebScan&) = delete;
    WebScan& operator=(const WebScan&) = delete;

    void SetProbeSettings(const WebProbeSettings& settings) { m_settings = settings; }
    // The window's token: once it is closed, every scan, running or started later, counts as
    // stopped and writes nothing.
    void WatchClosing(const StopToken* window) { m_closing = window; }
    const WebProbeSettings& ProbeSettings() const { return m_settings; }

    // Starts the scan and returns. `finished` is called once at its end, after the observer's
    // OnFinished; a scan that cannot start (busy, a file it cannot scan) has ended before the
    // call returns. `finished` may run inside the probe's own event: it starts no new scan.
    void StartWebScan(const WebScanRequest& request, WebScanFinished finished = {});
    bool Running() const { return m_running; }
    // Ends the scan at once and writes nothing: no further row is handed out, and the requests in
    // flight are closed before any further event of theirs is handled.
    void Stop();

    const WebScanCounters& Counters() const { return m_counters; }
    int LastRow() const { return m_lastRow; }

private:
    struct Ready {
        WebRowOutcome outcome;
        bool comment = false;
    };

    // Runs one part of the scan; an exception ends the scan with an error rather than leaving
    // the event handler.
    void Guarded(const std::function<void()>& part);
    void Begin();
    bool Load();
    // Records what is ready, hands out further rows and ends the scan when its time has come.
    void Step();
    void HandOutRows();
    void StartRowProbe(int row);
    void RowArrived(WebRowOutcome outcome);
    void RecordReadyRows();
    void RecordOutcome(const Ready& ready);
    void RecordRowResult(int row);
    void RecordContent(const WebRowOutcome& outcome);
    void RowFinished(const std::optional<UrlLabels>& labels);
    void EndScan();
    void FinishRows();
    // The log's content into the writer, which the scan's ending commits.
    bool WriteLog(AtomicFileWriter& log, std::string& why);
    // Reports the result and clears the busy mark.
    void Finish();
    bool StopSeen() const;
    bool ClipboardScan() const;

    AppState& m_state;
    Host& m_host;
    WebScanObserver& m_observer;
    WebProbeFactory m_probes;
    WebProbeSettings m_settings;
    ScanEnding m_ending;
    LinkContentJournal m_contentJournal;  // with the request's content
    WebScanRequest m_request;
    // Kept after a scan until the next one: the probe's own event may be what ended the scan.
    std::unique_ptr<WebRowProbe> m_probe;
    FlsLock m_lock;  // the scanned list, from its read to the scan's end
    WebScanFinished m_finished;
    WebScanResult m_result;
    bool m_running = false;
    bool m_ended = false;     // the rows are over; the ending (maybe waiting for a box) has begun
    bool m_stepping = false;  // inside Step: a Stop from an observer is seen by the running step
    // Gone with the scan: work queued with the host for a scan that no longer exists does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    WebScanCounters m_counters;
    int m_lastRow = -1;
    int m_finishedRows = 0;
    int m_nextRow = 0;             // next row to hand out
    int m_recordNext = 0;          // next row to record, when rows are recorded in row order
    std::map<int, Ready> m_ready;  // finished rows waiting for their turn
    std::vector<Ready> m_arrived;  // finished rows recorded as they come
    bool m_stopRequested = false;
    const StopToken* m_closing = nullptr;
    // Labels of the last row with a URL: comment rows of type 4 show them again.
    UrlLabels m_lastUrl = Type4UrlLabels("http://", std::string(), 0, std::string());
};
