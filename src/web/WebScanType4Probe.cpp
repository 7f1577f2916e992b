/*
 * Turns each web scan row into a HEAD request on a pool, and each finished request back into a row
 * outcome. Start copies the row's options and the probe settings into Type4Options and submits
 * them. The pool calls Finished, which sets the size or an error reading, the fault, the content
 * stamp when wanted and the URL labels, then passes the outcome on through ReportFinished.
 * m_content is set by each Start and read by each Finished.
 */
#include "web/WebScanType4Probe.h"

#include <algorithm>

#include "base/MaskedUrl.h"

// The pool gets at least one job, even when settings.jobs is zero or negative.
WebScanType4Probe::WebScanType4Probe(const WebProbeSettings& settings)
    : m_pool(std::max(1, settings.jobs), [this](Type4Outcome done) { Finished(std::move(done)); }),
      m_timeout(settings.timeoutMs),
      m_maxTime(settings.maxTime),
      m_freshConnections(settings.freshConnections),
      m_userAgent(settings.userAgent) {}

void WebScanType4Probe::Start(const WebRowRequest& request) {
    Type4Options options;
    options.downloadText = request.options.DownloadText;
    options.hideTextSizes = request.options.HideTextSizes;
    options.connectTimeout = m_timeout;
    options.sendTimeout = m_timeout;
    options.receiveTimeout = m_timeout;
    options.maxTime = m_maxTime;
    options.freshConnections = m_freshConnections;
    options.acceptAnyCertificate = request.options.AcceptAnyCertificate;
    options.hashBody = request.content;
    m_content = request.content;
    options.userAgent = m_userAgent;
    m_pool.Submit(request.row, request.item, options);
}

void WebScanType4Probe::Finished(const Type4Outcome& done) {
    WebRowOutcome outcome;
    outcome.row = done.row;
    const ProbeState& s = done.state;
    if (ProbeFailed(s))
        outcome.reading = LinkReading::Error;
    else
        outcome.size = s.ProbeResult;
    outcome.fault = Type4Fault(s);
    if (m_content && !ProbeFailed(s))
        outcome.content = LinkContentStamp{
            {}, HeaderValue(s.RawHeaders, "ETag"), HeaderValue(s.RawHeaders, "Last-Modified"), s.BodyMd5};
    // A user part is shown with its password masked.
    const std::string host = s.UserInfo.empty() ? s.Host : MaskedUrl(s.UserInfo + "@" + s.Host);
    outcome.labels = Type4UrlLabels(s.Scheme, host, s.Port, s.Path);
    ReportFinished(std::move(outcome));
}
