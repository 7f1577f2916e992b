#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "fls/ListJournal.h"
#include "web/LinkFault.h"
#include "web/Type4Probe.h"
#include "web/WebLabels.h"

// The seam between the web scan and the probes that measure its rows. The scan hands rows out,
// records what comes back and does everything else (counters, labels, log, save); a probe kind
// only turns an item into a result text. Type 4 rows go through libcurl; the type 1 sockets plug
// in here the same way.

// One row handed to a probe, with the options as they stand at that moment.
struct WebRowRequest {
    int row = -1;
    std::string item;
    WebScanOptions options;
    bool clipboardScan = false;  // type 1 probes run in force-error mode then
    bool content = false;        // type 4: the stamp of the link's content is wanted too
};

// What a probe made of a link: a size, a link error (its cause in the fault) or, in type 1's
// force-error mode, a forced error. The FLS and the log spell the last two "ERROR" and
// "FORCED-ERROR"; nothing else tells them by their text.
enum class LinkReading { Size, Error, ForcedError };

// A finished row.
struct WebRowOutcome {
    int row = -1;
    LinkReading reading = LinkReading::Size;
    // The decimal size ("0" when the server gave none) for a Size reading, else empty.
    std::string size;
    // A clipboard scan copies the size into the row's "new" cell as well.
    bool copyInClipboardScan = true;
    // The response had an application content type ("Applications", type 1).
    bool application = false;
    // The URL labels of the row; none keeps the labels of the row recorded before.
    std::optional<UrlLabels> labels;
    // Why the row is "ERROR", where the probe can tell.
    LinkFault fault;
    // Asked for with the request's content: the response's ETag and Last-Modified and the MD5 of
    // a body downloaded for the size (size is left to the scan).
    std::optional<LinkContentStamp> content;
};

// The outcome's cell text as the FLS and the log keep it.
std::string LinkCellText(const WebRowOutcome& outcome);

// What a probe tells the scan, from the event loop, as it happens.
struct WebProbeEvents {
    std::function<void(WebRowOutcome)> rowFinished;
    std::function<void()> requestRepeated;  // one more try of a row ("Repeated tries")
};

// Probes advance in the event loop of the window's thread (socket notifiers and timers), so a
// modal box's own loop keeps them going. They report through the events; none reports from
// inside Start, and none after AbandonAll.
class WebRowProbe {
public:
    virtual ~WebRowProbe() = default;

    virtual void SetEvents(WebProbeEvents events) { m_events = std::move(events); }

    // Whether one more row may be started now.
    virtual bool CanStart() const = 0;
    virtual void Start(const WebRowRequest& request) = 0;
    // Rows started and not yet reported finished.
    virtual int InFlight() const = 0;
    // Drops every request in flight; none of them reports afterwards.
    virtual void AbandonAll() = 0;
    // true: rows are recorded in row order, whatever order they finish in (type 4, so that the
    // outputs do not depend on how many requests run at once); false: in the order they finish.
    virtual bool RecordsInRowOrder() const = 0;
    // The URL labels shown for a comment row; none keeps the labels of the row before.
    virtual std::optional<UrlLabels> CommentRowLabels(const std::string& /*item*/) const {
        return std::nullopt;
    }

protected:
    void ReportFinished(WebRowOutcome outcome) const {
        if (m_events.rowFinished)
            m_events.rowFinished(std::move(outcome));
    }
    void ReportRepeated() const {
        if (m_events.requestRepeated)
            m_events.requestRepeated();
    }

private:
    WebProbeEvents m_events;
};

class WinsockWMS;

// How the scan measures its rows; changed by tests and the command line.
struct WebProbeSettings {
    int jobs = 8;           // type 4 requests in flight at once
    int timeoutMs = 30000;  // connect, send and receive time-outs of type 4
    // The most a row may take, every request of it together (type 4 and type 1); 0: no cap.
    std::chrono::milliseconds maxTime{kLinkMaxTimeDefault};
    bool freshConnections = false;  // type 4: each link on a connection of its own
    int type1TimerMs = 7000;        // interval of erTimer, which tries slow type 1 requests again
    int type1AbandonMs = 5000;      // age above which a type 1 request is tried again at a tick
    WinsockWMS* sockets = nullptr;  // the window's ten sockets for type 1; none: the probe's own
    std::string userAgent;          // of every request, given by the user; empty: the probe's own
    // Of every request of a list that keeps the site it was listed from ("#dovrex:site="), when
    // the user gives none: the crawl's own, so that the site sees one agent; empty: Dovrex/VERSION.
    std::string siteUserAgent;
};

// The settings a scan of a list with these settings runs with: a list that keeps the site it was
// listed from is asked for with the site's agent unless the user named one.
WebProbeSettings ProbeSettingsFor(const WebProbeSettings& settings, const ListSettings& list);

// Makes the probe for an FLS type, or nothing for a type the scan cannot measure.
using WebProbeFactory = std::function<std::unique_ptr<WebRowProbe>(int flsType, const WebProbeSettings&)>;

// The probe kinds built into the program: type 4 over libcurl, type 1 over the ten event sockets.
std::unique_ptr<WebRowProbe> MakeWebRowProbe(int flsType, const WebProbeSettings& settings);
