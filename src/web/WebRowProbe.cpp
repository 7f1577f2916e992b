/*
 * Chooses the settings and the probe kind for a web scan and turns a probe's outcome into its cell
 * text. WebScan's Load passes its settings through ProbeSettingsFor before calling the factory, so
 * a site list's agent reaches the probe that MakeWebRowProbe builds.
 */
#include "web/WebRowProbe.h"

#include <QCoreApplication>
#include <algorithm>

#include "fls/FlsRowRules.h"
#include "web/Type1Probe.h"
#include "web/Type1Request.h"
#include "web/WebScanType4Probe.h"
#include "web/site/SiteFls.h"

WebProbeSettings ProbeSettingsFor(const WebProbeSettings& settings, const ListSettings& list) {
    WebProbeSettings chosen = settings;
    // An agent named by the user wins, even for a list that keeps its site.
    if (!chosen.userAgent.empty())
        return chosen;
    const auto& entries = list.Entries();
    const bool site = std::any_of(entries.begin(), entries.end(),
                                  [](const ListSettings::Entry& entry) { return entry.first == kSiteKey; });
    // Lists without the site key keep an empty agent, so the probe uses its own.
    if (site)
        chosen.userAgent = !chosen.siteUserAgent.empty()
                               ? chosen.siteUserAgent
                               : "Dovrex/" + QCoreApplication::applicationVersion().toStdString();
    return chosen;
}

std::unique_ptr<WebRowProbe> MakeWebRowProbe(int flsType, const WebProbeSettings& settings) {
    if (flsType == 4)
        return std::make_unique<WebScanType4Probe>(settings);
    if (flsType == 1)
        return std::make_unique<Type1Probe>(
            settings.sockets, std::chrono::milliseconds(settings.type1TimerMs),
            std::chrono::milliseconds(settings.type1AbandonMs), settings.maxTime,
            settings.userAgent.empty() ? std::string(kType1UserAgent) : settings.userAgent);
    // Any other type gets no probe, and the scan then fails with WrongType.
    return nullptr;
}

std::string LinkCellText(const WebRowOutcome& outcome) {
    switch (outcome.reading) {
        case LinkReading::Error:
            return kErrorMarker;
        case LinkReading::ForcedError:
            return kForcedErrorMarker;
        case LinkReading::Size:
            break;
    }
    return outcome.size;
}
