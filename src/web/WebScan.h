#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/Host.h"
#include "base/RunContext.h"
#include "web/WebRowProbe.h"
#include "web/WebScanObserver.h"
#include "web/WebScanRequest.h"

inline constexpr const char* kLinkErrorHints[] = {
    "The link errors or forced errors can mean the broken links or redirection.",
    "Text files stored on Unix have the different filesizes than original on Windows.",
    "Web server may not provide information on filesizes (unknown, zero length).",
};

// Re-measures every row of the web FLS at the request's path, records each outcome beside the previous
// value, counts link errors, different and unknown sizes, writes the last-scan log and rewrites
// the FLS, swapped, when anything changed. Runs to its end inside StartWebScan, handing rows to
// the probe and letting the window handle its events while requests are in flight. Keeps
// state.running while it runs and refuses to start (Busy) while another operation runs.
class WebScan {
public:
    WebScan(AppState& state, Host& host, WebScanObserver& observer, WebProbeFactory probes = MakeWebRowProbe);

    void SetProbeSettings(const WebProbeSettings& settings) { m_settings = settings; }
    const WebProbeSettings& ProbeSettings() const { return m_settings; }
    // Where the scan offers its turns while requests are in flight and while it loads and saves
    // (the window repaints and sees Stop there); none by default.
    void SetProgressSink(ProgressSink* sink) { m_context.sink = sink; }

    WebScanResult StartWebScan(const WebScanRequest& request);
    // No further row is handed out. When every row has been handed out already, the rows in
    // flight finish and the scan saves; otherwise it ends at once and writes nothing. Type 1
    // ends at once in either case: its sockets are closed before any further event is handled.
    void Stop();

    const WebScanCounters& Counters() const { return m_counters; }
    int LastRow() const { return m_lastRow; }

private:
    struct Ready {
        WebRowOutcome outcome;
        bool comment = false;
    };

    void Scan(WebScanResult& result);
    bool Load(WebScanResult& result);
    // false when the scan was stopped before every row was handed out.
    bool RunRows();
    void HandOutRows();
    void StartRowProbe(int row);
    void Collect(const WebProbeProgress& progress);
    void RecordReadyRows();
    void RecordOutcome(const Ready& ready);
    void RecordRowResult(int row);
    void RowFinished(const std::optional<UrlLabels>& labels);
    void EndScan(WebScanResult& result);
    bool WriteLog(std::string& why);
    bool StopSeen() const;
    bool ClipboardScan() const;

    AppState& m_state;
    Host& m_host;
    WebScanObserver& m_observer;
    WebProbeFactory m_probes;
    WebProbeSettings m_settings;
    ScanEnding m_ending;
    WebScanRequest m_request;
    std::unique_ptr<WebRowProbe> m_probe;
    RunContext m_context;

    WebScanCounters m_counters;
    int m_lastRow = -1;
    int m_finishedRows = 0;
    int m_nextRow = 0;             // next row to hand out
    int m_recordNext = 0;          // next row to record, when rows are recorded in row order
    std::map<int, Ready> m_ready;  // finished rows waiting for their turn
    std::vector<Ready> m_arrived;  // finished rows recorded as they come
    bool m_stopRequested = false;
    // Labels of the last row with a URL: comment rows of type 4 show them again.
    UrlLabels m_lastUrl = Type4UrlLabels("http://", std::string(), 0, std::string());
};
