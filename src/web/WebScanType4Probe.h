#pragma once

#include "web/Type4Probe.h"
#include "web/WebRowProbe.h"

// Type 4 rows for the web scan: up to `jobs` HEAD requests in flight on one libcurl multi handle.
// The scan records them in row order, so one request at a time and eight give the same outputs.
class WebScanType4Probe : public WebRowProbe {
public:
    explicit WebScanType4Probe(const WebProbeSettings& settings);

    bool CanStart() const override { return m_pool.CanSubmit(); }
    void Start(const WebRowRequest& request) override;
    int InFlight() const override { return m_pool.InFlight(); }
    void AbandonAll() override { m_pool.AbandonAll(); }
    bool RecordsInRowOrder() const override { return true; }

private:
    void Finished(const Type4Outcome& done);

    Type4ProbePool m_pool;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_maxTime;
    bool m_freshConnections;
    bool m_content = false;  // the rows' content stamps are wanted
    std::string m_userAgent;
};
